// Stream mode: without --headless and with standard output not a terminal, the program's
// screen output is also written to standard output as UTF-8 text, and keys come from
// standard input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

#include "tests/e2e/console_support.h"

namespace {

struct StreamRun {
    int exit_code;
    std::string out, err, screen;
};

// Runs dkqrun on the listing through the shell with the given input and options.
StreamRun run_stream(std::string const& listing, std::string const& input, std::string const& options = "") {
    std::string dir = make_temp_dir();
    write_program(listing, dir);
    {
        std::ofstream in(dir + "/in.txt", std::ios::binary);
        in << input;
    }
    std::string cmd = "cd " + dir + " && " + KQ_DKQRUN + " --screen-dump .screen " + options +
                      " PROG.EXE < in.txt > out.txt 2> err.txt";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp_file(dir + "/out.txt"), slurp_file(dir + "/err.txt"),
            slurp_file(dir + "/.screen")};
}

TEST(ConsoleStream, OutputIsTextWithLineFeeds) {
    StreamRun run = run_stream("    PRINT \"Hello\"\n"
                               "    PRINT \"" + std::string(80, 'W') + "\"\n"
                               "    LOCATE {: #10}, {: #10}, {: #1}\n"
                               "    CLS\n"
                               "    PRINTSEMI \"a\\x1Db\\x07\\x0B\\x0C\\x1E\\x1F\\x1C\"\n"
                               "    PRINTCOMMA \"\\x82\\xC9\"\n"
                               "    PRINT {: #-5}\n"
                               "    BEEP\n"
                               "    END\n",
                               "");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The exact-width line ends with one line feed, though the screen swallowed its line end;
    // cursor codes write nothing, the bell (character 7 and BEEP) writes the bell character;
    // the zone blanks are real output.
    EXPECT_EQ(run.out, "Hello\n" + std::string(80, 'W') + "\nab\a\u00e9\u2554" + std::string(11, ' ') + "-5 \n\a");
    // On the screen the same codes moved the cursor: b overwrote a, 12 cleared it all, 31 went
    // down a row and 28 wrote a blank there.
    std::vector<std::string> rows = split_rows(run.screen);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], " \u00e9\u2554" + std::string(11, ' ') + "-5");
}

TEST(ConsoleStream, HeadlessKeepsStandardOutputForTheRunTimeAlone) {
    StreamRun run = run_stream("    PRINT \"only on the screen\"\n    END\n", "", "--headless");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(split_rows(run.screen).at(0), "only on the screen");
}

TEST(ConsoleStream, KeysComeFromStandardInput) {
    StreamRun run = run_stream("    INPUT $1\n"
                               "    INPUT $2\n"
                               "    PRINTSEMI $1\n"
                               "    PRINT $2\n"
                               "    END\n",
                               "ab\r\nc\u00e9\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "ab\nc\u00e9\nabc\u00e9\n");
}

TEST(ConsoleStream, KeysOptionComesBeforeStandardInput) {
    StreamRun run = run_stream("    INPUT $1\n    INPUT $2\n    PRINTSEMI $1\n    PRINT $2\n    END\n", "two\n",
                               "--stdio --keys 'one{Enter}'");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "one\ntwo\nonetwo\n");
}

TEST(ConsoleStream, EndOfInputEndsAWaitingInput) {
    StreamRun run = run_stream("    PRINT \"ask\"\n    INPUT $1\n    INPUT $2\n    PRINT \"never\"\n    END\n", "first\n");
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_EQ(run.out, "ask\nfirst\n");
    EXPECT_NE(run.err.find("waits for a key"), std::string::npos) << run.err;
}

TEST(ConsoleStream, RunTimeErrorReportFollowsTheProgramOutput) {
    StreamRun run = run_stream("    PRINT \"partial\"\n    LET {(/ i 0 #1 #0) : t%0}, %1\n    END\n", "");
    EXPECT_EQ(run.exit_code, 1005 & 0xFF);
    EXPECT_EQ(run.out.rfind("partial\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("runtime error 1005"), std::string::npos) << run.out;
}

// A stream carries no mouse events: no mouse driver answers, unless the --keys script moves
// a mouse of its own.
TEST(ConsoleStream, MouseIsPresentOnlyWhenTheScriptDrivesOne) {
    std::string const listing = "    PRINTSEMI MOUSEON()\n    PRINT MOUSEX()\n    END\n";
    StreamRun none = run_stream(listing, "");
    EXPECT_EQ(none.exit_code, 0) << none.err;
    EXPECT_EQ(none.out, " 0 -1 \n");
    StreamRun scripted = run_stream(listing, "", "--keys '{Move:16,0}'");
    EXPECT_EQ(scripted.exit_code, 0) << scripted.err;
    EXPECT_EQ(scripted.out, "-1  3 \n");
}

}  // namespace
