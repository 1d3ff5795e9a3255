// FIELD, GET and PUT on random files, the record-field assignment, binary GET and PUT.
#include <gtest/gtest.h>

#include "tests/unit/files/files_support.h"

namespace {

// Runs small programs on random and binary files and compares both the variables and the bytes on
// disk. In a random file FIELD and FIELDITEM tie string variables to successive parts of a record
// buffer, LETFIELD sets a variable and its part, and PUT and GET move the whole buffer. Record n
// starts at byte (n - 1) * length. In a binary file PUTREC and GETREC move one operand's bytes at
// a position counted from 1, without fields. The file is compared after CLOSE.
TEST(RandomFile, PutOfRecordThreeWritesBytes60To89AndGetReadsThemBack) {
    FileRun r;
    // "zz" replaces the first field after the PUT, so "ab" can come back only if GET refills the
    // variables from disk.
    ASSERT_EQ(r.run(open_stmt("REC.DAT", 1, 1, 30) +
                    "  SETFILE #1\n  FIELD #10, $1\n  FIELDITEM #20, $2\n"
                    "  LETFIELD \"ab\", $1\n  LETFIELD \"twenty characters...\", $2\n"
                    "  PUT #1, #3\n"
                    "  LETFIELD \"zz\", $1\n"
                    "  GET #1, #3\n  LET $1, $3\n  LET $2, $4\n  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    std::string file = r.read("REC.DAT");
    // Record 3 starts at (3 - 1) * 30 = 60 and ends at 90. The assertion stops the test on a
    // shorter file, where substr could throw for a start past the end.
    ASSERT_EQ(file.size(), 90u);
    EXPECT_EQ(file.substr(0, 60), std::string(60, '\0')) << "records 1 and 2 were never written";
    EXPECT_EQ(file.substr(60, 30), "ab        twenty characters...");
    EXPECT_EQ(r.p.stringvar(3), "ab        ");
    EXPECT_EQ(r.p.stringvar(4), "twenty characters...");
}

TEST(RandomFile, FieldAssignmentPadsToTheFieldAndCutsTheBufferOnly) {
    FileRun r;
    // The variable is copied to $2 right after FIELD and to $3 after the long text, since later
    // assignments change it.
    ASSERT_EQ(r.run(open_stmt("REC.DAT", 1, 1, 10) +
                    "  SETFILE #1\n  FIELD #10, $1\n  LET $1, $2\n"
                    "  LETFIELD \"twelve chars\", $1\n  LET $1, $3\n  PUT #1, #1\n"
                    "  LETFIELD \"ab\", $1\n  PUT #1, #2\n  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.stringvar(2), std::string(10, ' ')) << "FIELD fills the variable with blanks";
    EXPECT_EQ(r.p.stringvar(3), "twelve chars") << "the variable keeps the whole text";
    // Record 1 holds the first 10 characters; record 2 the short text padded with blanks.
    EXPECT_EQ(r.read("REC.DAT"), "twelve chaab        ");
    // The variable now holds 12 characters, so a shorter text is padded to 12.
    EXPECT_EQ(r.p.stringvar(1), "ab          ");
}

TEST(RandomFile, ArrayElementFieldsAndSecondFieldStatement) {
    FileRun r;
    // The elements cover bytes 0-3 and 4-7, and $5 covers bytes 0-1. "AB" is first padded to "AB
    // ", then "CD" replaces its first two bytes. PUT245 names no record and here writes record 1,
    // which GET then reads.
    ASSERT_EQ(r.run("  DIM $a0, {: #3}\n" + open_stmt("REC.DAT", 1, 1, 8) +
                    "  SETFILE #1\n  FIELD #4, $a0(#1)\n  FIELDITEM #4, $a0(#2)\n"
                    "  SETFILE #1\n  FIELD #2, $5\n"
                    "  LETFIELD \"WXYZ\", $a0(#2)\n  LETFIELD \"AB\", $a0(#1)\n  LETFIELD \"CD\", $5\n"
                    "  PUT245 #1\n  GET #1, #1\n  LET $a0(#1), $1\n  LET $a0(#2), $2\n  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    // The second FIELD statement starts again at byte 0 and shares it with the first field.
    EXPECT_EQ(r.read("REC.DAT"), "CD  WXYZ");
    // The element was last assigned "AB", so "CD  " shows that GET also refreshes fields set up by
    // the earlier FIELD statement.
    EXPECT_EQ(r.p.stringvar(1), "CD  ");
    EXPECT_EQ(r.p.stringvar(2), "WXYZ");
    EXPECT_EQ(r.p.stringvar(5), "CD");
}

TEST(RandomFile, GetPastTheEndSetsEofAndPutIsRefusedUntilAGoodGet) {
    FileRun r;
    r.write("REC.DAT", std::string(20, 'x'));
    // The file has two records, so record 5 starts at byte 40, past the end. Variable 0 is copied
    // and cleared after the refused PUT, which lets the second PUT be judged alone.
    ASSERT_EQ(r.run("  ERRORMODE #5\n" + open_stmt("REC.DAT", 1, 1, 10) +
                    "  SETFILE #1\n  FIELD #10, $1\n  GET #1, #5\n  LET EOF(#1), %1\n  PUT #1, #1\n  LET !0, !1\n"
                    "  LET #0, !0\n  GET #1, #2\n  LET EOF(#1), %2\n  PUT #1, #3\n  LET !0, !2\n  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.intvar(1), -1);
    EXPECT_FLOAT_EQ(r.p.singlevar(1), 1001);
    EXPECT_EQ(r.p.intvar(2), 0);
    EXPECT_FLOAT_EQ(r.p.singlevar(2), 0);
    // Record 2 is copied to record 3, growing the file from 20 to 30 bytes. A byte other than x in
    // the first ten would show that the refused PUT had written.
    EXPECT_EQ(r.read("REC.DAT"), std::string(30, 'x'));
}

TEST(BinaryFile, GetAndPutMoveTheVariablesBytesAtBytePositions) {
    FileRun r;
    r.write("BIN.DAT", "0123456789");
    // GETREC reads as many bytes as the variable holds now, so the LET before it sets the count.
    // "zz" asks for two bytes at position 11, where only one exists, and EOF turns to -1.
    ASSERT_EQ(r.run(open_stmt("BIN.DAT", 1, 4) +
                    "  LET \"abcde\", $1\n  GETREC #1, #3, $1\n"        // five bytes from byte 3
                    "  LET \"\", $2\n  GETREC #1, #1, $2\n"              // empty variable: nothing read
                    "  PUTREC #1, #9, \"XY\"\n"                           // bytes 9 and 10
                    "  PUTREC #1, #11, \"!\"\n"                           // past the end: the file grows
                    "  LET \"zz\", $3\n  GETREC #1, #11, $3\n  LET EOF(#1), %1\n"
                    "  CLOSE #1"),
              RunEnd::normal)
        << r.p.number;
    // Positions count from 1, so byte 3 of "0123456789" is the 2.
    EXPECT_EQ(r.p.stringvar(1), "23456");
    EXPECT_EQ(r.p.stringvar(2), "");
    EXPECT_EQ(r.read("BIN.DAT"), "01234567XY!");
    EXPECT_EQ(r.p.stringvar(3), "!") << "a short read keeps the bytes that came";
    EXPECT_EQ(r.p.intvar(1), -1);
}

TEST(BinaryFile, PositionZeroIsError1020AndTheStatementAfterStillRuns) {
    FileRun r;
    ASSERT_EQ(r.run("  ERRORMODE #5\n" + open_stmt("BIN.DAT", 1, 4) +
                    "  PUTREC #1, #0, \"data\"\n  LET !0, !1\n  LET #0, !0\n"
                    "  LET \"ab\", $1\n  GETREC #1, #0, $1\n  LET !0, !2\n  LET #7, %1\n  CLOSE #1"),
              RunEnd::normal);
    EXPECT_FLOAT_EQ(r.p.singlevar(1), 1020);
    EXPECT_FLOAT_EQ(r.p.singlevar(2), 1020);
    EXPECT_EQ(r.p.intvar(1), 7);
    // Neither refused PUTREC nor CLOSE wrote anything: a binary file gets no 0x1A at its end.
    EXPECT_EQ(r.read("BIN.DAT"), "");
}

// Past 16 MiB a single no longer holds every byte position: PUT places its data where GET
// of the same number looks, and a record never overwrites its neighbour's last byte.
TEST(RandomFile, PutAndGetOfOneNumberMeetAtTheSameBytesPast16MiB) {
    FileRun r;
    // Above 16777216 a single holds only even whole numbers. The second record starts at 5592407 *
    // 3 = 16777221, which would round to 16777220 and overwrite the C of the first. In the binary
    // file 16777217 would likewise round to 16777216, one position too low. The & operands pass
    // the numbers as longs.
    ASSERT_EQ(r.run(open_stmt("REC.DAT", 1, 1, 3) +
                    "  SETFILE #1\n  FIELD #3, $1\n"
                    "  LETFIELD \"ABC\", $1\n  PUT #1, #&5592407\n"   // bytes 16777218 .. 16777220
                    "  LETFIELD \"XYZ\", $1\n  PUT #1, #&5592408\n"   // bytes 16777221 .. 16777223
                    "  GET #1, #&5592407\n  LET $1, $2\n  GET #1, #&5592408\n  LET $1, $3\n  CLOSE #1\n" +
                    open_stmt("BIN.DAT", 2, 4) +
                    "  PUTREC #2, #&16777217, \"Q\"\n  PUTREC #2, #&16777218, \"R\"\n"
                    "  LET \"??\", $4\n  GETREC #2, #&16777217, $4\n  CLOSE #2"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.stringvar(2), "ABC");
    EXPECT_EQ(r.p.stringvar(3), "XYZ");
    EXPECT_EQ(r.read("REC.DAT").substr(16777218), "ABCXYZ");
    EXPECT_EQ(r.p.stringvar(4), "QR");
    // Position 16777217 counts from 1 and so is offset 16777216 in the string.
    EXPECT_EQ(r.read("BIN.DAT").substr(16777216), "QR");
}

}  // namespace
