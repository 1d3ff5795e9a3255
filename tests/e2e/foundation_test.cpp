// The dkqrun contract end to end: load failures, error reports and exit codes, trapping,
// CHAIN, COMMAND$, signals and the time limit.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tools/lib/image_builder.h"


namespace {

// With no line feed in the text, find returns npos and substr gives back the whole string, so a
// one-line or empty screen needs no special case.
std::string first_line(std::string const& screen) { return screen.substr(0, screen.find('\n')); }

// Rows count from 1, as on the screen. The loop steps past one line feed per row before the wanted
// one, so row 3 skips two. The text must have that many rows. A last row without a line feed still
// works, because substr cuts an oversized length at the end of the string.
std::string screen_line(std::string const& screen, int row) {
    std::size_t at = 0;
    for (int i = 1; i < row; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
}

TEST(LoadFailure, EveryWayToMissAProgramIs235) {
    std::string dir = make_temp_dir();
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before dkqrun opens it.
        std::ofstream(dir + "/SHORT.EXE") << std::string(500, 'x');  // ends inside the prefix
    }
    mkdir((dir + "/ADIR.EXE").c_str(), 0755);  // opens, but cannot be read
    kqimage::ProgramImage img;
    img.code = {0};
    std::vector<uint8_t> bytes = img.build();
    bytes.resize(bytes.size() - 3);  // the code length field promises more than there is
    std::ofstream(dir + "/CUT.EXE", std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()), bytes.size());

    // The first case names no program at all, so its failure messages are labelled with
    // --headless, the last argument it has.
    std::vector<std::vector<std::string>> cases = {
        {"--headless"}, {"--headless", "NOPE.EXE"}, {"--headless", "SHORT.EXE"}, {"--headless", "ADIR.EXE"},
        {"--headless", "CUT.EXE"}};
    for (auto const& args : cases) {
        RunOptions o;
        o.workdir = dir;
        RunResult r = run_dkqrun(args, o);
        EXPECT_EQ(r.exit_code, 235) << args.back();
        EXPECT_EQ(r.stdout_text, "Error #235\n") << args.back();
    }
}

// An exit status holds eight bits, so the error number is reduced modulo 256: 999 - 3 * 256 = 231.
// The full number survives in the printed report.
TEST(RunError, NonStatementOpcodeReports999AndExitsWith231) {
    RunResult r = run_dkqrun_listing(".bytes 9 0\n");
    EXPECT_EQ(r.exit_code, 231);
    EXPECT_EQ(r.stdout_text, " runtime error 999 at 1 \n\n Waiting for input... ");
}

TEST(RunError, ReportNamesThePositionAfterTheFailingStatementsLastByte) {
    // LET at 0: lead, record (9 bytes), terminator: the division fails with runpoint at 11.
    RunResult r = run_dkqrun_listing(".vars int=2\n  LET {(/ i 0 #1 #0) : t%0}, %1\n  END\n");
    // 1005 - 3 * 256 = 237 is the status expected here.
    EXPECT_EQ(r.exit_code, 1005 % 256);
    EXPECT_EQ(r.stdout_text, " runtime error 1005 at 11 \n\n Waiting for input... ");
}

// ERRORMODE #5 must run before the failing LET. The division by zero then puts 1005 into !0 and
// the run goes on with the next statement. That %1 still prints 0 shows the failed LET left its
// target alone.
TEST(Trapping, NumbersFromThousandUpLandInTheErrorVariable) {
    RunResult r = run_dkqrun_listing(".vars int=2 single=2\n"
                                     "  ERRORMODE #5\n"
                                     "  LET {(/ i 0 #1 #0) : t%0}, %1\n"
                                     "  PRINT !0\n"
                                     "  PRINT %1\n"
                                     "  END\n");
    EXPECT_EQ(r.exit_code, 0) << r.stdout_text;
    EXPECT_EQ(screen_line(r.screen, 1), " 1005");
    EXPECT_EQ(screen_line(r.screen, 2), " 0");
}

// The same trap is set, but RETURN without a call raises 526, which is below 1000, so the report
// appears and the status is 526 - 512 = 14.
TEST(Trapping, NumbersBelowThousandStillEndTheRun) {
    RunResult r = run_dkqrun_listing("  ERRORMODE #5\n  RETURN\n  END\n");
    EXPECT_EQ(r.exit_code, 526 % 256);
    EXPECT_EQ(r.stdout_text, " runtime error 526 at 7 \n\n Waiting for input... ");
}

