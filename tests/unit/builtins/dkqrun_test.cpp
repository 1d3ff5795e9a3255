// Built-in functions and number texts through the real dkqrun program.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

// Without a line break find gives npos, and substr then takes the whole text.
std::string first_line(std::string const& s) { return s.substr(0, s.find('\n')); }

TEST(Dkqrun, CommandTextLosesItsLeadingBlanks) {
    RunOptions options;
    options.command_text = "  abc def ";
    // The brackets make the trailing blank visible: it has to stay while the two leading ones go.
    RunResult const r = run_dkqrun_listing("    PRINT {(+ f 0 \"[\" COMMAND$) (+ f 1 t$0 \"]\") : t$1}\n    END\n", options);
    EXPECT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_EQ(first_line(r.screen), "[abc def ]");
}

// A host locale with a decimal comma changes none of the texts, nor how VAL reads "2.5".
TEST(Dkqrun, NumberTextsUnderADecimalCommaLocale) {
    std::string const listing =
        "    PRINTSEMI #!2.5\n"
        "    PRINTSEMI STR$(#!0.25)\n"
        "    PRINTSEMI VAL(\"1.5\")\n"
        "    USING \" #.##\"\n"
        "    USINGLAST #!3.14159\n"
        "    END\n";
    char const* old = std::getenv("LC_ALL");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    std::string const saved = old != nullptr ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    RunResult const r = run_dkqrun_listing(listing);
    if (old != nullptr) {
        // A variable that was not set before is removed again, not left behind as an empty one, so
        // later tests see the environment unchanged.
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    EXPECT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_EQ(first_line(r.screen), " 2.5  0.25 1.5  3.14");
}

TEST(Dkqrun, AscOfEmptyTextEndsTheRunWithItsNumber) {
    RunResult const r = run_dkqrun_listing("    PRINT ASC(\"\")\n    END\n");
    // A process's exit status keeps 8 bits, so 1004 arrives as 1004 - 3 * 256 = 236; the full
    // number is in the printed text.
    EXPECT_EQ(r.exit_code, 1004 & 0xFF);
    EXPECT_NE(r.stdout_text.find("runtime error 1004"), std::string::npos) << r.stdout_text;
}

}  // namespace
