// DIR$, CHDIR, MKDIR, RMDIR, KILL, the drive change, CURDIR, SHELL and SOUND timing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <vector>

#include "core/files/dos_paths.h"
#include "tests/support/test_support.h"
#include "tests/unit/files/files_support.h"

namespace {

// A directory with upper- and lower-case names, a long name, a read-only file, a hidden
// file and a subdirectory.
void make_listing_tree(FileRun const& r) {
    // The set has one entry for each kind that the attribute argument tells apart. The leading dot
    // is what makes a file hidden, and mode 0444 makes one read-only.
    r.write("D/UPPER.TXT", "u");
    r.write("D/lower.txt", "l");
    r.write("D/A very long name.text", "v");
    r.write("D/RO.DAT", "r");
    chmod(r.path("D/RO.DAT").c_str(), 0444);
    r.write("D/.hidden", "h");
    std::filesystem::create_directory(r.path("D/Sub"));
}

// Runs DIR$ with the pattern and argument, then DIR$ without arguments until it is empty.
std::vector<std::string> dir_listing(FileRun& r, std::string const& pattern, int argument) {
    // The listing is fixed before it runs, so it always makes nine calls, and those after the last
    // name must return an empty string without an error. A directory with more than nine matches
    // would be cut short here.
    std::string body = "  LET DIR$112(" + lit(pattern) + ", #" + std::to_string(argument) + "), $1\n";
    for (int i = 2; i <= 9; ++i) body += "  LET DIR$(), $" + std::to_string(i) + "\n";
    EXPECT_EQ(r.run(body), RunEnd::normal) << r.p.number;
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i) {
        std::string n = r.p.stringvar(i);
        // The first empty string ends the search, so later slots are not looked at.
        if (n.empty()) break;
        names.push_back(n);
    }
    return names;
}

TEST(DirFunction, EachAttributeArgumentListsExactlyItsEntries) {
    struct Case {
        int argument;
        std::vector<std::string> names;
    };
    std::vector<Case> const cases = {
        {0, {"AVERYL~1.TEX", "LOWER.TXT", "UPPER.TXT"}},
        {1, {"RO.DAT"}},
        {2, {"HIDDEN~1"}},
        {3, {}},
        {4, {}},
        {5, {".", "..", "SUB"}},
        {6, {"AVERYL~1.TEX", "LOWER.TXT", "UPPER.TXT"}},
        {9, {"AVERYL~1.TEX", "LOWER.TXT", "UPPER.TXT"}},
    };
    for (auto const& c : cases) {
        FileRun r;
        make_listing_tree(r);
        auto names = dir_listing(r, "D\\*.*", c.argument);
        // Sets leave the order open. The size check after them catches a name that is listed
        // twice, which a set would hide.
        std::set<std::string> got(names.begin(), names.end()), want(c.names.begin(), c.names.end());
        EXPECT_EQ(got, want) << "argument " << c.argument;
        EXPECT_EQ(names.size(), c.names.size()) << "argument " << c.argument;
    }
}

TEST(DirFunction, PatternsAndAliasesReachTheHostFiles) {
    FileRun r;
    make_listing_tree(r);
    // Slashes and lower case are accepted in the pattern. The long name stays out because its
    // alias ends in .TEX, which *.TXT does not match.
    EXPECT_EQ(dir_listing(r, "d/*.TXT", 0), (std::vector<std::string>{"LOWER.TXT", "UPPER.TXT"}));
    FileRun r2;
    make_listing_tree(r2);
    EXPECT_EQ(dir_listing(r2, "C:\\D\\U*.*", 0), (std::vector<std::string>{"UPPER.TXT"}));
    // The alias that DIR$ shows opens the long-named file.
    FileRun r3;
    make_listing_tree(r3);
    // The last argument of open_stmt is 2 for the files read in these tests and 3 for those that
    // are created.
    ASSERT_EQ(r3.run(open_stmt("D\\AVERYL~1.TEX", 1, 2) + "  SETFILE #1\n  LINEINPUT $1\n" + open_stmt("d\\LOWER.txt", 2, 2) +
                     "  SETFILE #2\n  LINEINPUT $2"),
              RunEnd::normal)
        << r3.p.number;
    EXPECT_EQ(r3.p.stringvar(1), "v");
    EXPECT_EQ(r3.p.stringvar(2), "l");
}

