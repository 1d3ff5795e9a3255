#include "core/store/conversions.h"

#include <charconv>
#include <cmath>

namespace {

std::size_t skip_blanks(uint8_t const* p, std::size_t n, std::size_t i) {
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n' || p[i] == '\r' || p[i] == '\v' || p[i] == '\f')) ++i;
    return i;
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

double dos_atof(uint8_t const* p, std::size_t n) {
    std::size_t i = skip_blanks(p, n, 0);
    char buf[400];
    std::size_t len = 0;
    auto put = [&](uint8_t c) { if (len < sizeof buf) buf[len++] = static_cast<char>(c); };
    if (i < n && (p[i] == '+' || p[i] == '-')) { if (p[i] == '-') put('-'); ++i; }
    std::size_t digits = 0;
    while (i < n && is_digit(p[i])) { put(p[i++]); ++digits; }
    if (i < n && p[i] == '.') {
        put('.');
        ++i;
        while (i < n && is_digit(p[i])) { put(p[i++]); ++digits; }
    }
    if (digits == 0) return 0.0;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (p[j] == '+' || p[j] == '-')) ++j;
        if (j < n && is_digit(p[j])) {
            put('e');
            for (std::size_t k = i + 1; k < j; ++k) put(p[k]);
            while (j < n && is_digit(p[j])) put(p[j++]);
        }
    }
    double v = 0;
    auto r = std::from_chars(buf, buf + len, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone on overflow and underflow: give what the library gives.
        bool negative = buf[0] == '-';
        bool tiny = false;
        for (std::size_t k = 0; k < len; ++k)
            if (buf[k] == 'e') { tiny = buf[k + 1] == '-'; break; }
        v = tiny ? 0.0 : HUGE_VAL;
        if (negative) v = -v;
    }
    return v;
}

int32_t dos_atol(uint8_t const* p, std::size_t n) {
    std::size_t i = skip_blanks(p, n, 0);
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    uint32_t v = 0;
    while (i < n && is_digit(p[i])) v = v * 10u + static_cast<uint32_t>(p[i++] - '0');
    return static_cast<int32_t>(negative ? 0u - v : v);
}
