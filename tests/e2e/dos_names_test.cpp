// What a DOS drive lets a program name: --confine keeps symbolic links from leading out of
// a drive, names DOS would refuse are not created on the host, and a --drive that is no
// directory is a command-line error.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

// The run made no file beside the program (and the files the test itself keeps there).
void expect_only_the_program(std::string const& dir, std::set<std::string> const& also = {}) {
    for (auto const& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "PROG.EXE" || n == "OUT.TXT" || n[0] == '.' || also.count(n) != 0) << n;
    }
}

// Reads from fd until `marker` has come (true) or 20 seconds have passed.
bool read_from(int fd, std::string const& marker, std::string& got) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find(marker) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// Opens a file through a link to a directory outside the drive (for input) and a dangling
// link that points outside (for output), printing the error variable after each.
std::string const through_links = ".vars int=9 long=9 single=9 string=9\n"
                                  "  ERRORMODE #5\n"
                                  "  OPEN \"LINKOUT\\\\SECRET.TXT\", #1, #0, 2, 0, 0\n  PRINTSEMI \"READ\"\n  PRINT !0\n"
                                  "  OPEN \"DANGLING\", #2, #0, 3, 0, 0\n  PRINTSEMI \"WRITE\"\n  PRINT !0\n"
                                  "  CLOSE #0\n  END\n";

TEST(DosNames, ConfineRefusesLinksOutOfTheDriveAndPlainRunsFollowThem) {
    struct Case {
        bool confine;
        char const* expected;
        bool outside_created;
    };
    for (Case const& c : {Case{false, "READ 0 \nWRITE 0 \n", true}, Case{true, "READ 1000 \nWRITE 1009 \n", false}}) {
        SCOPED_TRACE(c.confine ? "--confine" : "default");
        std::string drive = make_temp_dir(), outside = make_temp_dir();
        std::ofstream(outside + "/SECRET.TXT") << "host secret\r\n";
        std::filesystem::create_directory_symlink(outside, drive + "/LINKOUT");
        std::filesystem::create_symlink(outside + "/NEW.TXT", drive + "/DANGLING");
        write_program(through_links, drive);
        RunOptions o;
        o.workdir = drive;
        std::vector<std::string> args{"--stdio"};
        if (c.confine) args.push_back("--confine");
        args.push_back("PROG.EXE");
        RunResult r = run_dkqrun(args, o);
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_EQ(r.stdout_text, c.expected);
        EXPECT_EQ(std::filesystem::exists(outside + "/NEW.TXT"), c.outside_created);
        std::filesystem::remove_all(drive);
        std::filesystem::remove_all(outside);
    }
}

TEST(DosNames, ConfineStillFollowsLinksThatStayInsideTheDrive) {
    std::string drive = make_temp_dir();
    std::filesystem::create_directory(drive + "/DATA");
    std::ofstream(drive + "/DATA/SECRET.TXT") << "inside\r\n";
    std::filesystem::create_directory_symlink(drive + "/DATA", drive + "/LINKOUT");
    std::filesystem::create_symlink("DATA/NEW.TXT", drive + "/DANGLING");
    write_program(through_links, drive);
    RunOptions o;
    o.workdir = drive;
    RunResult r = run_dkqrun({"--stdio", "--confine", "PROG.EXE"}, o);
    EXPECT_EQ(r.stdout_text, "READ 0 \nWRITE 1009 \n");  // a dangling link is refused even inside
    std::filesystem::remove_all(drive);
}

TEST(DosNames, NamesDosWouldRefuseAreNotCreated) {
    std::string dir = make_temp_dir();
    std::string listing = ".vars int=9 long=9 single=9 string=9\n  ERRORMODE #5\n";
    for (char const* name : {"A*B.TXT", "A?B.TXT", "BAD\\x01.TXT", "LINE\\nFEED", "A|B", "A<B", "A\\\"B"})
        listing += std::string("  OPEN \"") + name + "\", #1, #0, 3, 0, 0\n  PRINT !0\n  CLOSE #1\n";
    listing += "  OPEN \"GOOD.TXT\", #1, #0, 3, 0, 0\n  PRINT !0\n  CLOSE #1\n  END\n";
    write_program(listing, dir);
    RunOptions o;
    o.workdir = dir;
    RunResult r = run_dkqrun({"--stdio", "PROG.EXE"}, o);
    std::string expected;
    for (int i = 0; i < 7; ++i) expected += " 1009 \n";
    EXPECT_EQ(r.stdout_text, expected + " 1009 \n");  // the error variable keeps the last error
    std::size_t files = 0;
    for (auto const& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n == "PROG.EXE" || n[0] == '.') continue;
        ++files;
        EXPECT_EQ(n, "GOOD.TXT");
    }
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}

