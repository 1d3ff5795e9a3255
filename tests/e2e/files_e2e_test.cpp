// Files through the real dkqrun binary in a temporary directory, compared byte for byte,
// including runs that end by an error, Ctrl-Break, SIGTERM and the time limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_support.h"

namespace {

// Quotes text as a listing string. A backslash or a double quote gets a backslash in front, so
// E:\X becomes "E:\\X"; other characters pass through unchanged, so a line feed in the text would
// go into the listing raw.
std::string lit(std::string const& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The parameters stand in another order than the operands: OPEN takes the length before the mode,
// and the mode has no # sign. open_stmt("X", 1, 3) gives OPEN "X", #1, #0, 3, 0, 0. The tests here
// use mode 2 for input, 3 for output and 5 for append.
std::string open_stmt(std::string const& name, int number, int mode, int length = 0) {
    return "  OPEN " + lit(name) + ", #" + std::to_string(number) + ", #" + std::to_string(length) + ", " +
           std::to_string(mode) + ", 0, 0\n";
}

// Adds the line feed before END itself, so a body may stop without one, as the GOTO at the end of
// writer_that_never_ends does.
std::string program(std::string const& body) { return ".vars int=9 long=9 single=9 string=9\n" + body + "\n  END\n"; }

// Writes `count` numbered lines to LINES.TXT and announces it by closing READY.TXT; then
// loops for ever without closing LINES.TXT.
std::string writer_that_never_ends(int count) {
    // READY.TXT is opened only after the loop, so once it is complete every FPRINT to LINES.TXT
    // has run. LINES.TXT is still open then, and its closing Ctrl-Z can come only from the way the
    // run is ended.
    return program(open_stmt("LINES.TXT", 1, 3) + "  FOR #1, #" + std::to_string(count) + ", #1, %1, written\n" +
                   "  SETFILE #1\n  FPRINTSEMI \"LINE\"\n  SETFILE #1\n  FPRINT %1\n  NEXT\nwritten:\n" +
                   open_stmt("READY.TXT", 2, 3) + "  CLOSE #2\nforever:\n  GOTO forever");
}

std::string expected_lines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "LINE " + std::to_string(i) + " \r\n";
    return s + "\x1a";
}

// A run still in progress. Whoever spawns one has to end it if need be and collect it with
// wait_exit.
struct Spawned {
    pid_t pid = -1;
    std::string dir;
};

Spawned spawn_dkqrun(std::string const& listing, std::vector<std::string> const& extra = {}) {
    Spawned s;
    s.dir = make_temp_dir();
    write_program(listing, s.dir);
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("PROG.EXE");
    s.pid = start_dkqrun(args, s.dir);
    return s;
}

// Polls every 10 ms until the file holds exactly one Ctrl-Z, which is what an output file closed
// without any printing contains. A file that is opened but still empty does not count. A timeout
// returns false instead of failing the test, so that the caller can first kill the child.
bool wait_for_file(std::string const& path, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (slurp(path) == "\x1a") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FilesEndToEnd, PrintWriteAndAppendAreByteExact) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.workdir = dir;
    RunResult r = run_dkqrun_listing(
        program(open_stmt("OUT.TXT", 1, 3) + "  SETFILE #1\n  FPRINTCOMMA \"A\"\n  SETFILE #1\n  FPRINT \"B\"\n"
                "  SETFILE #1\n  FPRINT #5\n  SETFILE #1\n  WRITE #5\n  SETFILE #1\n  WRITE \"say \\\"hi\\\"\"\n"
                "  CLOSE #1\n" + open_stmt("OUT.TXT", 1, 5) + "  SETFILE #1\n  FPRINT \"more\"\n  CLOSE #1"),
        o);
    ASSERT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    // The comma pads "A" to the 14-column zone, hence 13 blanks. PRINT puts blanks around 5 while
    // WRITE does not, and WRITE leaves inner quotes as they are. Append replaces the first Ctrl-Z,
    // so only one remains, at the very end.
    EXPECT_EQ(slurp(dir + "/OUT.TXT"), "A" + std::string(13, ' ') + "B\r\n 5 \r\n5\r\n\"say \"hi\"\"\r\nmore\r\n\x1a");
}

