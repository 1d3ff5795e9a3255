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

// The number is converted where it lies, however long its text: a copy cut to a fixed size
// would lose an exponent after many digits ("1" and 400 zeros, then "e-400", is 1).
double dos_atof(uint8_t const* p, std::size_t n) {
    std::size_t i = skip_blanks(p, n, 0);
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    std::size_t const first = i;
    // The power of ten of the first significant digit (before the exponent), for telling an
    // overflow from an underflow: 0 for "1.5", 2 for "123", -3 for "0.00123".
    int64_t lead = 0;
    bool significant = false;
    std::size_t digits = 0;
    for (; i < n && is_digit(p[i]); ++i, ++digits) {
        if (significant) ++lead;
        significant = significant || p[i] != '0';
    }
    if (i < n && p[i] == '.') {
        for (++i; i < n && is_digit(p[i]); ++i, ++digits) {
            if (!significant) --lead;
            significant = significant || p[i] != '0';
        }
    }
    if (digits == 0) return 0.0;
    int64_t exponent = 0;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        std::size_t j = i + 1;
        bool const below = j < n && p[j] == '-';
        if (j < n && (p[j] == '+' || p[j] == '-')) ++j;
        if (j < n && is_digit(p[j])) {
            for (; j < n && is_digit(p[j]); ++j)
                if (exponent < 1000000) exponent = exponent * 10 + (p[j] - '0');
            if (below) exponent = -exponent;
            i = j;
        }
    }
    double v = 0;
    auto r = std::from_chars(reinterpret_cast<char const*>(p + first), reinterpret_cast<char const*>(p + i), v,
                             std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v alone on overflow and underflow: give what the library gives.
        v = lead + exponent < 0 ? 0.0 : HUGE_VAL;
    }
    return negative ? -v : v;
}

int32_t dos_atol(uint8_t const* p, std::size_t n) {
    std::size_t i = skip_blanks(p, n, 0);
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    uint32_t v = 0;
    while (i < n && is_digit(p[i])) v = v * 10u + static_cast<uint32_t>(p[i++] - '0');
    return static_cast<int32_t>(negative ? 0u - v : v);
}
