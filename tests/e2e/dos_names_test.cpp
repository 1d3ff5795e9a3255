// What a DOS drive lets a program name: --confine keeps symbolic links from leading out of
// a drive, names DOS would refuse are not created on the host, and a --drive that is no
// directory is a command-line error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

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

// CON is the screen and AUX the first serial port, never files of those names.
TEST(DosNames, ConIsTheScreenAndAuxIsNoFile) {
    struct Case {
        char const* name;
        int exit_code;
        char const* out;  // what standard output begins with
    };
    for (Case const& c : {Case{"CON", 0, "TO THE DEVICE\nEND\n"}, Case{"con.txt", 0, "TO THE DEVICE\nEND\n"},
                          Case{"AUX", 999 & 0xFF, " runtime error 999"}}) {
        SCOPED_TRACE(c.name);
        std::string dir = make_temp_dir();
        write_program(std::string(".vars int=9\n  OPEN \"") + c.name +
                          "\", #1, #0, 3, 0, 0\n  SETFILE #1\n  FPRINT \"TO THE DEVICE\"\n  CLOSE #1\n  PRINT \"END\"\n  END\n",
                      dir);
        RunOptions o;
        o.workdir = dir;
        RunResult r = run_dkqrun({"--stdio", "PROG.EXE"}, o);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.stdout_text.rfind(c.out, 0), 0u) << r.stdout_text;
        for (auto const& e : std::filesystem::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            EXPECT_TRUE(n == "PROG.EXE" || n[0] == '.') << n;
        }
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
