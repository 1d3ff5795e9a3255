// Every way a run can be stopped from outside ends it at once and through cleanup: the time
// limit and the stop signals in the middle of a loop that never ends and of a long wait, a
// standard output that goes away or stops being read, and standard descriptors that were
// closed before the start. Each run writes a line to a file first; cleanup must close it
// with its Ctrl-Z.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_support.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int to_null = -1;

// How long a stop may take to end the run, measured from the signal (or the time limit).
constexpr double stop_latency = 0.5;

std::string const first_line_only = "FIRST\r\n\x1a";

// Writes FIRST to OUT.TXT, announces itself by closing READY.TXT, then stalls.
std::string stalling_program(std::string const& stall) {
    return ".vars int=9 long=9 single=9 string=9\n"
           "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n  SETFILE #1\n  FPRINT \"FIRST\"\n"
           "  OPEN \"READY.TXT\", #2, #0, 3, 0, 0\n  CLOSE #2\n" +
           stall + "  END\n";
}

// What stands at the other end of the named pipe PIPE that a stall uses: no pipe, nobody,
// or the test, which holds it open and reads and writes nothing after the text it puts in.
enum class PipePeer { none, nobody, silent };

struct Stall {
    char const* name;
    std::string code;
    PipePeer pipe = PipePeer::none;
    std::string pipe_text;
};

std::string const flood_pipe = "  OPEN \"PIPE\", #3, #0, 3, 0, 0\n"
                               "  FOR #1, #66, #1, %1, full\n  SETFILE #3\n  FPRINT SPACE$(#998)\n  NEXT\nfull:\n";

// A FOR whose exit target lies behind it, and a note that makes the next one wait half an
// hour; a pipe that opens, reads or writes only when the other end does something, where a
// stop must not turn into a false end of file or a write error; and the closing writes of
// the end of the run into a pipe that is full (66 000 bytes: a first 65 535 fill it; of a
// binary file's 67 584 a first 65 536).
std::vector<Stall> const stalls = {
    {"backward FOR", "top:\n  FOR #2, #1, #1, %1, top\n", PipePeer::none, ""},
    {"long SOUND", "  SOUND #440, #32767\n  SOUND #440, #1\n", PipePeer::none, ""},
    {"OPEN of a pipe nobody writes into", "  OPEN \"PIPE\", #3, #0, 2, 0, 0\n", PipePeer::nobody, ""},
    {"LINE INPUT # from a pipe that says nothing more",
     "  OPEN \"PIPE\", #3, #0, 2, 0, 0\n  SETFILE #3\n  LINEINPUT $1\n  SETFILE #1\n  FPRINT \"SECOND\"\n",
     PipePeer::silent, "a\r\n"},
    {"PRINT # into a pipe nobody reads", flood_pipe + "  GOTO full\n", PipePeer::silent, ""},
    {"long SOUND with a full pipe to close", flood_pipe + "  SOUND #440, #32767\n  SOUND #440, #1\n",
     PipePeer::silent, ""},
    // A negative position writes where the stream stands: the only way into a pipe.
    {"long SOUND with a full binary pipe to close",
     "  OPEN \"PIPE\", #3, #0, 4, 0, 0\n  FOR #1, #33, #1, %1, full\n  PUTREC #3, #-1, SPACE$(#2048)\n  NEXT\nfull:\n"
     "  SOUND #440, #32767\n  SOUND #440, #1\n",
     PipePeer::silent, ""},
};

// The stall's pipe in the run's directory, and the test's end of it while the run lasts.
class PipeEnd {
public:
    PipeEnd(std::string const& dir, Stall const& stall) {
        if (stall.pipe == PipePeer::none) return;
        std::string const path = dir + "/PIPE";
        if (mkfifo(path.c_str(), 0600) != 0) return;
        if (stall.pipe != PipePeer::silent) return;
        m_fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0 && !stall.pipe_text.empty()) (void)!write(m_fd, stall.pipe_text.data(), stall.pipe_text.size());
    }
    ~PipeEnd() {
        if (m_fd >= 0) close(m_fd);
    }
    PipeEnd(PipeEnd const&) = delete;
    PipeEnd& operator=(PipeEnd const&) = delete;

private:
    int m_fd = -1;
};

// Standard output of a spawned run: /dev/null, closed, or a pipe's end.
constexpr int closed = closed_stdout;