TEST(DosNames, ADriveThatIsNoDirectoryIsACommandLineError) {
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/PLAIN") << "x";
    for (std::string const& target : {std::string("/nonexistent/kq"), dir + "/PLAIN"}) {
        SCOPED_TRACE(target);
        RunResult r = run_dkqrun({"--headless", "--drive", "D=" + target, "X.EXE"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.stderr_text.find("--drive D=" + target), std::string::npos) << r.stderr_text;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// CON is the screen for output, never a file of that name.
TEST(DosNames, ConOutputIsTheScreen) {
    for (char const* name : {"CON", "con.txt"}) {
        SCOPED_TRACE(name);
        std::string dir = make_temp_dir();
        write_program(std::string(".vars int=9\n  OPEN \"") + name +
                          "\", #1, #0, 3, 0, 0\n  SETFILE #1\n  FPRINT \"TO THE DEVICE\"\n  CLOSE #1\n  PRINT \"END\"\n  END\n",
                      dir);
        RunOptions o;
        o.workdir = dir;
        RunResult r = run_dkqrun({"--stdio", "PROG.EXE"}, o);
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_EQ(r.stdout_text, "TO THE DEVICE\nEND\n");
        expect_only_the_program(dir);
        std::filesystem::remove_all(dir);
    }
}

// Every mode of OPEN on every printer name prints: the bytes a statement writes reach the
// printer file, nothing reaches a file named after the device, and the printer echo that
// follows is behind them.
TEST(DosNames, EveryModeOfEveryPrinterNamePrints) {
    struct Mode {
        char const* what;
        int mode, length;
        char const* writes;
        char const* printed;
    };
    Mode const modes[] = {
        {"output", 3, 0, "  SETFILE #1\n  FPRINT \"SEQ\"\n", "SEQ\r\n\x1a"},
        {"append", 5, 0, "  SETFILE #1\n  FPRINT \"MORE\"\n", "MORE\r\n\x1a"},
        {"binary", 4, 0, "  PUTREC #1, #1, \"BIN\"\n  PUTREC #1, #100, \"ARY\"\n", "BINARY"},
        {"random", 1, 4,
         "  SETFILE #1\n  FIELD #4, $1\n  LETFIELD \"REC1\", $1\n  PUT #1, #1\n  LETFIELD \"two\", $1\n  PUT #1, #3\n",
         "REC1two "},
    };
    for (char const* name : {"PRN", "LPT1", "lpt2.txt", "C:\\\\NODIR\\\\LPT3:"}) {
        for (Mode const& m : modes) {
            SCOPED_TRACE(std::string(name) + " " + m.what);
            std::string dir = make_temp_dir();
            write_program(".vars int=9 long=9 single=9 string=9\n  OPEN \"" + std::string(name) + "\", #1, #" +
                              std::to_string(m.length) + ", " + std::to_string(m.mode) + ", 0, 0\n" + m.writes +
                              "  CLOSE #1\n  LPRINTON\n  PRINT \"+\"\n  LPRINTOFF\n  END\n",
                          dir);
            RunOptions o;
            o.workdir = dir;
            RunResult r = run_dkqrun({"--headless", "--printer", dir + "/.paper", "PROG.EXE"}, o);
            EXPECT_EQ(r.exit_code, 0) << r.stdout_text << r.stderr_text;
            EXPECT_EQ(slurp(dir + "/.paper"), std::string(m.printed) + "+\r\n");
            expect_only_the_program(dir);
            std::filesystem::remove_all(dir);
        }
    }
}

// CON for input reads lines typed on the keyboard as DOS hands them over: edited and echoed
// by the run-time, commas and quotes kept for LINE INPUT #, fields split by INPUT #, and a
// line is read only when a statement asks for it (the output between two reads comes
// between the two echoed lines). A typed Ctrl-Z is the end of the file.
TEST(DosNames, ConInputReadsTheKeyboard) {
    std::string dir = make_temp_dir();
    write_program(".vars int=9 long=9 single=9 string=9\n"
                  "  OPEN \"CON\", #1, #0, 2, 0, 0\n"
                  "  LET EOF(#1), %3\n"
                  "  SETFILE #1\n  LINEINPUT $1\n"
                  "  PRINT \"between\"\n"
                  "  SETFILE #1\n  FINPUT %1\n  SETFILE #1\n  FINPUT $2\n"
                  "  SETFILE #1\n  LINEINPUT $3\n  LET EOF(#1), %4\n"
                  "  CLOSE #1\n"
                  "  OPEN \"OUT.TXT\", #2, #0, 3, 0, 0\n"
                  "  SETFILE #2\n  WRITESEMI $1\n  SETFILE #2\n  WRITESEMI %1\n  SETFILE #2\n  WRITESEMI $2\n"
                  "  SETFILE #2\n  WRITESEMI $3\n  SETFILE #2\n  WRITESEMI %3\n  SETFILE #2\n  WRITE %4\n"
                  "  CLOSE #2\n  END\n",
                  dir);
    // The last line, a Ctrl-Z, comes from standard input once the --keys are used up.
    std::ofstream(dir + "/.in", std::ios::binary) << "\x1a\r";
    auto run = [&](std::string const& keys, std::string const& input) {
        std::string cmd = "cd " + dir + " && " + KQ_DKQRUN + " --stdio --screen-dump .screen --keys '" + keys +
                          "' PROG.EXE < " + input + " > .out 2> .err";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("say, \"hi\"x{Backspace}!{Enter}12,ab{Enter}", ".in"), 0) << slurp(dir + "/.err");
    EXPECT_EQ(slurp(dir + "/OUT.TXT"), "\"say, \"hi\"!\",12,\"ab\",\"\",0,-1\r\n\x1a");
    std::string screen = slurp(dir + "/.screen");
    EXPECT_EQ(screen.rfind("say, \"hi\"!\nbetween\n12,ab\n", 0), 0u) << screen;
    // With no more keys to come, a read of CON ends the run as a keyboard read does.
    EXPECT_EQ(run("only one line{Enter}", "/dev/null"), 130);
    EXPECT_NE(slurp(dir + "/.err").find("no more keys can come"), std::string::npos) << slurp(dir + "/.err");
    std::filesystem::remove_all(dir);
}

// AUX is the first serial port: what the program writes to AUX reaches the device given
// as --com1 and what the device sends arrives, exactly as through "COM1:".
TEST(DosNames, AuxIsTheFirstSerialPort) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    std::string dir = make_temp_dir();
    write_program(".vars int=9 long=9 single=9 string=9\n"
                  "  OPEN \"C:\\\\ANY\\\\aux.dat\", #1, #256, 2, 0, 0\n"
                  "  SETFILE #1\n  FPRINT \"READY\"\n"
                  "wait:\n  LET LOC(#1), %1\n  IF {(< i 0 %1 #3) : t%0}, got\n  GOTO wait\n"
                  "got:\n  LET INPUT$116(#3, #1), $1\n"
                  "  SETFILE #1\n  FPRINTSEMI \"GOT:\"\n  SETFILE #1\n  FPRINT $1\n  CLOSE #1\n  END\n",
                  dir);
    pid_t pid = start_dkqrun({"--headless", "--time-limit", "30", "--com1", name, "PROG.EXE"}, dir, dir + "/out",
                             dir + "/err");
    std::string got;
    EXPECT_TRUE(read_from(master, "READY\n", got)) << got << slurp(dir + "/err");
    ASSERT_EQ(write(master, "abc", 3), 3);
    EXPECT_TRUE(read_from(master, "GOT:abc\n", got)) << got << slurp(dir + "/err");
    EXPECT_EQ(got, "READY\nGOT:abc\n");
    EXPECT_EQ(wait_exit(pid), 0) << slurp(dir + "/err");
    expect_only_the_program(dir, {"out", "err"});
    close(master);
    close(slave);
    std::filesystem::remove_all(dir);
}

}  // namespace
