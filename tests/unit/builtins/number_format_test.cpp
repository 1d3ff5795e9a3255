// The number texts of PRINT, PRINT #, WRITE # and STR$.
#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/builtins/number_format.h"

namespace {

// One value paired with its two texts: the screen form puts a blank or a minus in front and a
// blank behind, the write form has neither blank. The table's values straddle the limit of seven
// significant digits: 1234567.8 still rounds to the plain 1234568, while the eight digits of
// 12345678 switch to an exponent.
struct SingleCase {
    double value;
    char const* screen;  // PRINT and PRINT #
    char const* write;   // WRITE #
};

// Every value goes through single precision first, as PRINT hands singles over.
SingleCase const single_cases[] = {
    {1e10, " 1e+10 ", "1e+10"},
    {0.0001, " 0.0001 ", "0.0001"},
    {0.00001, " 1e-05 ", "1e-05"},
    {1234567.8, " 1234568 ", "1234568"},
    {12345678, " 1.234568e+07 ", "1.234568e+07"},
    {0.1, " 0.1 ", "0.1"},
    {2.5, " 2.5 ", "2.5"},
    {-2.5, "-2.5 ", "-2.5"},
    {100.0, " 100 ", "100"},
    {0.0, " 0 ", "0"},
    {-0.0, " -0 ", "-0"},  // "-0" is the C text, and -0 is not negative: a blank first
    {1.0 / 3.0, " 0.3333333 ", "0.3333333"},
    {-1e-20, "-1e-20 ", "-1e-20"},
    {9999999.0, " 9999999 ", "9999999"},
    {3.4e38, " 3.4e+38 ", "3.4e+38"},
};

TEST(SingleText, ScreenAndWriteForms) {
    for (auto const& c : single_cases) {
        EXPECT_EQ(single_text(c.value, NumberForm::screen), c.screen) << c.value;
        EXPECT_EQ(single_text(c.value, NumberForm::write), c.write) << c.value;
    }
}

TEST(SingleText, DoubleIsRoundedToSingleFirst) {
    // 0.1 as a double would print 0.1 too; 16777217 is not a single and becomes 16777216.
    EXPECT_EQ(single_text(16777217.0, NumberForm::write), "1.677722e+07");
    // The nearest single is about 1.00000012, but seven significant digits round that to 1.000000,
    // and the trailing zeros and the point go, leaving "1".
    EXPECT_EQ(single_text(1.00000006, NumberForm::write), "1");
}

TEST(IntegerText, ScreenAndWriteForms) {
    struct Case {
        // The lowest value is entered as -2147483647 - 1 because 2147483648 alone does not fit a
        // 32-bit int.
        int32_t value;
        char const* screen;
        char const* write;
    } const cases[] = {
        {5, " 5 ", "5"},
        {-5, "-5 ", "-5"},
        {0, " 0 ", "0"},
        {-32768, "-32768 ", "-32768"},
        {32767, " 32767 ", "32767"},
        {12345678, " 12345678 ", "12345678"},  // a long variable prints all its digits
        {-2147483647 - 1, "-2147483648 ", "-2147483648"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(integer_text(c.value, NumberForm::screen), c.screen);
        EXPECT_EQ(integer_text(c.value, NumberForm::write), c.write);
    }
}

// STR$ shares the leading blank or minus with the screen form but adds no blank behind.
TEST(StrText, IntegerOperands) {
    EXPECT_EQ(str_text_integer(3), " 3");
    EXPECT_EQ(str_text_integer(-3), "-3");
    EXPECT_EQ(str_text_integer(0), " 0");
    EXPECT_EQ(str_text_integer(-32768), "-32768");
}

// Only zeros after the point are cut, so 100.000000 becomes " 100" and not " 1". The blank depends
// on the value, not on the text: -0.0000001 is below 0 and gives "-0", while -0.0 is not and gives
// " -0".
TEST(StrText, FixedPointWithTrailingZerosCut) {
    struct Case {
        double value;
        std::string text;
    } const cases[] = {
        {static_cast<float>(2.5), " 2.5"},
        {static_cast<float>(100.0), " 100"},
        {static_cast<float>(0.1), " 0.1"},
        {static_cast<float>(0.0000001), " 0"},  // six decimals only
        {static_cast<float>(1e20), " 100000002004087734272"},
        {static_cast<float>(12345678), " 12345678"},
        {static_cast<float>(-2.25), "-2.25"},
        {0.0000006, " 0.000001"},  // "%f" rounds at the sixth decimal
        {-0.0000001, "-0"},
        {-0.0, " -0"},
        {1e22, " 1" + std::string(22, '0')},  // no exponent however large
    };
    for (auto const& c : cases) EXPECT_EQ(str_text_number(c.value), c.text) << c.value;
}

TEST(NumberBuffers, SameTextsAsTheStringForms) {
    char buffer[number_text_capacity];
    for (double v : {1e10, -2.5, 0.1, 1e-30, -1e38}) {
        // The string constructor runs after its arguments, so the buffer is already filled, and
        // the returned length alone marks where the text ends.
        EXPECT_EQ(std::string(buffer, format_single(v, NumberForm::screen, buffer)),
                  single_text(v, NumberForm::screen));
        EXPECT_EQ(std::string(buffer, format_str_number(v, buffer)), str_text_number(v));
    }
    // The largest double has 309 digits before the point; with the minus that makes 310
    // characters, which the buffer has to hold.
    EXPECT_EQ(std::string(buffer, format_str_number(-1.7976931348623157e308, buffer)).size(), 310u);
}

// A host whose locale writes a decimal comma must not change any text.
TEST(NumberText, IndependentOfTheHostLocale) {
    // Systems spell the same locale differently; a failed setlocale returns null and changes
    // nothing, so the first name that works is taken.
    char const* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    char const* chosen = nullptr;
    for (char const* name : names)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    if (chosen == nullptr) GTEST_SKIP() << "no German locale installed (package locales-all)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    std::string const host_form = probe;
    // All texts are made while the German locale is active and compared only after the reset,
    // because setlocale acts on the whole process and would otherwise reach later tests.
    std::string const screen = single_text(2.5, NumberForm::screen);
    std::string const str = str_text_number(0.1f);
    std::string const exponent = single_text(12345678, NumberForm::write);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(host_form, "2,5") << "the locale does not use a decimal comma; the test proves nothing";
    EXPECT_EQ(screen, " 2.5 ");
    EXPECT_EQ(str, " 0.1");
    EXPECT_EQ(exponent, "1.234568e+07");
}

}  // namespace
