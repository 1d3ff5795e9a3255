#pragma once
// The statement and function tables as the tools see them: names and operand layouts,
// generated from the run-time's own X-macro tables so that the tools never drift from them.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kqasm {

struct StatementInfo {
    uint8_t code;
    std::string_view mnemonic;
    std::string_view layout; // letters as documented in core/interp/opcodes.h
};

struct FunctionInfo {
    uint16_t code;
    std::string_view name;
    std::string_view args; // one letter per argument operand; "?" when not known
};

[[nodiscard]] std::span<StatementInfo const> statements();
[[nodiscard]] std::span<FunctionInfo const> functions();

// Case-insensitive lookups by name, and lookups by code (nullptr when there is none).
[[nodiscard]] StatementInfo const* statement_by_name(std::string_view name);
[[nodiscard]] StatementInfo const* statement_by_code(uint8_t code);
[[nodiscard]] FunctionInfo const* function_by_name(std::string_view name);
[[nodiscard]] FunctionInfo const* function_by_code(uint16_t code);

// True when the tools can read and write the layout (it has no '?').
[[nodiscard]] inline bool layout_known(std::string_view layout) {
    return layout.find('?') == std::string_view::npos;
}

} // namespace kqasm
