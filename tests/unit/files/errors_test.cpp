// The error numbers of the file statements, trapped (single variable 0) and untrapped.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "tests/unit/files/files_support.h"

namespace {

// Runs a table of failing file programs twice: untrapped, where the error ends the run and leaves
// its number in the run's result, and after ERRORMODE #5, where the number lands in single
// variable 0 and the next statement runs. A prelude opens file 1 for input before each case, and
// several cases depend on that number being taken or on its mode. The later tests look at what
// failures and closing leave behind: bytes on disk, free file numbers and files kept open across
// CHAIN.
struct ErrorCase {
    char const* what;
    std::string statements;
    int number;
};

// Takes file numbers 1 to 10, so number 1 must be free first. The eleventh-file case closes it for
// that reason; otherwise the first OPEN would raise 1007 and 1008 would not be reached.
std::string ten_opens() {
    std::string s;
    for (int i = 1; i <= 10; ++i) s += open_stmt("F" + std::to_string(i) + ".TXT", i, 3);
    return s;
}

// The third argument of open_stmt is the mode: 1 random, 2 input, 3 output, 4 binary, 5 append. A
// number that is not open gives 1002 in a statement but 1012 in EOF, LOC and INPUT$. In the field
// case 10 + 20 fill the record of 30 exactly, and one more byte makes 31 and raises 1019.
std::vector<ErrorCase> error_cases() {
    return {
        {"input of a missing file", open_stmt("MISSING.TXT", 2, 2), 1000},
        {"input after the end", "  SETFILE #1\n  LINEINPUT $1\n  SETFILE #1\n  LINEINPUT $1", 1001},
        {"print to a file number not open", "  SETFILE #4\n  FPRINT \"x\"", 1002},
        {"write to a file number not open", "  SETFILE #4\n  WRITE \"x\"", 1002},
        {"input from a file number not open", "  SETFILE #4\n  FINPUT $1", 1002},
        {"field on a file number not open", "  SETFILE #4\n  FIELD #1, $1", 1002},
        {"get on a file number not open", "  GET #4, #1", 1002},
        {"file number already open", open_stmt("OTHER.TXT", 1, 3), 1007},
        {"file number 0", open_stmt("ZERO.TXT", 0, 3), 1007},
        {"eleventh file", "  CLOSE #1\n" + ten_opens() + open_stmt("F11.TXT", 11, 3), 1008},
        {"random with read access on a missing file", open_stmt("NONE.DAT", 2, 1, 10, 1), 1009},
        {"output into a missing directory", open_stmt("NODIR\\X.TXT", 2, 3), 1009},
        {"input statement on an output file", open_stmt("O.TXT", 2, 3) + "  SETFILE #2\n  LINEINPUT $1", 1010},
        {"field on a sequential file", "  SETFILE #1\n  FIELD #1, $1", 1010},
        {"get on an input file", "  GET #1, #1", 1010},
        {"print to an input file", "  SETFILE #1\n  FPRINT \"x\"", 1011},
        {"write to an input file", "  SETFILE #1\n  WRITE #1", 1011},
        {"field too long", open_stmt("R.DAT", 2, 1, 30) + "  SETFILE #2\n  FIELD #10, $1\n  FIELDITEM #20, $2\n"
                           "  FIELDITEM #1, $3", 1019},
        {"field on a numeric variable", open_stmt("R.DAT", 2, 1, 30) + "  SETFILE #2\n  FIELD #10, %1", 1018},
        {"get at record 0", open_stmt("R.DAT", 2, 1, 30) + "  GET #2, #0", 1020},
        {"put at record 0", open_stmt("R.DAT", 2, 1, 30) + "  PUT #2, #0", 1020},
        {"eof of a file number not open", "  LET EOF(#7), %1", 1012},
        {"loc of a file number not open", "  LET LOC(#7), %1", 1012},
        {"input$ of a file number not open", "  LET INPUT$116(#3, #7), $1", 1012},
    };
}

// Every case starts with file 1 open for input on a one-line file.
std::string prelude() { return open_stmt("IN.TXT", 1, 2); }

TEST(FileErrors, UntrappedErrorsEndTheRunWithTheirNumber) {
    for (auto const& c : error_cases()) {
        // A new FileRun for each case gives it an empty directory and file table, so no case sees
        // another's open files.
        FileRun r;
        r.write("IN.TXT", "line\r\n\x1a");
        EXPECT_EQ(r.run(prelude() + c.statements), RunEnd::run_error) << c.what;
        EXPECT_EQ(r.p.number, static_cast<unsigned>(c.number)) << c.what;
    }
}

TEST(FileErrors, TrappedErrorsLandInVariableZeroAndTheProgramGoesOn) {
    for (auto const& c : error_cases()) {
        FileRun r;
        r.write("IN.TXT", "line\r\n\x1a");
        // Trapping is switched on before the prelude. LET takes its source first, so 1234 reaches
        // %9 only if the program went on after the error.
        EXPECT_EQ(r.run("  ERRORMODE #5\n" + prelude() + c.statements + "\n  LET #1234, %9"), RunEnd::normal) << c.what;
        EXPECT_EQ(r.error(), c.number) << c.what;
        EXPECT_EQ(r.p.intvar(9), 1234) << c.what << ": the statement after the error runs";
    }
}

TEST(FileErrors, AFailedOpenLeavesTheFirstFileOpenAndUnchanged) {
    FileRun r;
    // FPRINTSEMI leaves the line open, and the refused OPEN must not disturb it: "two" continues
    // the same line, giving "onetwo". The number is checked before the file is created, so B.TXT
    // does not appear.
    ASSERT_EQ(r.run("  ERRORMODE #5\n" + open_stmt("A.TXT", 1, 3) + "  SETFILE #1\n  FPRINTSEMI \"one\"\n" +
                    open_stmt("B.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"two\"\n  CLOSE #1"),
              RunEnd::normal);
    EXPECT_EQ(r.error(), 1007);
    EXPECT_EQ(r.read("A.TXT"), "onetwo\r\n\x1a");
    EXPECT_FALSE(r.exists("B.TXT"));
}

TEST(FileErrors, ReadOnlyFilesAreNotOpenedForWriting) {
    FileRun r;
    r.write("RO.TXT", "keep");
    chmod(r.path("RO.TXT").c_str(), 0444);
    // Each trapped number is copied out and variable 0 set back to 0, so the output and append
    // attempts are judged apart and the final 0 belongs to the input OPEN.
    ASSERT_EQ(r.run("  ERRORMODE #5\n" + open_stmt("RO.TXT", 1, 3) + "  LET !0, !1\n  LET #0, !0\n" +
                    open_stmt("RO.TXT", 2, 5) + "  LET !0, !2\n  LET #0, !0\n" + open_stmt("RO.TXT", 3, 2) +
                    "  SETFILE #3\n  LINEINPUT $1"),
              RunEnd::normal);
    EXPECT_FLOAT_EQ(r.p.singlevar(1), 1009);
    EXPECT_FLOAT_EQ(r.p.singlevar(2), 1009);
    EXPECT_FLOAT_EQ(r.error(), 0);
    EXPECT_EQ(r.p.stringvar(1), "keep");
    EXPECT_EQ(r.read("RO.TXT"), "keep");
}

TEST(FileTable, CloseZeroClosesEverythingAndCloseOfAFreeNumberDoesNothing) {
    FileRun r;
    // With trapping off, an error from CLOSE #9 would end the run. The last OPEN succeeds only if
    // CLOSE #0 released number 1.
    ASSERT_EQ(r.run(open_stmt("A.TXT", 1, 3) + open_stmt("B.TXT", 2, 5) + "  CLOSE #9\n  SETFILE #1\n  FPRINT \"a\"\n"
                    "  SETFILE #2\n  FPRINT \"b\"\n  CLOSE #0\n" + open_stmt("A.TXT", 1, 2)),
              RunEnd::normal);
    EXPECT_EQ(r.read("A.TXT"), "a\r\n\x1a");
    EXPECT_EQ(r.read("B.TXT"), "b\r\n\x1a");
}

TEST(FileTable, TheEndOfARunClosesEveryFile) {
    FileRun r;
    ASSERT_EQ(r.run(open_stmt("A.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"kept\""), RunEnd::normal);
    // The file is read while r still lives, so closing cannot wait for FileRun's destructor. That
    // destructor calls rtclose_all again, which must then find nothing to do.
    rtclose_all(r.p.rt);
    EXPECT_EQ(r.read("A.TXT"), "kept\r\n\x1a");
}

}  // namespace

namespace {

TEST(FileTable, OpenFilesSurviveChain) {
    FileRun r;
    // The second program prints to file 1 without opening it, so a file table lost in the switch
    // would end it with 1002. It must be written before the first program chains to it.
    r.p.write_listing(".vars int=9 long=9 single=9 string=9\n  SETFILE #1\n  FPRINT \"second\"\n  CLOSE #1\n  END\n",
                      "SECOND.EXE");
    ASSERT_EQ(r.run(open_stmt("LOG.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"first\"\n  CHAIN \"second.exe\""),
              RunEnd::normal)
        << r.p.number;
    // The end mark 0x1A stands once, after both lines, because it is written at CLOSE and not at
    // the switch.
    EXPECT_EQ(r.read("LOG.TXT"), "first\r\nsecond\r\n\x1a");
}

}  // namespace