TEST(DirFunction, NoMatchAndNoSearchGiveTheEmptyString) {
    FileRun r;
    make_listing_tree(r);
    // The first call has no search to continue, the second finds no match and the third names a
    // directory that is not there. None of them raises an error, since the run ends normally.
    ASSERT_EQ(r.run("  LET DIR$(), $1\n  LET DIR$111(\"D\\\\NONE.*\"), $2\n  LET DIR$111(\"NODIR\\\\*.*\"), $3"),
              RunEnd::normal);
    EXPECT_EQ(r.p.stringvar(1), "");
    EXPECT_EQ(r.p.stringvar(2), "");
    EXPECT_EQ(r.p.stringvar(3), "");
}

TEST(DirectoryStatements, MkdirChdirRmdirRoundTrip) {
    FileRun r;
    // FILE246 makes a directory, DIR44 enters it, FILE247 removes it and FILE248 deletes a file.
    // The order matters, as a directory that is current or not empty cannot be removed: the
    // program first leaves WORK\SUB, then removes SUB and IN.TXT, and WORK last. Going up three
    // levels from a depth of two ends at the root.
    ASSERT_EQ(r.run("  FILE246 \"WORK\"\n  DIR44 \"work\"\n" + open_stmt("IN.TXT", 1, 3) + "  CLOSE #1\n"
                    "  FILE246 \"SUB\"\n  DIR44 \"SUB\"\n  DIR44 \"..\\\\..\\\\..\"\n  FILE247 \"WORK\\\\SUB\"\n"
                    "  FILE248 \"C:\\\\WORK\\\\IN.TXT\"\n  FILE247 \"WORK\""),
              RunEnd::normal)
        << r.p.number;
    EXPECT_FALSE(r.exists("WORK"));
    EXPECT_EQ(dos_curdir(r.p.rt), "C:\\");
}

TEST(DirectoryStatements, CurdirAnswersDosPaths) {
    FileRun r;
    std::filesystem::create_directories(r.path("work/Deeper"));
    ASSERT_EQ(r.run("  DIR44 \"\\\\WORK\\\\deeper\""), RunEnd::normal) << r.p.number;
    // The answer is in upper case whatever the host spelling, here work/Deeper.
    EXPECT_EQ(dos_curdir(r.p.rt), "C:\\WORK\\DEEPER");
    // Relative names are taken from the current directory.
    ASSERT_EQ(r.run(open_stmt("HERE.TXT", 1, 3) + "  CLOSE #1"), RunEnd::normal);
    // The second run starts where the first one ended, so the current directory outlasts a run.
    // The file goes into the existing host directory with its own spelling.
    EXPECT_TRUE(r.exists("work/Deeper/HERE.TXT"));
}

TEST(DirectoryStatements, ErrorNumbers) {
    struct Case {
        char const* what;
        std::string statement;
        int number;
    };
    std::vector<Case> const cases = {
        {"kill of a missing file", "  FILE248 \"NOFILE.TXT\"", 1016},
        {"kill of a directory", "  FILE248 \"DIR\"", 1016},
        {"kill of a read-only file", "  FILE248 \"RO.TXT\"", 1016},
        {"rmdir of a missing directory", "  FILE247 \"NODIR\"", 1014},
        {"rmdir of a directory that is not empty", "  FILE247 \"FULL\"", 1014},
        {"rmdir of the current directory", "  DIR44 \"DIR\"\n  FILE247 \"\\\\DIR\"", 1014},
        {"mkdir of an existing name", "  FILE246 \"dir\"", 1015},
        {"mkdir in a missing directory", "  FILE246 \"NODIR\\\\NEW\"", 1015},
        {"chdir to a missing directory", "  DIR44 \"NODIR\"", 1045},
        {"chdir to a file", "  DIR44 \"RO.TXT\"", 1045},
        {"change to an unmapped drive", "  DIR43 \"Q\"", 1046},
        {"change to no drive", "  DIR43 \"\"", 1046},
    };
    for (auto const& c : cases) {
        FileRun r;
        std::filesystem::create_directories(r.path("DIR"));
        r.write("FULL/X", "x");
        r.write("RO.TXT", "r");
        // On a POSIX host deleting a file needs write permission on its directory, not on the
        // file. Error 1016 for RO.TXT therefore has to come from a check of the file's mode.
        chmod(r.path("RO.TXT").c_str(), 0444);
        // With ERRORMODE #5 a failing statement records its number and the program goes on. The
        // LET after it shows that the next statement was reached.
        EXPECT_EQ(r.run("  ERRORMODE #5\n" + c.statement + "\n  LET #1, %9"), RunEnd::normal) << c.what;
        EXPECT_EQ(r.error(), c.number) << c.what;
        EXPECT_EQ(r.p.intvar(9), 1) << c.what;
    }
}

