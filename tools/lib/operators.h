#pragma once
// The operators of expression records, by code and by the name listings use.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kqasm {

class Cursor;

struct OperatorName {
    uint8_t code;
    std::string_view name;
};

// Longer names first, so that "<=" is found before "<".
inline constexpr OperatorName operator_names[] = {
    {219, "<="}, {217, ">="}, {220, "<>"}, {42, "*"},  {43, "+"}, {45, "-"},   {47, "/"},
    {60, "<"},   {61, "="},   {62, ">"},   {92, "\\"}, {94, "^"}, {216, "OR"}, {218, "AND"},
};

// The name of an operator code, or empty when the code has none.
[[nodiscard]] std::string_view operator_name(uint8_t code);

// Consumes an operator name at the cursor (after blanks) and returns its code.
[[nodiscard]] std::optional<uint8_t> operator_code_at(Cursor& c);

} // namespace kqasm