// One variable of each kind is declared common. For singles that is !1 and not !0, which receives
// trapped error numbers. %1, $1 and !2 lie just past the common ones and must come back as zero or
// empty.
TEST(Chain, KeepsCommonValuesAndStartsTheNewProgramAtItsFirstStatement) {
    RunOptions o;
    o.workdir = make_temp_dir();
    // This program has no DIM of its own, so reading %a0(#2) works only if the array came across
    // with its bounds and contents. It goes into the same directory the first program runs in,
    // since CHAIN gives a bare file name.
    write_program(".common int=1 long=1 single=1 string=1 array=1\n"
                  ".vars int=3 long=3 single=3 string=3\n"
                  "  PRINT %0\n  PRINT &0\n  PRINT !1\n  PRINT $0\n  PRINT %a0(#2)\n"
                  "  PRINT %1\n  PRINT $1\n  PRINT !2\n"
                  "  END\n",
                  o.workdir, "NEXT.EXE");
    RunResult r = run_dkqrun_listing(".vars int=3 long=3 single=3 string=3\n"
                                     "  DIM %a0, {: #5}\n"
                                     "  LET #42, %a0(#2)\n"
                                     "  LET #7, %0\n  LET #&123456, &0\n  LET #!2.5, !1\n  LET \"kept\", $0\n"
                                     "  LET #9, %1\n  LET \"dropped\", $1\n  LET #!8, !2\n"
                                     "  CHAIN \"NEXT.EXE\"\n"
                                     "  PRINT \"not reached\"\n",
                                     o);
    EXPECT_EQ(r.exit_code, 0) << r.stdout_text;
    // In the order NEXT.EXE prints them: five values kept, then three that were reset. Numbers
    // have a leading blank where the sign would stand, strings do not.
    std::vector<std::string> want = {" 7", " 123456", " 2.5", "kept", " 42", " 0", "", " 0"};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(screen_line(r.screen, static_cast<int>(i) + 1), want[i]) << i;
}

TEST(CommandText, SecondArgumentBecomesCommandWithLineFeedsAsBlanks) {
    RunOptions o;
    // The leading blanks are dropped and the line feed becomes one blank, so the program sees "one
    // two".
    o.command_text = "  one\ntwo";
    RunResult r = run_dkqrun_listing("  PRINT COMMAND$()\n  END\n", o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(first_line(r.screen), "one two");
    // The brackets make an empty COMMAND$ visible; printed bare, it would look the same as an
    // empty screen row.
    RunResult none = run_dkqrun_listing("  PRINT {(+ f 0 \"[\" COMMAND$()) (+ f 1 t$0 \"]\") : t$1}\n  END\n");
    EXPECT_EQ(first_line(none.screen), "[]");
}

TEST(CommandLine, HelpVersionAndBadOptions) {
    EXPECT_EQ(run_dkqrun({"--help"}).exit_code, 0);
    RunResult v = run_dkqrun({"--version"});
    EXPECT_EQ(v.exit_code, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the version itself open.
    EXPECT_EQ(v.stdout_text.rfind("dkqrun ", 0), 0u);
    RunResult bad = run_dkqrun({"--frobnicate", "X.EXE"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.stderr_text.find("unknown option --frobnicate"), std::string::npos);
}

TEST(TimeLimit, EndsAProgramThatNeverStopsWith124) {
    RunOptions o;
    o.extra_args = {"--time-limit", "0.3"};
    RunResult r = run_dkqrun_listing("again:\n  GOTO again\n", o);
    EXPECT_EQ(r.exit_code, 124);
    EXPECT_NE(r.stderr_text.find("time limit"), std::string::npos);
}

// 1e300 is finite and so accepted, although it is far longer than a run could last. The accepted
// cases use a program that ends by itself, so they give 0 and its output; the refused ones must
// name the option on stderr.
TEST(TimeLimit, TakesPositiveFiniteSecondsAndAVeryLongLimitIsNoLimit) {
    struct Case {
        char const* seconds;
        int exit_code;
    };
    for (Case const& c : {Case{"inf", 2}, Case{"nan", 2}, Case{"-1", 2}, Case{"0", 2}, Case{"2x", 2},
                          Case{"1e300", 0}, Case{"0.5", 0}}) {
        RunOptions o;
        o.extra_args = {"--time-limit", c.seconds};
        RunResult r = run_dkqrun_listing("  PRINT \"ran\"\n  END\n", o);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.seconds;
        if (c.exit_code == 2) EXPECT_NE(r.stderr_text.find("--time-limit needs"), std::string::npos) << c.seconds;
        else EXPECT_EQ(first_line(r.screen), "ran") << c.seconds;
    }
}

// The program loops for ever, so the signal is what ends it. The pause gives the process time to
// start up and reach the loop before the signal arrives.
int run_and_signal(int sig, std::string const& dir) {
    std::string program = write_program("again:\n  GOTO again\n", dir);
    pid_t const pid = start_dkqrun({"--headless", program}, dir);
    // This return must come before kill: a pid of -1 there means every process the user may
    // signal, the test runner included.
    if (pid < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, sig);
    return wait_exit(pid);
}

// The expected codes follow the shell's convention of 128 plus the signal number: SIGINT is 2,
// SIGTERM is 15.
TEST(Signals, CtrlBreakAndTermEndTheRunThroughCleanup) {
    EXPECT_EQ(run_and_signal(SIGINT, make_temp_dir()), 130);
    EXPECT_EQ(run_and_signal(SIGTERM, make_temp_dir()), 143);
}

TEST(Demo, TheBundledDemoRunsToItsEnd) {
    // The path is joined from adjacent string literals, so KQ_BINARY_DIR has to be defined as a
    // quoted literal, and the demo must be built before this test runs.
    RunResult r = run_dkqrun({"--headless", KQ_BINARY_DIR "/examples/DEMO.EXE"});
    EXPECT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
}

}  // namespace