TEST(FilesEndToEnd, ReadsBackWhatItWrote) {
    std::string dir = make_temp_dir();
    // The empty second line must come back as an empty string, and the blank after 12 ends that
    // number, so two FINPUTs take 12 and 34 from one line. The program opens the file in lower
    // case.
    std::ofstream(dir + "/IN.TXT", std::ios::binary) << "first line\r\n\r\n12 34,\"q,r\"\r\n\x1a";
    RunOptions o;
    o.workdir = dir;
    RunResult r = run_dkqrun_listing(
        program(open_stmt("in.txt", 1, 2) + "  SETFILE #1\n  LINEINPUT $1\n  SETFILE #1\n  LINEINPUT $2\n"
                "  SETFILE #1\n  FINPUT %1\n  SETFILE #1\n  FINPUT %2\n  SETFILE #1\n  FINPUT $3\n"
                "  SETFILE #1\n  FINPUT $4\n  LET EOF(#1), %3\n" + open_stmt("OUT.TXT", 2, 3) +
                "  SETFILE #2\n  WRITESEMI $1\n  SETFILE #2\n  WRITESEMI $2\n  SETFILE #2\n  WRITESEMI %1\n"
                "  SETFILE #2\n  WRITESEMI %2\n  SETFILE #2\n  WRITESEMI $3\n  SETFILE #2\n  WRITESEMI $4\n"
                "  SETFILE #2\n  WRITE %3"),
        o);
    ASSERT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    // The end of the run closed OUT.TXT (and wrote its Ctrl-Z).
    EXPECT_EQ(slurp(dir + "/OUT.TXT"), "\"first line\",\"\",12,34,\"q\",\"r\",-1\r\n\x1a");
}

TEST(FilesEndToEnd, DriveOptionMapsADirectory) {
    std::string dir = make_temp_dir();
    std::string data = make_temp_dir();
    // Mixed case on purpose: the listing calls this directory SUB and sub, and both must find it.
    std::filesystem::create_directory(data + "/Sub");
    RunOptions o;
    o.workdir = dir;
    o.extra_args = {"--drive", "E=" + data};
    // DIR43 and DIR44 make E:\SUB current, as CURDIR$ confirms, so RESULT.TXT needs its C: prefix
    // to land in the working directory.
    RunResult r = run_dkqrun_listing(
        program(open_stmt("e:\\SUB\\X.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"on E\"\n  CLOSE #1\n"
                "  LET DIR$112(\"E:\\\\*.*\", #5), $1\n  DIR43 \"E\"\n  DIR44 \"sub\"\n  LET CURDIR$(), $2\n"
                + open_stmt("C:RESULT.TXT", 2, 3) + "  SETFILE #2\n  WRITESEMI $1\n  SETFILE #2\n  WRITE $2"),
        o);
    ASSERT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_EQ(slurp(data + "/Sub/X.TXT"), "on E\r\n\x1a");
    EXPECT_EQ(slurp(dir + "/RESULT.TXT"), "\"SUB\",\"E:\\SUB\"\r\n\x1a");
}

TEST(FilesEndToEnd, AnUntrappedErrorStillClosesEveryFile) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.workdir = dir;
    RunResult r = run_dkqrun_listing(
        program(open_stmt("KEEP.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"before\"\n"
                "  FILE248 \"NOFILE.TXT\"\n  SETFILE #1\n  FPRINT \"never\""),
        o);
    // An exit status keeps only the low eight bits of the error number: 1016 & 0xFF is 248.
    EXPECT_EQ(r.exit_code, 1016 & 0xFF);
    EXPECT_NE(r.stdout_text.find(" runtime error 1016 at "), std::string::npos) << r.stdout_text;
    EXPECT_EQ(slurp(dir + "/KEEP.TXT"), "before\r\n\x1a");
}

TEST(FilesEndToEnd, LineInputWithoutAFileReadsTheKeyboard) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.workdir = dir;
    o.keys = "typed line{Enter}";
    // No SETFILE stands before LINEINPUT, so it takes its line from the keys. The line goes out
    // through a file as well, which checks the value apart from its echo on the screen.
    RunResult r = run_dkqrun_listing(
        program("  LINEINPUT $1\n" + open_stmt("KEYS.TXT", 1, 3) + "  SETFILE #1\n  FPRINT $1\n  CLOSE #1"), o);
    ASSERT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_EQ(slurp(dir + "/KEYS.TXT"), "typed line\r\n\x1a");
    EXPECT_NE(r.screen.find("typed line"), std::string::npos) << r.screen;
}

