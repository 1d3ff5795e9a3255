/*
 * Searches text for INSTR and turns a local time supplied by the caller into a tick count or a
 * clock text.
 */
#include "core/builtins/function_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/store/values.h"

double instr_of(uint8_t const* s, uint32_t slen, uint8_t const* t, uint32_t tlen, double start) {
    // Tested first, so an empty pattern yields start even beyond the text: 9 for a text of 3.
    if (tlen == 0) return start;
    // Keeps the cast in range and the position within slen, as instr_from needs.
    if (start > slen) return 0;
    return instr_from(s, slen, t, tlen, static_cast<uint32_t>(start) - 1);
}

int32_t bios_ticks(std::tm const& local, long microseconds) {
    int64_t const seconds = int64_t{local.tm_hour} * 3600 + int64_t{local.tm_min} * 60 + local.tm_sec;
    int64_t const micros = seconds * 1000000 + microseconds;
    // The product can pass 1.5e13, hence 64 bits; the division truncates, so one second gives 18.
    return static_cast<int32_t>(micros * 182 / 10000000);
}

uint32_t time_text(std::tm const& local, char* out) {
    int const n = std::snprintf(out, 48, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    // snprintf returns the untruncated length, so it is capped at the 47 characters that fit
    // before the zero.
    return n < 0 ? 0 : static_cast<uint32_t>(n < 48 ? n : 47);
}

uint32_t date_text(std::tm const& local, char* out) {
    int const n = std::snprintf(out, 48, "%02d/%02d/%4d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    return n < 0 ? 0 : static_cast<uint32_t>(n < 48 ? n : 47);
}
