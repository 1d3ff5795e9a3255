#pragma once
// The value rules of the built-in functions, as pure functions of their arguments, so that
// the handlers only read operands and deliver results.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/store/values.h"

// Counts that produce text (MID$, STRING$, SPACE$) are limited to this many characters.
inline constexpr uint32_t text_count_limit = 2048;

// A count or position given as a number, truncated toward zero: negative (and NaN) counts
// become 0; larger values are capped at `cap`.
[[nodiscard]] inline uint32_t count_of(double n, uint32_t cap) {
    if (!(n > 0)) return 0;
    if (n >= cap) return cap;
    return static_cast<uint32_t>(n);
}
// A 1-based start position, truncated; starts below 1 become 1.
[[nodiscard]] inline double start_of(double start) {
    double const t = __builtin_trunc(start);
    return t >= 1 ? t : 1;  // NaN fails the test too
}

// The character CHR$ makes of n: the low byte of n rounded to single and cut to 16 bits.
[[nodiscard]] inline uint8_t chr_code(double n) { return static_cast<uint8_t>(to_int16(to_single(n)) & 0xFF); }

// The part of a text of `length` characters that MID$ takes: `count` characters from
// `start` (already through start_of), fewer at the end of the text, none from a start
// beyond it.
struct TextPart {
    bool inside;  // false: the start lies beyond the text (from and count are 0)
    uint32_t from;
    uint32_t count;
};
[[nodiscard]] inline TextPart mid_part(uint32_t length, double start, uint32_t count) {
    if (start > length) return {false, 0, 0};
    uint32_t const from = static_cast<uint32_t>(start) - 1;
    return {true, from, count < length - from ? count : length - from};
}

// INT and FIX with their 1E-7 allowance and 16-bit results (inline: INT is in the inner
// loop of most programs).
[[nodiscard]] inline float int_value(double x) {
    double r = static_cast<float>(x);
    if (r < 0 && r != std::floor(r)) r -= 1;
    if (!(r < 0)) r += 1e-7;
    return static_cast<float>(to_int16(r));
}

[[nodiscard]] inline float fix_value(double x) {
    double r = static_cast<float>(x);
    if (!(r < 0)) r += 1e-7;
    return static_cast<float>(to_int16(r));
}

// INSTR: the 1-based position of t in s searching from `start` (already through start_of),
// `start` itself for an empty t, 0 when t does not occur.
[[nodiscard]] double instr_of(uint8_t const* s, uint32_t slen, uint8_t const* t, uint32_t tlen, double start);

// The same from the 0-based position `from` (at most slen): 1 + where t starts, 0 when it
// does not occur.
[[nodiscard]] inline uint32_t instr_from(uint8_t const* s, uint32_t slen, uint8_t const* t, uint32_t tlen, uint32_t from) {
    if (tlen == 0) return from + 1;
    if (tlen > slen - from) return 0;
    // The library finds the first character; patterns are short, so the rest is compared here.
    uint8_t const* at = s + from;
    uint8_t const* const end = s + (slen - tlen) + 1;  // positions where the pattern still fits
    while (at < end) {
        at = static_cast<uint8_t const*>(std::memchr(at, t[0], static_cast<std::size_t>(end - at)));
        if (at == nullptr) return 0;
        uint32_t k = 1;
        while (k < tlen && at[k] == t[k]) ++k;
        if (k == tlen) return static_cast<uint32_t>(at - s + 1);
        ++at;
    }
    return 0;
}

// The random number generator: the classic 15-bit linear congruential generator, so every
// platform produces the same sequence from the same seed (1 by default).
[[nodiscard]] inline uint32_t rnd_next(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed / 65536u) % 32768u;
}

// BIOS-style tick count since midnight, 18.2 ticks per second, from local time.
[[nodiscard]] int32_t bios_ticks(std::tm const& local, long microseconds);

// TIME$ ("hh:mm:ss") and DATE$ ("mm/dd/yyyy"); out needs 48 bytes. Returns the length.
uint32_t time_text(std::tm const& local, char* out);
uint32_t date_text(std::tm const& local, char* out);