pid_t spawn(std::vector<std::string> const& args, std::string const& dir, int out_fd, std::string const& err_path) {
    if (out_fd == to_null) return start_dkqrun(args, dir, "/dev/null", err_path);
    return start_dkqrun_on(args, dir, out_fd, err_path);
}

bool wait_for_text(std::string const& path, std::string const& text, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (slurp(path) == text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits for the process, at most `seconds`; the exit code (128 + signal), or -1 when it is
// still running (it is then killed).
int wait_exit_within(pid_t pid, double seconds, double& took) {
    auto start = Clock::now();
    auto until = start + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        took = std::chrono::duration<double>(Clock::now() - start).count();
        if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Clock::now() >= until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct SignalCase {
    int signal;
    int exit_code;
};

std::vector<SignalCase> const stop_signals = {
    {SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};

TEST(Stops, EverySignalEndsEveryStallAtOnceThroughCleanup) {
    for (Stall const& stall : stalls) {
        for (SignalCase const& c : stop_signals) {
            SCOPED_TRACE(std::string(stall.name) + ", signal " + std::to_string(c.signal));
            std::string dir = make_temp_dir();
            write_program(stalling_program(stall.code), dir);
            PipeEnd pipe(dir, stall);
            pid_t pid = spawn({"--headless", "--no-sound", "PROG.EXE"}, dir, to_null,
                              dir + "/.stderr");
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(wait_for_text(dir + "/READY.TXT", "\x1a", 5));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well inside the stall
            kill(pid, c.signal);
            double took = 0;
            EXPECT_EQ(wait_exit_within(pid, 5, took), c.exit_code);
            EXPECT_LT(took, stop_latency);
            EXPECT_EQ(slurp(dir + "/OUT.TXT"), first_line_only);
        }
    }
}

TEST(Stops, TheTimeLimitEndsEveryStallOnTime) {
    for (Stall const& stall : stalls) {
        SCOPED_TRACE(stall.name);
        std::string dir = make_temp_dir();
        write_program(stalling_program(stall.code), dir);
        PipeEnd pipe(dir, stall);
        pid_t pid = spawn({"--headless", "--no-sound", "--time-limit", "0.4", "PROG.EXE"}, dir,
                          to_null, dir + "/.stderr");
        ASSERT_GT(pid, 0);
        double took = 0;
        EXPECT_EQ(wait_exit_within(pid, 5, took), 124);
        EXPECT_GT(took, 0.35);
        EXPECT_LT(took, 0.4 + stop_latency);
        EXPECT_EQ(slurp(dir + "/OUT.TXT"), first_line_only);
        EXPECT_NE(slurp(dir + "/.stderr").find("time limit"), std::string::npos);
    }
}

// A file line, 20 000 screen lines, a second file line: the screen text is far more than a
// pipe holds.
std::string const screen_flood = ".vars int=9 long=9 single=9 string=9\n"
                                 "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n  SETFILE #1\n  FPRINT \"FIRST\"\n"
                                 "  FOR #1, #20000, #1, %1, done\n  PRINT \"SCREEN LINE\"\n  NEXT\ndone:\n"
                                 "  SETFILE #1\n  FPRINT \"SECOND\"\n  CLOSE #1\n  END\n";

TEST(Stops, AStandardOutputClosedByItsReaderEndsTheRunThroughCleanup) {
    std::string dir = make_temp_dir();
    write_program(screen_flood, dir);
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    pid_t pid = spawn({"--stdio", "PROG.EXE"}, dir, p[1], dir + "/.stderr");
    close(p[1]);
    char head[10];
    ASSERT_EQ(read(p[0], head, sizeof head), static_cast<ssize_t>(sizeof head));  // like `| head -c 10`
    close(p[0]);
    double took = 0;
    EXPECT_EQ(wait_exit_within(pid, 5, took), 141);
    EXPECT_EQ(slurp(dir + "/OUT.TXT"), first_line_only);
    EXPECT_NE(slurp(dir + "/.stderr").find("standard output was closed"), std::string::npos);
}

TEST(Stops, AStandardOutputNobodyReadsDoesNotHoldUpAStop) {
    struct Case {
        std::vector<std::string> options;
        int signal;  // 0: the time limit ends it
        int exit_code;
    };
    for (Case const& c : {Case{{}, SIGTERM, 143}, Case{{}, SIGINT, 130}, Case{{"--time-limit", "0.5"}, 0, 124}}) {
        SCOPED_TRACE(c.exit_code);
        std::string dir = make_temp_dir();
        write_program(screen_flood, dir);
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--stdio", "PROG.EXE"});
        pid_t pid = spawn(args, dir, p[1], dir + "/.stderr");
        close(p[1]);
        // The pipe fills up and stays full: the run blocks in its output.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        double took = 0;
        if (c.signal != 0) kill(pid, c.signal);
        EXPECT_EQ(wait_exit_within(pid, 5, took), c.exit_code);
        EXPECT_LT(took, stop_latency);
        close(p[0]);
        EXPECT_EQ(slurp(dir + "/OUT.TXT"), first_line_only);
    }
}

TEST(Stops, ClosedStandardDescriptorsDoNotBecomeTheProgramsFiles) {
    std::string dir = make_temp_dir();
    write_program(screen_flood, dir);
    pid_t pid = spawn({"--stdio", "PROG.EXE"}, dir, closed, dir + "/.stderr");
    double took = 0;
    EXPECT_EQ(wait_exit_within(pid, 10, took), 0);
    EXPECT_EQ(slurp(dir + "/OUT.TXT"), "FIRST\r\nSECOND\r\n\x1a");
}

// A stop that arrives after the last statement has been run still ends the run as a stop.
TEST(Stops, AStopDuringTheLastNoteIsHonoured) {
    std::string dir = make_temp_dir();
    write_program(".vars int=9\n  OPEN \"READY.TXT\", #2, #0, 3, 0, 0\n  CLOSE #2\n  SOUND #440, #20\n  END\n", dir);
    pid_t pid = spawn({"--headless", "--no-sound", "PROG.EXE"}, dir, to_null, dir + "/.stderr");
    ASSERT_TRUE(wait_for_text(dir + "/READY.TXT", "\x1a", 5));
    kill(pid, SIGTERM);
    double took = 0;
    EXPECT_EQ(wait_exit_within(pid, 5, took), 143);
    EXPECT_LT(took, stop_latency);
}

}  // namespace

// The terminal goes away (SIGHUP) while the program writes a line to a file and to the screen
// in every round: the file ends with a whole line and its Ctrl-Z, and the terminal is as it
// was before the run (modes restored, the alternate screen left).
TEST(Stops, AHangUpInTheMiddleOfWritingLinesClosesTheFileAndGivesTheTerminalBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temp_dir();
    write_program(".vars int=9 long=9 single=9 string=9\n"
                  "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n  OPEN \"READY.TXT\", #2, #0, 3, 0, 0\n  CLOSE #2\n"
                  "again:\n  LET {(+ i 0 %1 #1) : t%0}, %1\n"
                  "  SETFILE #1\n  FPRINT %1\n  PRINT %1\n  GOTO again\n",
                  dir);
    {
        std::ofstream script(dir + "/run.sh");
        script << "saved=$(stty -g)\n"
               << "LANG=C.UTF-8 TERM=tmux-256color " << KQ_DKQRUN << " PROG.EXE\n"
               << "echo EXIT=$?\n"
               << "[ \"$(stty -g)\" = \"$saved\" ] && echo TTY=restored\n"
               << "sleep 60\n";
    }
    Tmux tmux("cd " + dir + " && sh run.sh");
    ASSERT_TRUE(wait_for_text(dir + "/READY.TXT", "\x1a", 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.display("#{alternate_on}"), "1");  // the run has the terminal
    std::string shell = tmux.display("#{pane_pid}");
    std::string children = slurp("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = static_cast<pid_t>(std::atol(children.c_str()));
    ASSERT_GT(pid, 0) << children;
    kill(pid, SIGHUP);
    std::string pane = tmux.wait_for("TTY=");
    EXPECT_NE(pane.find("EXIT=129\nTTY=restored"), std::string::npos) << pane;
    EXPECT_EQ(tmux.display("#{alternate_on}"), "0");
    std::string text = slurp(dir + "/OUT.TXT");
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 3), "\r\n\x1a");
    // Every line whole: the sign or a blank, the digits, a blank.
    std::size_t lines = 0;
    for (std::size_t at = 0; at + 1 < text.size(); ++lines) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(at, end - at);
        ASSERT_TRUE(line.size() >= 3 && (line[0] == ' ' || line[0] == '-') && line.back() == ' ' &&
                    line.find_first_not_of("0123456789", 1) == line.size() - 1)
            << line;
        at = end + 2;
    }
    EXPECT_GT(lines, 0u);
}
