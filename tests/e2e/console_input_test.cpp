// Keyboard input end to end: INKEY$ and INPUT with the line editor, keys from --keys.
#include <gtest/gtest.h>

#include "tests/e2e/console_support.h"

namespace {

// INPUT into string variable 1, then the text between bars on the next line.
std::string const input_string = "    INPUT $1\n"
                                 "    PRINTSEMI \"|\"\n"
                                 "    PRINTSEMI $1\n"
                                 "    PRINT \"|\"\n"
                                 "    END\n";

// Each case runs the program afresh and checks the echoed line and the stored value separately,
// because the two can differ: quotes stay on the screen but are not stored, and a blank added at
// the end of the line is stored but does not show in the dumped row.
TEST(ConsoleInput, LineEditorSequences) {
    struct Case {
        char const* keys;
        char const* echo;    // the input line on the screen
        char const* stored;  // what the variable holds
    };
    // Typing overwrites: in "abc{Left}{Left}X" the cursor is back on b, so X replaces it and gives
    // aXc. Del removes the character under the cursor, Backspace the one before it. Right at the
    // end of the line adds a blank, so "ab{Left}{Right}{Right}c" returns to the end, adds one
    // blank and gives "ab c".
    Case const cases[] = {
        {"abc{Enter}", "abc", "abc"},
        {"abc{Left}{Left}X{Enter}", "aXc", "aXc"},
        {"abc{Left}{Del}{Enter}", "ab", "ab"},
        {"abcd{Left}{Left}{Del}{Enter}", "abd", "abd"},
        {"ab{Right}{Enter}", "ab", "ab "},
        {"ab{Left}{Right}{Right}c{Enter}", "ab c", "ab c"},
        {"abcd{Left}{Left}{Backspace}{Enter}", "acd", "acd"},
        {"abc{Backspace}{Backspace}x{Enter}", "ax", "ax"},
        {"{Backspace}{Left}{Del}z{Enter}", "z", "z"},
        {"\"quoted\"{Enter}", "\"quoted\"", "quoted"},
        {"a,b{Enter}", "a,", "a"},  // the comma ends the item; the rest waits for the next INPUT
        {"x{F1}{Up}{Home}y{Enter}", "xy", "xy"},  // other extended keys are dropped
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_console(input_string, c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << ": " << run.result.stderr_text;
        // Guards the indexing below; a failed ASSERT leaves the whole test, so later cases are not
        // run.
        ASSERT_EQ(run.rows.size(), 25u);
        EXPECT_EQ(run.rows[0], c.echo) << c.keys;
        // The closing bar makes a trailing blank visible: "ab " is expected as "|ab |".
        EXPECT_EQ(run.rows[1], std::string("|") + c.stored + "|") << c.keys;
    }
}

// One key sequence feeds both INPUT statements. The first stops at the comma, which is still
// echoed, and the second takes 34.5 from what is left, on its own row.
TEST(ConsoleInput, CommaEndsANumericItem) {
    ConsoleRun run = run_console("    INPUT %1\n"
                                 "    INPUT !2\n"
                                 "    PRINTCOMMA %1\n"
                                 "    PRINT !2\n"
                                 "    END\n",
                                 "12,34.5{Enter}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "12,");
    EXPECT_EQ(run.rows[1], "34.5");
    // Both numbers start with a blank in place of a sign, and PRINTCOMMA moves on from the first
    // one to the print zone at column 15.
    EXPECT_EQ(run.rows[2], row_with({{1, " 12"}, {15, " 34.5"}}));
}

TEST(ConsoleInput, NumericConversion) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    // Conversion takes the leading number and ignores what follows, so 12abc gives 12; an empty or
    // quoted item gives 0. The fraction of -3.99 is cut off, not rounded, and 40000 wraps to 16
    // bits: 40000 - 65536 = -25536.
    Case const cases[] = {
        {"12abc{Enter}", " 12"},  {"{Enter}", " 0"},        {"\"7\"{Enter}", " 0"},
        {"-3.99{Enter}", "-3"},   {"40000{Enter}", "-25536"}, {"  42{Enter}", " 42"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_console("    INPUT %1\n    PRINT %1\n    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys;
        EXPECT_EQ(run.rows[1], c.printed) << c.keys;
    }
}

// INPUTNOLF leaves the cursor behind the typed text after Enter, so the prompt, the answer and the
// "!" share one row.
TEST(ConsoleInput, InputWithoutLineEndStaysOnTheLine) {
    ConsoleRun run = run_console("    PRINTSEMI \"name? \"\n"
                                 "    INPUTNOLF $1\n"
                                 "    PRINT \"!\"\n"
                                 "    END\n",
                                 "Ann{Enter}");
    EXPECT_EQ(run.rows[0], "name? Ann!");
}

// The bound 3 in DIM counts elements, not characters, so a 17-character text must come back whole
// from element 2.
TEST(ConsoleInput, InputIntoArrayElements) {
    ConsoleRun run = run_console("    DIM $a0, {: #3}\n"
                                 "    DIM %a1, {: #3}\n"
                                 "    INPUT $a0(#2)\n"
                                 "    INPUT %a1(#1)\n"
                                 "    PRINTSEMI $a0(#2)\n"
                                 "    PRINT %a1(#1)\n"
                                 "    END\n",
                                 "longer than three{Enter}77{Enter}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // Rows 0 and 1 hold the two echoed input lines, which puts the printed values on row 2.
    EXPECT_EQ(run.rows[2], "longer than three 77");
}

TEST(ConsoleInput, TheLineEndsAt256Characters) {
    std::string keys(300, 'k');
    ConsoleRun run = run_console("    INPUT $1\n    PRINT LEN($1)\n    END\n", keys + "{Enter}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // 256 characters fill rows 1..4 (80 + 80 + 80 + 16); the line end follows on row 4.
    EXPECT_EQ(run.rows[3], std::string(16, 'k'));
    // Only 256 of the 300 typed characters count towards the length.
    EXPECT_EQ(run.rows[4], " 256");
}

// INKEY$ into string variable 1; its length and the codes of its characters are printed.
std::string const inkey_codes = "    LET {: INKEY$()}, $1\n"
                                "    PRINTSEMI LEN($1)\n"
                                "    LET {: LEFT$($1, #1)}, $2\n"
                                "    LET {: RIGHT$($1, #1)}, $3\n"
                                "    IF {(> f 0 LEN($1) #0) : t%0}, done\n"
                                "    PRINTSEMI ASC($2)\n"
                                "    PRINTSEMI ASC($3)\n"
                                "done:\n"
                                "    END\n";

// The program prints the length, then the codes of the first and last character. An extended key
// gives two characters, 0 and a scan code, so F1 prints 2, 0, 59. A plain key gives one character,
// whose code therefore appears twice. With no key the length is 0 and the IF jumps to done before
// ASC is reached.
TEST(ConsoleInput, InkeyTexts) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    Case const cases[] = {
        {"{F1}", " 2  0  59"},  {"A", " 1  65  65"},  {"", " 0"},          {"{F10}", " 2  0  68"},
        {"{Up}", " 2  0  72"},  {"{Del}", " 2  0  83"}, {"{Enter}", " 1  13  13"}, {"{Esc}", " 1  27  27"},
        {"\u00e9", " 1  130  130"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_console(inkey_codes, c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << ": " << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.printed) << c.keys;
    }
}

// The keys stop after "ab" with no Enter, so INPUT can never complete. The run has to end with its
// own exit code and a message.
TEST(ConsoleInput, InputWithoutKeysEndsTheRunInsteadOfHanging) {
    ConsoleRun run = run_console("    PRINT \"before\"\n    INPUT $1\n    PRINT \"after\"\n    END\n", "ab");
    EXPECT_EQ(run.result.exit_code, 130);
    EXPECT_NE(run.result.stderr_text.find("waits for a key"), std::string::npos) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "before") << "the screen is dumped on this exit too";
    // This row is the echo of the unfinished input; "after" would come later and is never printed.
    EXPECT_EQ(run.rows[1], "ab");
}

// The program is nothing but END, so the exit code 2 can only come from the key name, which the
// message must repeat.
TEST(ConsoleInput, UnknownKeyNameIsACommandLineError) {
    ConsoleRun run = run_console("    END\n", "{Nope}");
    EXPECT_EQ(run.result.exit_code, 2);
    EXPECT_NE(run.result.stderr_text.find("{Nope}"), std::string::npos) << run.result.stderr_text;
}

}  // namespace
