#pragma once
// Number texts of PRINT, PRINT #, WRITE # and STR$. Pure functions, independent of the host
// locale. The screen and PRINT # forms put a blank before a non-negative number and one
// after every number; the WRITE # form has no blanks; STR$ has the leading blank only.
#include <cstddef>
#include <cstdint>
#include <string>

enum class NumberForm : uint8_t { screen, write };  // screen also serves PRINT #

[[nodiscard]] std::string integer_text(int32_t value, NumberForm form);  // "%d" / "%ld"
[[nodiscard]] std::string single_text(double value, NumberForm form);    // "%10.7g", blanks removed
[[nodiscard]] std::string str_text_integer(int16_t value);               // STR$ of tags 6, 7, 8
[[nodiscard]] std::string str_text_number(double value);                 // STR$ of other numbers

// The same texts written into a caller's buffer, for paths that must not allocate. The
// buffer needs number_text_capacity bytes (a double in fixed point has up to 309 integer
// digits); the return value is the length, and no terminating zero is written.
inline constexpr std::size_t number_text_capacity = 352;
uint32_t format_integer(int32_t value, NumberForm form, char* out);
uint32_t format_single(double value, NumberForm form, char* out);
uint32_t format_str_integer(int16_t value, char* out);
uint32_t format_str_number(double value, char* out);

// The bare "%f" text (6 decimals, no exponent) that STR$ and PRINT USING start from.
uint32_t format_fixed6(double value, char* out);
