// The value rules of the built-in functions, tested as pure functions.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/builtins/function_rules.h"

namespace {

// INT rounds down and FIX towards 0, then both wrap to 16 bits: 70000 - 65536 = 4464 and 40000 -
// 65536 = -25536. A value just below an integer counts as that integer: 5e-8 below 1 gives 1 and
// 3e-8 below 2 gives 2, but 1e-7 below 2 stays 1.
TEST(IntFix, Examples) {
    struct Case {
        double x;
        float int_result, fix_result;
    } const cases[] = {
        {2.5, 2, 2},           {-2.5, -3, -2},        {-3, -3, -3},          {0.99999995, 1, 1},
        {2.9, 2, 2},           {32768, -32768, -32768}, {70000.5, 4464, 4464}, {40000, -25536, -25536},
        {0, 0, 0},             {-0.5, -1, 0},         {1.9999999, 1, 1},  {1.99999997, 2, 2},     {-32768, -32768, -32768},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(int_value(c.x), c.int_result) << "INT(" << c.x << ")";
        EXPECT_EQ(fix_value(c.x), c.fix_result) << "FIX(" << c.x << ")";
    }
}

// Converting such values straight to an integer type is undefined in C++. The test fixes no
// particular result, just a whole number in the 16-bit range; a NaN would fail, since its
// comparisons are false.
TEST(IntFix, NonFiniteArgumentsGiveAnInteger) {
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e30}) {
        float const i = int_value(x), f = fix_value(x);
        EXPECT_TRUE(i >= -32768 && i <= 32767 && i == std::trunc(i)) << x;
        EXPECT_TRUE(f >= -32768 && f <= 32767 && f == std::trunc(f)) << x;
    }
}

// Both drop the fraction, but a count is held between 0 and the cap while a start has no upper
// limit: 1e10 stays 1e10, so it remains beyond any text. NaN falls to the lowest value, 0 or 1.
TEST(Counts, NegativeIsZeroAndLargeIsCapped) {
    EXPECT_EQ(count_of(2.7, 2048), 2u);
    EXPECT_EQ(count_of(-3, 2048), 0u);
    EXPECT_EQ(count_of(std::numeric_limits<double>::quiet_NaN(), 2048), 0u);
    EXPECT_EQ(count_of(1e12, 2048), 2048u);
    EXPECT_EQ(start_of(2.9), 2.0);
    EXPECT_EQ(start_of(0.5), 1.0);
    EXPECT_EQ(start_of(-7), 1.0);
    EXPECT_EQ(start_of(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_EQ(start_of(1e10), 1e10);
}

// Lengths are passed explicitly, so a zero byte is an ordinary character. Positions count from 1,
// and 0 means not found.
double instr(std::string const& s, std::string const& t, double start = 1) {
    return instr_of(reinterpret_cast<uint8_t const*>(s.data()), static_cast<uint32_t>(s.size()),
                    reinterpret_cast<uint8_t const*>(t.data()), static_cast<uint32_t>(t.size()), start);
}

TEST(Instr, Examples) {
    EXPECT_EQ(instr("abcabc", "ca"), 3);
    EXPECT_EQ(instr("abcabc", "bc", 4), 5);
    EXPECT_EQ(instr("abc", ""), 1);
    EXPECT_EQ(instr("abc", "", 7), 7);  // an empty pattern gives the start, even past the end
    EXPECT_EQ(instr("abc", "x"), 0);
    EXPECT_EQ(instr("abc", "c", 4), 0);
    EXPECT_EQ(instr("abc", "abcd"), 0);  // must occur completely within s
    EXPECT_EQ(instr("abc", "c", 3), 3);
    EXPECT_EQ(instr("", "a"), 0);
    // The string needs its length given, or the literal would end at the zero byte.
    EXPECT_EQ(instr(std::string("a\0b", 3), std::string("\0b", 2)), 2);
}

// The first step by hand: 1 * 1103515245 + 12345 = 1103527590, divided by 65536 gives 16838, and
// the low 15 bits of that are the output.
TEST(Rnd, ClassicSequenceFromSeedOne) {
    // The reference outputs of the classic generator next = next * 1103515245 + 12345.
    // The seed carries the generator's whole 32-bit state, so a run goes on from it.
    uint32_t seed = 1;
    for (uint32_t expected : {16838u, 5758u, 10113u, 17515u, 31051u, 5627u, 23010u, 7419u, 16212u, 4086u})
        EXPECT_EQ(rnd_next(seed), expected);
    EXPECT_EQ(seed, 267834847u);
}

// Takes months from 1 and full years; std::tm counts months from 0 and years from 1900.
std::tm at(int hour, int minute, int second, int day = 4, int month = 7, int year = 1993) {
    std::tm t{};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    return t;
}

// Ticks are cut, not rounded: 0.054 s * 18.2 = 0.98 gives 0 and 0.055 s * 18.2 = 1.001 gives 1. A
// whole day would be 1572480, so the last microsecond before midnight gives one less.
TEST(Clock, BiosTicksStepAt18Point2PerSecond) {
    EXPECT_EQ(bios_ticks(at(0, 0, 0), 0), 0);
    EXPECT_EQ(bios_ticks(at(0, 0, 0), 54000), 0);   // one tick lasts about 0.055 s
    EXPECT_EQ(bios_ticks(at(0, 0, 0), 55000), 1);
    EXPECT_EQ(bios_ticks(at(0, 0, 10), 0), 182);
    EXPECT_EQ(bios_ticks(at(23, 59, 59), 999999), 1572479);
}

// The functions return the length they wrote, and that length bounds the text taken from the
// buffer.
TEST(Clock, TimeAndDateTexts) {
    char out[48];
    EXPECT_EQ(std::string(out, time_text(at(9, 5, 3), out)), "09:05:03");
    EXPECT_EQ(std::string(out, time_text(at(23, 59, 0), out)), "23:59:00");
    EXPECT_EQ(std::string(out, date_text(at(9, 5, 3), out)), "07/04/1993");
    EXPECT_EQ(std::string(out, date_text(at(0, 0, 0, 31, 12, 2024), out)), "12/31/2024");
}

}  // namespace