TEST(FilesEndToEnd, DeviceNamesReachThePrinterAndNowhere) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.workdir = dir;
    o.extra_args = {"--printer", dir + "/printed.out"};
    // The device is recognised in lower case with a colon, and behind a directory and with an
    // extension. Input from NUL is at its end at once, so EOF gives -1.
    RunResult r = run_dkqrun_listing(
        program(open_stmt("lpt1:", 1, 3) + "  SETFILE #1\n  FPRINT \"to paper\"\n  CLOSE #1\n" +
                open_stmt("C:\\ANY\\NUL.TXT", 2, 3) + "  SETFILE #2\n  FPRINT \"gone\"\n  CLOSE #2\n" +
                open_stmt("NUL", 3, 2) + "  LET EOF(#3), %1\n" + open_stmt("R.TXT", 4, 3) +
                "  SETFILE #4\n  WRITE %1\n  CLOSE #4"),
        o);
    ASSERT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
    EXPECT_EQ(slurp(dir + "/printed.out"), "to paper\r\n\x1a");
    EXPECT_EQ(slurp(dir + "/R.TXT"), "-1\r\n\x1a");
    EXPECT_FALSE(std::filesystem::exists(dir + "/NUL")) << "no file is made for a device";
    EXPECT_FALSE(std::filesystem::exists(dir + "/lpt1:"));
}

// For a signal the expected code is 128 plus its number: 143 for SIGTERM (15), 130 for SIGINT (2).
struct StopCase {
    char const* what;
    int signal;  // 0: the time limit ends the run
    int exit_code;
};

TEST(FilesEndToEnd, ARunStoppedFromOutsideKeepsEveryWrittenLine) {
    for (StopCase c : {StopCase{"SIGTERM", SIGTERM, 143}, StopCase{"Ctrl-Break", SIGINT, 130},
                       StopCase{"time limit", 0, 124}}) {
        std::vector<std::string> extra;
        if (c.signal == 0) extra = {"--time-limit", "1"};
        Spawned s = spawn_dkqrun(writer_that_never_ends(300), extra);
        ASSERT_GT(s.pid, 0);
        bool ready = wait_for_file(s.dir + "/READY.TXT", 20);
        if (c.signal != 0 && ready) kill(s.pid, c.signal);
        // The program loops for ever, so without this kill wait_exit could wait on a run that
        // never got ready. The ASSERT on ready comes after wait_exit for the same reason: the
        // child is collected first.
        if (!ready) kill(s.pid, SIGKILL);
        int code = wait_exit(s.pid);
        ASSERT_TRUE(ready) << c.what;
        EXPECT_EQ(code, c.exit_code) << c.what;
        EXPECT_EQ(slurp(s.dir + "/LINES.TXT"), expected_lines(300)) << c.what;
    }
}

TEST(FilesEndToEnd, SigtermDuringShellEndsTheCommandToo) {
    Spawned s = spawn_dkqrun(program(open_stmt("READY.TXT", 1, 3) + "  CLOSE #1\n  SHELL \"sleep 20; touch AFTER\""));
    ASSERT_GT(s.pid, 0);
    bool ready = wait_for_file(s.dir + "/READY.TXT", 20);
    // READY.TXT is closed just before SHELL, so this pause lets the command start; a signal sent
    // at once could arrive before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(s.pid, ready ? SIGTERM : SIGKILL);
    auto start = std::chrono::steady_clock::now();
    int code = wait_exit(s.pid);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ready);
    EXPECT_EQ(code, 143);
    // Far below the 20 seconds of the sleep, so the run cannot have waited for the command to
    // finish.
    EXPECT_LT(seconds, 5);
    // If only the sleep were ended, the shell would go straight on to touch; the pause gives AFTER
    // time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(s.dir + "/AFTER")) << "the command outlived the run";
}

TEST(FilesEndToEnd, TheRunEndsOnlyAfterTheLastNote) {
    for (bool no_sound : {true, false}) {
        std::string dir = make_temp_dir();
        RunOptions o;
        o.workdir = dir;
        if (no_sound) o.extra_args = {"--no-sound"};
        auto start = std::chrono::steady_clock::now();
        RunResult r = run_dkqrun_listing(program("  SOUND #440, #4\n  SOUND #660, #4"), o);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        // SOUND lengths count timer ticks of 65536 / 1193180 s, about 0.055 s. Two notes of 4
        // ticks last about 0.44 s, and 5 percent is allowed off that. Only a lower bound is
        // checked, as starting the program adds time, and it holds with --no-sound too.
        EXPECT_GE(seconds, 8 * 65536.0 / 1193180.0 * 0.95) << (no_sound ? "--no-sound" : "with a device if any");
    }
}

}  // namespace
