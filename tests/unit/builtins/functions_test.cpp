// The built-in functions run end to end inside the test process: each case is a listing
// that assigns function results to variables, and the test reads the variables back.
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/builtins/function_rules.h"
#include "core/files/dos_paths.h"
#include "core/store/string_source.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"

namespace {

// A clock that stands still at a chosen moment.
class FixedClock : public RecordingHost {
public:
    // Gives the same moment on each call. The broken-down time and epoch_seconds are set
    // separately and need not agree, so a test fills in whichever its functions read.
    void local_time(std::tm& out, long& microseconds) override {
        out = when;
        microseconds = micros;
    }
    int64_t epoch_seconds() override { return seconds; }
    std::tm when{};
    long micros = 0;
    int64_t seconds = 0;
};

// What an expression stores into variable 9 (read by `read`), decoded in the DOS flavour;
// the byte path and the Windows flavour must store the same.
template <typename Read>
auto result_both_ways(std::string const& setup, std::string const& expression, char const* target, Read read) {
    // One result for each way of running; the element type is whatever `read` returns, worked out
    // without creating a process object.
    decltype(read(std::declval<InProcess&>())) results[std::size(run_ways)] = {};
    for (std::size_t way = 0; way < std::size(run_ways); ++way) {
        // A fresh process for each way, so no variable or random seed carries over from the one
        // before.
        InProcess p(run_ways[way].flavour);
        // The statement is appended directly, so a setup that isn't empty must end with a line
        // break.
        std::string const listing = setup + "    LET " + expression + ", " + target + "\n    END\n";
        EXPECT_TRUE(p.load_listing(listing)) << expression;
        // The switch is set between loading and running, so the whole run uses one path.
        p.rt.exprcache.decoding = run_ways[way].decoding;
        EXPECT_EQ(p.run(), RunEnd::normal) << expression << " " << run_ways[way].name << " error " << p.number;
        results[way] = read(p);
        // The ways are compared with the first one here, which lets callers check the single
        // returned value and still cover them all.
        EXPECT_EQ(results[way], results[0]) << expression << ": " << run_ways[way].name << ", then " << run_ways[0].name;
    }
    return results[0];
}

// Variable 9 receives the result, which leaves the low numbers free for the setup.
std::string string_result(std::string const& setup, std::string const& expression) {
    return result_both_ways(setup, expression, "$9", [](InProcess& p) { return p.stringvar(9); });
}

// The result passes through a single variable, so expected values must be given in single
// precision: VAL("0.1") is compared with 0.1f.
float number_result(std::string const& setup, std::string const& expression) {
    return result_both_ways(setup, expression, "!9", [](InProcess& p) { return p.singlevar(9); });
}

std::string const abcde = "    LET \"abcde\", $1\n";

TEST(StringFunctions, LeftRightMid) {
    struct Case {
        char const* expression;
        std::string result;
    } const cases[] = {
        {"LEFT$($1, #10)", "abcde"},      {"LEFT$($1, #!2.7)", "ab"},     {"LEFT$($1, #-1)", ""},
        {"LEFT$($1, #5)", "abcde"},       {"RIGHT$($1, #2)", "de"},       {"RIGHT$($1, #!2.5)", "cd"},
        {"RIGHT$($1, #10)", "abcde"},     {"RIGHT$($1, #-3)", ""},        {"RIGHT$($1, #0)", ""},
        {"MID$($1, #2, #10)", "bcde"},    {"MID$($1, #6, #1)", ""},       {"MID$($1, #2, #2)", "bc"},
        {"MID$($1, #0, #3)", "abc"},      {"MID$($1, #-5, #2)", "ab"},    {"MID$($1, #2, #-1)", ""},
        {"MID$($1, #!2.9, #!1.9)", "b"},  {"MID$($1, #&70000, #1)", ""},
        {"MID$($1, #5, #1)", "e"},        {"MID$($1, #5, #3)", "e"},      {"MID$($1, #!5.9, #2)", "e"},
        {"MID$($1, #1, #0)", ""},         {"MID$(\"abcde\", #5, #1)", "e"},
    };
    for (auto const& c : cases) EXPECT_EQ(string_result(abcde, c.expression), c.result) << c.expression;
}

// LEFT$ and MID$ read variables, temporaries and literals in place; elements and function
// results are copied whole. Every kind must give the same texts.
TEST(StringFunctions, EveryKindOfTextOperand) {
    std::string const setup = "    LET \"abcdefghijklmno\", $1\n    LET \"abc\", $2\n    DIM $a0, {: #2}\n"
                              "    LET $1, $a0(#1)\n";
    char const* const sources[] = {"$1", "\"abcdefghijklmno\"", "$a0(#1)", "UCASE$(\"abcdefghijklmno\")",
                                   "{(+ f 5 $1 \"\") : t$5}"};
    for (char const* source : sources) {
        bool const upper = std::string(source).starts_with("UCASE");
        // Adjusts the expected text for the source that goes through UCASE$. The arithmetic holds
        // for lower-case letters alone, and the texts passed in have no others.
        auto expect = [&](std::string text) {
            if (upper)
                for (char& ch : text) ch = static_cast<char>(ch - 'a' + 'A');
            return text;
        };
        std::string const s = source;
        // Builds the call around a source. For the block source with LEFT$ and #4 the result is
        // {(+ f 5 $1 "") : LEFT$(t$5, #4)}: the concatenation fills temporary 5 first, and the
        // function then reads it.
        auto call = [&](std::string const& f, std::string const& args) {
            // A block source needs its records first and the function as the result operand.
            if (s.front() == '{') return "{(+ f 5 $1 \"\") " + std::string(": ") + f + "(t$5" + args + ")}";
            return f + "(" + s + args + ")";
        };
        EXPECT_EQ(string_result(setup, call("LEFT$", ", #4")), expect("abcd")) << source;
        EXPECT_EQ(string_result(setup, call("LEFT$", ", #40")), expect("abcdefghijklmno")) << source;
        EXPECT_EQ(string_result(setup, call("MID$", ", #7, #3")), expect("ghi")) << source;
        // The text has 15 letters, so from 14 there are two left whatever the count; a start of
        // 16, just past the end, gives nothing.
        EXPECT_EQ(string_result(setup, call("MID$", ", #14, #9")), expect("no")) << source;
        EXPECT_EQ(string_result(setup, call("MID$", ", #16, #1")), "") << source;
        EXPECT_EQ(number_result(setup, call("LEN", "")), 15) << source;
    }
    EXPECT_EQ(string_result(setup, "LEFT$($2, #2)"), "ab");  // a text kept inside its descriptor
    EXPECT_EQ(string_result(setup, "MID$($2, #2, #5)"), "bc");
    // Variable 3 is not assigned in the setup and reads as empty.
    EXPECT_EQ(string_result(setup, "MID$($3, #1, #5)"), "");
}

TEST(StringFunctions, BadStringVariableNumberEndsTheRun) {
    InProcess p;
    // The operand asks for string number 500 while .vars declares 1. No ERRORMODE is set, so the
    // error ends the run and its number can be read afterwards.
    EXPECT_EQ(p.run_listing(".vars string=1\n    LET LEFT$(@2:500, #1), $1\n    END\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 516u);
}

// Lengths are held between 0 and 2048, and a character number keeps its low 8 bits: 321 - 256 =
// 65, "A". STRING$ takes the first character of a text, and an empty text counts as character 0,
// where ASC reports an error. UCASE$ changes a to z alone: byte 0x7B, right after z, and 0xE4 stay
// as they are.
TEST(StringFunctions, MakersOfText) {
    struct Case {
        char const* expression;
        // A std::string and not a C string, because some expected texts contain zero bytes.
        std::string result;
    } const cases[] = {
        {"STRING$(#3, #65)", "AAA"},
        {"STRING$(#3, \"AB\")", "AAA"},
        {"STRING$(#3, CHR$(#66))", "BBB"},  // a string function counts as a text too
        {"STRING$(#-2, #65)", ""},
        {"STRING$(#2, \"\")", std::string(2, '\0')},
        {"STRING$(#5000, #65)", std::string(2048, 'A')},
        {"STRING$(#2, #!321.7)", "AA"},  // low 8 bits of 321
        {"SPACE$(#3)", "   "},
        {"SPACE$(#-3)", ""},
        {"SPACE$(#&5000)", std::string(2048, ' ')},
        {"CHR$(#65)", "A"},
        {"CHR$(#321)", "A"},
        {"CHR$(#0)", std::string(1, '\0')},
        {"UCASE$(\"abc xyz 09!?\\xE4\\x7B\")", "ABC XYZ 09!?\xE4\x7B"},
    };
    for (auto const& c : cases) EXPECT_EQ(string_result("", c.expression), c.result) << c.expression;
}

// A number that isn't negative gets a blank where the minus sign would stand. There is no exponent
// form: 1E20 prints all digits of the nearest single, 100000002004087734272, and 0.0000001 prints
// as 0. An unassigned integer variable prints as 0.
TEST(StringFunctions, Str) {
    struct Case {
        char const* expression;
        char const* result;
    } const cases[] = {
        {"STR$(#3)", " 3"},           {"STR$(#-3)", "-3"},          {"STR$(#!2.5)", " 2.5"},
        {"STR$(#!100.0)", " 100"},    {"STR$(#!0.1)", " 0.1"},      {"STR$(#!0.0000001)", " 0"},
        {"STR$(#!1E20)", " 100000002004087734272"},                  {"STR$(%1)", " 0"},
        {"STR$(#&-70000)", "-70000"}, {"STR$(#!-1.25)", "-1.25"},
    };
    for (auto const& c : cases) EXPECT_EQ(string_result("", c.expression), c.result) << c.expression;
}

// VAL skips leading blanks and tabs, reads as much as forms a number and gives 0 if nothing does.
// In the long cases character 48 is the digit 0: a 1 with 420 zeros is beyond a double's range,
// yet e-420 must bring it back to exactly 1. Likewise 25 after 420 zeros is 25e-422, and e420
// makes it 0.25.
TEST(StringFunctions, Numbers) {
    struct Case {
        char const* expression;
        // Compared exactly, without a tolerance. For the INSTR forms it is a position in the whole
        // text, not one relative to the start: searching "abcabc" for "bc" from 4 gives 5.
        float result;
    } const cases[] = {
        {"LEN($1)", 5},
        {"LEN(\"\")", 0},
        {"ASC($1)", 97},
        {"ASC(\"\\xFF\")", 255},
        {"VAL(\"12abc\")", 12},
        {"VAL(\"-1.5e2\")", -150},
        {"VAL(\"abc\")", 0},
        {"VAL(\"\")", 0},
        {"VAL(\"  \\x09+7.5\")", 7.5},
        {"VAL(\"0.1\")", 0.1f},
        // Texts of many digits: the exponent after them still counts, and a tiny value is 0,
        // a huge one infinite, whatever the length.
        {"{(+ f 0 \"1\" STRING$(#420, #48)) (+ f 1 t$0 \"e-420\") : VAL(t$1)}", 1},
        {"{(+ f 0 \"0.\" STRING$(#420, #48)) (+ f 1 t$0 \"25e420\") : VAL(t$1)}", 0.25f},
        {"{(+ f 0 \"0.\" STRING$(#330, #48)) (+ f 1 t$0 \"1\") : VAL(t$1)}", 0},
        {"{(+ f 0 \"-1\" STRING$(#350, #48)) (+ f 1 t$0 \"e-2\") : VAL(t$1)}", -HUGE_VALF},
        {"VAL(\"1e99999999999999999999\")", HUGE_VALF},
        {"VAL(\"-1e-99999999999999999999\")", 0},
        {"INSTR(\"abcabc\", \"ca\")", 3},
        {"INSTR3(#4, \"abcabc\", \"bc\")", 5},
        {"INSTR(\"abc\", \"\")", 1},
        {"INSTR3(#7, \"abc\", \"\")", 7},
        {"INSTR3(#0, \"abc\", \"a\")", 1},
        {"INSTR3(#4, \"abc\", \"c\")", 0},
        {"INSTR($1, \"e\")", 5},
        {"INSTR(\"aab\", \"ab\")", 2},           // a first character that starts no match
        {"INSTR3(#3, \"abc\", \"c\")", 3},        // a match in the last position
        {"INSTR(\"abc\", \"abcd\")", 0},          // a pattern longer than the text
        {"INSTR3(#2, \"abcab\", \"abc\")", 0},    // longer than what is left
        {"INSTR(\"abab\", \"ab\")", 1},
        {"INSTR($1, LEFT$(\"dex\", #2))", 4},  // a variable searched for a function's text
        {"INSTR3(#2, $1, MID$($1, #3, #2))", 3},
        {"INSTR3(#4, $1, MID$($1, #3, #2))", 0},
        {"INSTR(UCASE$($1), \"CD\")", 3},       // a function's text searched
        {"INSTR($1, $1)", 1},
    };
    for (auto const& c : cases) EXPECT_EQ(number_result(abcde, c.expression), c.result) << c.expression;
}

TEST(StringFunctions, AscOfEmptyText) {
    InProcess trapped;
    // Variable 9 holds 7 beforehand, so reading 0 shows that the failed call still stored a result
    // and did not skip the assignment. With the error trapped, its number appears in single
    // variable 0.
    EXPECT_EQ(trapped.run_listing("    ERRORMODE #5\n    LET #!7, !9\n    LET ASC(\"\"), !9\n    END\n"),
              RunEnd::normal);
    EXPECT_EQ(trapped.singlevar(0), 1004);
    EXPECT_EQ(trapped.singlevar(9), 0);

    // Without ERRORMODE the same call stops the run.
    InProcess untrapped;
    EXPECT_EQ(untrapped.run_listing("    LET ASC(\"\"), !9\n    END\n"), RunEnd::run_error);
    EXPECT_EQ(untrapped.number, 1004u);
}

// An inner result must stay intact while the outer call builds its own. The first case goes
// "ABCDE", "ABCD", "BC"; the second looks for "d" in "cde"; the third makes five letters from two
// calls on the same variable.
TEST(StringFunctions, NestedCallsShareNoBuffers) {
    EXPECT_EQ(string_result(abcde, "MID$(LEFT$(UCASE$($1), #4), #2, #2)"), "BC");
    EXPECT_EQ(number_result(abcde, "INSTR(RIGHT$($1, #3), LEFT$(\"de\", #1))"), 2);
    EXPECT_EQ(number_result(abcde, "LEN(STRING$(LEN($1), ASC($1)))"), 5);
}

TEST(StringFunctions, LongLiteralsAreCutAt2048ByCounts) {
    std::string const long_text(3000, 'x');
    EXPECT_EQ(number_result("", "LEN(\"" + long_text + "\")"), 3000);    // literals are read whole
    // The count of 5000 is capped at 2048 here, while LEN above sees all 3000 characters.
    EXPECT_EQ(string_result("", "MID$(\"" + long_text + "\", #1, #5000)").size(), 2048u);
}

// The number of characters replaced is the smallest of the new text's length, the count and the
// room left from the start. "WXYZ" at 5 with a count of 9 has room for two: "abcdWX". The start is
// compared with the length before its fraction is dropped, so 6.5 in a text of 6 changes nothing,
// unlike the MID$ function, where 5.9 in a text of 5 still finds the last letter.
TEST(MidStatement, ReplacesInPlaceWithTheSameLength) {
    struct Case {
        char const* statement;
        char const* result;
    } const cases[] = {
        {"LET \"XY\", MID$($1, #2, #3)", "aXYdef"},
        {"LET \"WXYZ\", MID$($1, #5, #9)", "abcdWX"},
        {"LET \"WXYZ\", MID$($1, #7, #9)", "abcdef"},   // a start beyond the text changes nothing
        {"LET \"WXYZ\", MID$($1, #0, #2)", "WXcdef"},   // starts below 1 count as 1
        {"LET \"WXYZ\", MID$($1, #2, #-1)", "abcdef"},  // a negative count changes nothing
        {"LET \"\", MID$($1, #1, #3)", "abcdef"},
        {"LET \"Q\", MID$($1, #!6.5, #1)", "abcdef"},   // 6.5 exceeds the length
        {"LET \"Q\", MID$($1, #!5.5, #1)", "abcdQf"},
    };
    for (auto const& c : cases) {
        // Each statement starts from a new process and a new "abcdef", so the cases don't build on
        // each other.
        InProcess p;
        std::string const listing = std::string("    LET \"abcdef\", $1\n    ") + c.statement + "\n    END\n";
        ASSERT_EQ(p.run_listing(listing), RunEnd::normal) << c.statement;
        EXPECT_EQ(p.stringvar(1), c.result) << c.statement;
    }
}

TEST(MidStatement, VariableLongerThan2048KeepsItsTail) {
    std::string const text = std::string(2000, 'a') + std::string(1000, 'b');
    InProcess p;
    ASSERT_EQ(p.run_listing("    LET \"" + text + "\", $1\n    LET \"XY\", MID$($1, #2, #2)\n    END\n"), RunEnd::normal);
    // Reads the variable at its full length, as the part beyond 2048 is what the test is about.
    StringSource whole(p.rt, tag::string_var, 1, 0, nullptr, 0, 516, 516, false);
    // ASSERT stops the test here if the length is wrong, because the read below asks for exactly
    // 3000 characters.
    ASSERT_EQ(whole.length(), 3000u);
    std::string back(3000, '\0');
    whole.read(reinterpret_cast<uint8_t*>(back.data()), 3000);
    // Positions 2 and 3 were replaced, so the original text goes on from index 3, and its 1000 b's
    // must still be at the end.
    EXPECT_EQ(back, "aXY" + text.substr(3));
}

// The element is changed in place and then copied to a variable the test can read. Element 1 is
// copied as well, to show that its neighbour stayed empty.
TEST(MidStatement, ArrayElement) {
    InProcess p;
    ASSERT_EQ(p.run_listing("    DIM $a0, {: #3}\n"
                            "    LET \"abcdef\", $a0(#2)\n"
                            "    LET \"XY\", MID$($a0(#2), #2, #3)\n"
                            "    LET $a0(#2), $1\n"
                            "    LET $a0(#1), $2\n"
                            "    END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.stringvar(1), "aXYdef");
    EXPECT_EQ(p.stringvar(2), "");
}

// INT and FIX wrap to 16 bits, so 32768 becomes -32768. ABS does not: 70000 and 1E30 keep their
// size.
TEST(NumericFunctions, IntFixAbs) {
    struct Case {
        char const* expression;
        float result;
    } const cases[] = {
        {"INT(#!2.5)", 2},         {"INT(#!-2.5)", -3},        {"INT(#-3)", -3},
        {"INT(#!0.99999995)", 1},  {"INT(#&32768)", -32768},   {"INT(#&40000)", -25536},
        {"FIX(#!-2.5)", -2},       {"FIX(#!2.9)", 2},          {"FIX(#!70000.5)", 4464},
        {"ABS(#&-70000)", 70000},  {"ABS(#!-2.5)", 2.5},       {"ABS(#!1E30)", 1e30f},
    };
    for (auto const& c : cases) EXPECT_EQ(number_result("", c.expression), c.result) << c.expression;
}

TEST(NumericFunctions, Trigonometry) {
    struct Case {
        char const* expression;
        // The arguments are exact in single precision, so the reference function gets the same
        // value as the listing's. The result is cut to a single before comparing, since that is
        // how it is stored.
        double x;
        // A plain function pointer. The lambdas are there because std::sin and the others are
        // overloaded, and a lambda without captures picks the double form.
        double (*f)(double);
    } const cases[] = {
        {"SIN(#!0.5)", 0.5f, [](double x) { return std::sin(x); }},
        {"COS(#!0.5)", 0.5f, [](double x) { return std::cos(x); }},
        {"TAN(#!1.25)", 1.25f, [](double x) { return std::tan(x); }},
        {"ATN(#!-3)", -3.0, [](double x) { return std::atan(x); }},
    };
    for (auto const& c : cases)
        EXPECT_EQ(number_result("", c.expression), static_cast<float>(c.f(c.x))) << c.expression;
}

TEST(NumericFunctions, MathsConditionsAreRunTimeErrors) {
    // An infinite single (a constant beyond the single range) has no sine: a domain error.
    InProcess trapped;
    ASSERT_EQ(trapped.run_listing("    ERRORMODE #5\n    LET SIN(#!1E39), !9\n    LET COS(#!0), !8\n    END\n"),
              RunEnd::normal);
    EXPECT_EQ(trapped.singlevar(0), 2001);
    EXPECT_EQ(trapped.singlevar(8), 1);  // the run went on

    // The same condition with the other sign, another function and no trap: the run ends with the
    // number that the trapped case found in variable 0.
    InProcess untrapped;
    EXPECT_EQ(untrapped.run_listing("    LET TAN(#!-1E39), !9\n    END\n"), RunEnd::run_error);
    EXPECT_EQ(untrapped.number, 2001u);
}

TEST(NumericFunctions, RndIsTheSameOnEveryRun) {
    // Every run starts from seed 1: the generator's first outputs 16838, 5758 and 10113,
    // each divided by 32767 and stored as singles.
    std::string const listing = "    LET RND(), !1\n    LET RND(), !2\n    LET RND(), !3\n    END\n";
    float const expected[] = {16838.0f / 32767.0f, 5758.0f / 32767.0f, 10113.0f / 32767.0f};
    for (int run = 0; run < 2; ++run) {
        // The second pass uses a new process, so equal numbers show that the seed is set at the
        // start of a run and not kept between runs.
        InProcess p;
        ASSERT_EQ(p.run_listing(listing), RunEnd::normal);
        // The comparison allows a few units in the last place, since the quotient may be rounded
        // at a different step.
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(p.singlevar(i), expected[i - 1]) << "run " << run << " RND " << i;
    }
}

// The argument of RANDOMIZE has no influence: 5 and 7 give the same next number, because the seed
// comes from the clock's epoch seconds.
TEST(NumericFunctions, RandomizeSeedsFromTheSecond) {
    FixedClock clock;
    clock.seconds = 741830400;
    std::string const listing = "    RANDOMIZE #5\n    LET RND(), !1\n    RANDOMIZE #7\n    LET RND(), !2\n    END\n";
    InProcess p;
    // The host is set before the run, and the clock is declared before the process object that
    // points to it, so it is destroyed after it.
    p.rt.host = &clock;
    ASSERT_EQ(p.run_listing(listing), RunEnd::normal);
    uint32_t seed = 741830400;
    // rnd_next advances the seed it is given, so this is the first output after seeding. The
    // division is done in double and then rounded to a single, as for the stored value.
    float const expected = static_cast<float>(rnd_next(seed) / 32767.0);
    EXPECT_EQ(p.singlevar(1), expected);
    EXPECT_EQ(p.singlevar(2), expected);  // same second, same seed
}

TEST(TimeFunctions, AtAFixedClock) {
    FixedClock clock;
    clock.when.tm_hour = 9;
    clock.when.tm_min = 5;
    clock.when.tm_sec = 3;
    clock.when.tm_mday = 4;
    // Months count from 0, so 6 is July, and 93 is the year 1993.
    clock.when.tm_mon = 6;
    clock.when.tm_year = 93;
    clock.micros = 500000;
    InProcess p;
    p.rt.host = &clock;
    // TIME$ and DATE$ show whole seconds and days, while TIMER also depends on the half second: 9
    // * 3600 + 5 * 60 + 3.5 = 32703.5.
    ASSERT_EQ(p.run_listing("    LET TIME$, $1\n    LET DATE$, $2\n    LET TIMER, !1\n    END\n"), RunEnd::normal);
    EXPECT_EQ(p.stringvar(1), "09:05:03");
    EXPECT_EQ(p.stringvar(2), "07/04/1993");
    // 32703.5 s since midnight is tick 595203, which TIMER shows as 595203 / 18.2 s.
    EXPECT_EQ(p.singlevar(1), static_cast<float>(595203 / 18.2));
}

TEST(EnvironmentFunctions, CommandTextWithoutLeadingBlanks) {
    // Leading blanks go and trailing ones stay; a text of nothing but blanks becomes empty.
    for (auto const& [text, expected] : {std::pair{"  abc", "abc"}, {"abc  d ", "abc  d "}, {"   ", ""}, {"", ""}}) {
        InProcess p;
        ASSERT_TRUE(p.load_listing("    LET COMMAND$, $1\n    END\n"));
        // The command text is set after loading and before the run.
        p.rt.commands = text;
        ASSERT_EQ(p.run(), RunEnd::normal);
        EXPECT_EQ(p.stringvar(1), expected) << '"' << text << '"';
    }
}

TEST(EnvironmentFunctions, CurrentDirectoryOfADrive) {
    InProcess p;
    // The directory has to exist on the host before the drive is mapped and entered.
    std::filesystem::create_directory(p.dir + "/WORK");
    ASSERT_TRUE(map_drive(p.rt.drives, 'C', p.dir));
    ASSERT_TRUE(change_directory(p.rt.drives, "\\WORK"));
    // Just the first letter of the argument counts, so "C:" works like "C", and the letter comes
    // back in the case it was given: "c" gives "c:\WORK". A drive that isn't mapped gives an empty
    // text and no error, and so does an empty argument.
    ASSERT_EQ(p.run_listing("    LET CURDIR$DRIVE(\"c\"), $1\n    LET CURDIR$DRIVE(\"q\"), $2\n"
                            "    LET CURDIR$DRIVE(\"C:\"), $3\n    LET CURDIR$, $4\n"
                            "    LET CURDIR$DRIVE(\"\"), $5\n    END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.stringvar(1), "c:\\WORK");
    EXPECT_EQ(p.stringvar(2), "");
    EXPECT_EQ(p.stringvar(3), "C:\\WORK");
    EXPECT_EQ(p.stringvar(4), "C:\\WORK");
    EXPECT_EQ(p.stringvar(5), "");
}

// The DOS flavour reports a fixed 614400 bytes, which is 600 * 1024. The Windows figure has no
// fixed value to compare with, so the test asks for a positive one. OSTYPE tells the two apart as
// 1 and 2.
TEST(EnvironmentFunctions, FreeMemoryAndSystemType) {
    InProcess dos;
    ASSERT_EQ(dos.run_listing("    LET FRE, !1\n    LET OSTYPE, !2\n    END\n"), RunEnd::normal);
    EXPECT_EQ(dos.singlevar(1), 614400);
    EXPECT_EQ(dos.singlevar(2), 1);

    InProcess windows(FlavourKind::windows);
    ASSERT_EQ(windows.run_listing("    LET FRE, !1\n    LET OSTYPE, !2\n    END\n"), RunEnd::normal);
    EXPECT_GT(windows.singlevar(1), 0);
    EXPECT_EQ(windows.singlevar(2), 2);
}

}  // namespace

namespace {

TEST(StringFunctions, InstrOfAVariableFindsWhatTheWholeTextHolds) {
    // A variable is searched as it is read, in growing pieces; the same search through
    // LEFT$ (a function: the text is built whole first) is the reference. The text is
    // "x" repeated with the pattern at chosen places (piece edges at 48, 144, 336).
    struct Case {
        // At 400 the text spans several pieces; the short ones end within the first.
        int length;
        int match_at;  // 0: no match
        char const* start;
    } const cases[] = {{400, 1, "#1"},   {400, 47, "#1"},  {400, 48, "#1"},  {400, 49, "#1"}, {400, 143, "#1"},
                       {400, 144, "#1"}, {400, 335, "#1"}, {400, 398, "#1"}, {400, 0, "#1"},  {400, 49, "#50"},
                       {400, 49, "#49"}, {400, 49, "#48"}, {5, 4, "#1"},     {3, 0, "#1"},    {400, 10, "#401"}};
    for (Case const& c : cases) {
        std::string text(c.length, 'x');
        // Puts the two letters over two x's, so the length stays the same. At 48 the Q is the last
        // character before an edge and the R the first after it, which a search of each piece by
        // itself would miss; 47 ends at the edge and 49 begins behind it.
        if (c.match_at > 0) text.replace(c.match_at - 1, 2, "QR");
        std::string const setup = "    LET \"" + text.substr(0, c.length) + "\", $1\n    LET \"QR\", $2\n";
        // 2048 is more than the longest text here, so LEFT$ passes it on whole.
        float const expected = number_result(setup, std::string("INSTR3(") + c.start + ", LEFT$($1, #2048), $2)");
        EXPECT_EQ(number_result(setup, std::string("INSTR3(") + c.start + ", $1, $2)"), expected) << c.match_at << " " << c.start;
        // The pattern as a literal must give the same as the pattern from a variable.
        EXPECT_EQ(number_result(setup, std::string("INSTR3(") + c.start + ", $1, \"QR\")"), expected) << c.match_at;
        // Ties the reference itself to the known position, so both searches can't be wrong in the
        // same way unnoticed. Other starts are left out, because a start of 50 rightly misses a
        // match at 49.
        if (c.match_at > 0 && c.match_at < c.length && std::string(c.start) == "#1") {
            EXPECT_EQ(expected, c.match_at);
        }
    }
}

}  // namespace