TEST(DirectoryStatements, DriveLettersMapToTheirOwnDirectories) {
    FileRun r;
    std::string d = r.path("ddrive");
    std::filesystem::create_directories(d + "/Data");
    // Drive D: is a directory inside the root of C:, so r.exists can look at both. The letter may
    // be given in lower case.
    configure_drives(r.p.rt, {{'C', r.p.dir}, {'d', d}});
    // Each drive keeps its own current directory. After the change to D:\DATA, TWO.TXT goes there,
    // while C:THREE.TXT has no leading backslash and lands in the current directory of C:, still
    // its root.
    ASSERT_EQ(r.run(open_stmt("D:\\DATA\\ONE.TXT", 1, 3) + "  CLOSE #1\n  DIR43 \"d:\"\n  DIR44 \"DATA\"\n" +
                    open_stmt("TWO.TXT", 1, 3) + "  CLOSE #1\n" + open_stmt("C:THREE.TXT", 1, 3) + "  CLOSE #1\n" +
                    open_stmt("..\\..\\..\\FOUR.TXT", 1, 3) + "  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_TRUE(r.exists("ddrive/Data/ONE.TXT"));
    EXPECT_TRUE(r.exists("ddrive/Data/TWO.TXT"));
    EXPECT_TRUE(r.exists("THREE.TXT"));
    EXPECT_TRUE(r.exists("ddrive/FOUR.TXT")) << "'..' stops at the root of drive D:";
    EXPECT_EQ(dos_curdir(r.p.rt), "D:\\DATA");
    // The second argument picks a drive by number, counted from 0 for A:, so 2 is C:. Its
    // directory is unchanged although D: is the current drive.
    EXPECT_EQ(dos_curdir(r.p.rt, 2), "C:\\");
}

TEST(Shell, RunsTheCommandInTheCurrentDirectoryAndWaits) {
    FileRun r;
    std::filesystem::create_directories(r.path("sub"));
    // SEEN.TXT is still open when the command reads it, so its buffered text must reach the host
    // first. The sleep delays out.txt: a SHELL that returned early would let the next statement
    // open a file that is not there yet. The command's relative names also show that it starts in
    // the host's sub directory.
    ASSERT_EQ(r.run(open_stmt("SEEN.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"written\"\n  DIR44 \"SUB\"\n"
                    "  SHELL \"sleep 0.1; cat ../SEEN.TXT > out.txt\"\n" +
                    open_stmt("OUT.TXT", 2, 2) + "  SETFILE #2\n  LINEINPUT $1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.stringvar(1), "written") << "the file was flushed before the command ran";
}

TEST(Sound, ASecondNoteWaitsForTheFirstAndTheEndWaitsForTheLast) {
    FileRun r;
    configure_sound(r.p.rt, nullptr, true);
    auto start = std::chrono::steady_clock::now();
    // The first note starts at once, the second waits 3 ticks for it, and the silent SOUND waits 3
    // more. The negative values after it add no time and raise no error.
    ASSERT_EQ(r.run("  SOUND #440, #3\n  SOUND #880, #3\n  SOUND #0, #0\n  SOUND #-5, #-5"), RunEnd::normal);
    double during = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sound_finish(r.p.rt);
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // One tick is about 0.055 s, so six are 0.33 s. The run must take at least 0.313 s and less
    // than 0.63 s.
    double tick = 65536.0 / 1193180.0;
    EXPECT_GE(during, 6 * tick * 0.95) << "the second SOUND and the silent ones waited for the notes before";
    EXPECT_LT(during, 6 * tick + 0.3);
    EXPECT_GE(total, 6 * tick * 0.95);
    EXPECT_EQ(r.p.rt.soundtotal, 0);
}

// A tone device that records what it was asked to play.
class RecordingTone : public ToneDevice {
public:
    // The log belongs to the test and has to outlive the device.
    explicit RecordingTone(std::vector<std::pair<double, double>>* log) : m_log(log) {}
    void play(double hertz, double seconds) override { m_log->emplace_back(hertz, seconds); }
    // Returns at once, so recorded notes cost no playing time.
    void drain(double) override {}

private:
    std::vector<std::pair<double, double>>* m_log;
};

TEST(Sound, TheDeviceHearsEachNoteWithItsLength) {
    std::vector<std::pair<double, double>> log;
    FileRun r;
    // The run-time gets a function that makes the device and then owns the result. The log is
    // declared before r, so it is still there when the run-time is destroyed.
    configure_sound(r.p.rt, [&log] { return std::make_unique<RecordingTone>(&log); }, false);
    ASSERT_EQ(r.run("  SOUND #440, #1\n  SOUND #10, #2"), RunEnd::normal);
    sound_finish(r.p.rt);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_DOUBLE_EQ(log[0].first, 440);
    EXPECT_NEAR(log[0].second, 1 / 18.2065, 1e-3);
    EXPECT_DOUBLE_EQ(log[1].first, 0) << "below the speaker's lowest note: silence of the same length";
    EXPECT_NEAR(log[1].second, 2 / 18.2065, 1e-3);
}

}  // namespace

namespace {

TEST(Sandbox, FilesStayInAPrivateDirectoryThatGoesWithTheRuntime) {
    std::string sandbox;
    // The marker's full path lies outside the sandbox, so a command that really ran would leave a
    // file the test can find.
    std::string marker = make_temp_dir() + "/shell-ran";
    {
        InProcess p;
        // Has to be set before the program runs, because the first OPEN already creates X.TXT in
        // the private directory.
        p.rt.sandboxed = true;
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(p.run_listing(".vars int=9 long=9 single=9 string=9\n" + open_stmt("X.TXT", 1, 3) +
                                "  SETFILE #1\n  FPRINT \"x\"\n  CLOSE #1\n  FILE246 \"SUB\"\n"
                                "  SHELL " + lit("touch " + marker) + "\n  SOUND #440, #30000\n"
                                "  DIR44 \"..\\\\..\\\\..\"\n" + open_stmt("Y.TXT", 1, 3) + "  CLOSE #1\n  END\n"),
                  RunEnd::normal)
            << p.number;
        // The note of 30000 ticks lasts about 1648 s, so a run that waited for it could not finish
        // within 5 s.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        sandbox = p.rt.sandbox.path;
        // With an empty path the checks below would look in the root of the host's file system, so
        // the test stops here.
        ASSERT_FALSE(sandbox.empty());
        EXPECT_TRUE(std::filesystem::exists(sandbox + "/X.TXT"));
        EXPECT_TRUE(std::filesystem::exists(sandbox + "/Y.TXT")) << "'..' cannot leave the sandbox";
        EXPECT_TRUE(std::filesystem::is_directory(sandbox + "/SUB"));
        EXPECT_FALSE(std::filesystem::exists(p.dir + "/X.TXT"));
        EXPECT_FALSE(std::filesystem::exists(marker)) << "SHELL ran a command";
    }
    // The path was copied because p is gone by now. Its destruction at the end of the block is
    // what removes the directory and the files in it.
    EXPECT_FALSE(std::filesystem::exists(sandbox));
}

}  // namespace
