#include "core/builtins/number_format.h"

#include <charconv>

// std::to_chars formats exactly as printf does in the "C" locale, whatever locale the process
// runs under, so a host with a decimal comma still prints 2.5 and not 2,5.

namespace {

uint32_t put_blanks(bool leading, char const* digits, uint32_t n, bool trailing, char* out) {
    uint32_t len = 0;
    if (leading) out[len++] = ' ';
    for (uint32_t i = 0; i < n; ++i) out[len++] = digits[i];
    if (trailing) out[len++] = ' ';
    return len;
}

// Lays out a bare number text in the given form. non_negative decides the leading blank.
uint32_t in_form(char const* digits, uint32_t n, bool non_negative, NumberForm form, char* out) {
    bool const screen = form == NumberForm::screen;
    return put_blanks(screen && non_negative, digits, n, screen, out);
}

uint32_t chars_written(char const* begin, std::to_chars_result r) {
    return r.ec == std::errc{} ? static_cast<uint32_t>(r.ptr - begin) : 0;
}

// "%.7g" of the value rounded to single: seven significant digits, exponent form below 1e-4
// and from 1e7 on. ("%10.7g" with its padding blanks removed is the same text.)
uint32_t format_g7(double value, char* out) {
    double const single = static_cast<double>(static_cast<float>(value));
    return chars_written(out, std::to_chars(out, out + number_text_capacity, single,
                                            std::chars_format::general, 7));
}

// Cuts "%f" text after its last significant decimal: the point goes too when only zeros
// follow it.
uint32_t cut_trailing_zeros(char const* text, uint32_t len) {
    uint32_t point = 0;
    while (point < len && text[point] != '.') ++point;
    if (point == len) return len;  // inf or nan: no fraction to cut
    uint32_t end = len;
    while (end > point + 1 && text[end - 1] == '0') --end;
    return end == point + 1 ? point : end;
}

}  // namespace

uint32_t format_fixed6(double value, char* out) {
    return chars_written(out, std::to_chars(out, out + number_text_capacity, value, std::chars_format::fixed, 6));
}

uint32_t format_integer(int32_t value, NumberForm form, char* out) {
    char digits[16];
    uint32_t const n = chars_written(digits, std::to_chars(digits, digits + sizeof digits, value));
    return in_form(digits, n, value >= 0, form, out);
}

// A negative zero (0 * -2.5, VAL("-0")) keeps its sign: the C text is "-0", and as -0 is not
// below 0 it also gets the leading blank. Files written this way are read back by other
// programs, so the text is kept exactly.
uint32_t format_single(double value, NumberForm form, char* out) {
    value = static_cast<double>(static_cast<float>(value));
    char digits[number_text_capacity];
    uint32_t const n = format_g7(value, digits);
    return in_form(digits, n, !(value < 0), form, out);
}

uint32_t format_str_integer(int16_t value, char* out) {
    char digits[16];
    uint32_t const n = chars_written(digits, std::to_chars(digits, digits + sizeof digits, value));
    return put_blanks(value >= 0, digits, n, false, out);
}

uint32_t format_str_number(double value, char* out) {
    char digits[number_text_capacity];
    uint32_t const n = cut_trailing_zeros(digits, format_fixed6(value, digits));
    return put_blanks(!(value < 0), digits, n, false, out);
}

std::string integer_text(int32_t value, NumberForm form) {
    char buffer[number_text_capacity];
    return std::string(buffer, format_integer(value, form, buffer));
}

std::string single_text(double value, NumberForm form) {
    char buffer[number_text_capacity];
    return std::string(buffer, format_single(value, form, buffer));
}

std::string str_text_integer(int16_t value) {
    char buffer[number_text_capacity];
    return std::string(buffer, format_str_integer(value, buffer));
}

std::string str_text_number(double value) {
    char buffer[number_text_capacity];
    return std::string(buffer, format_str_number(value, buffer));
}
