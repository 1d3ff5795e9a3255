// PRINT #, WRITE #, INPUT #, LINE INPUT #, EOF and LOC over real files, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "core/builtins/number_format.h"

#include "tests/unit/files/files_support.h"

namespace {

using namespace std::string_literals;

// Runs programs that print to, append to and read from sequential files, then compares the bytes
// on disk or the variables filled. SETFILE selects the file for the print or input items after it;
// items ending in COMMA or SEMI keep the line open, and the closing item ends it with CR LF. CLOSE
// adds 0x1A to a written file, and reading stops at that byte or at the end of the data. Input
// keeps one byte read ahead, which is why EOF can answer -1 straight after the last line and LOC
// runs one byte ahead.
struct OutputCase {
    std::string statements;  // after SETFILE #1
    std::string bytes;       // the file after CLOSE
};

TEST(PrintToFile, ItemsZonesAndLineEndsAreWrittenByteForByte) {
    // Print zones are 14 columns wide, so "A" and a comma give 13 blanks and the next item starts
    // at column 15. FPRINT puts a blank or a minus before a number and a blank after it; WRITE
    // adds neither, but quotes texts, separates items with commas and leaves inner quotes as they
    // are. The long case prints 250 * 132 = 33000 characters; 131 rounds would give 32750, still
    // within a signed 16-bit count. Its IF jumps back while the condition is false.
    std::vector<OutputCase> const cases = {
        {"  FPRINTCOMMA \"A\"\n  FPRINT \"B\"", "A" + std::string(13, ' ') + "B\r\n\x1a"},
        {"  FPRINT #5", " 5 \r\n\x1a"},
        {"  FPRINT #-5", "-5 \r\n\x1a"},
        {"  WRITE #5", "5\r\n\x1a"},
        {"  FPRINT #!2.5", " 2.5 \r\n\x1a"},
        {"  WRITESEMI \"say \\\"hi\\\"\"\n  WRITE #7", "\"say \"hi\"\",7\r\n\x1a"},
        // An item that ends on column 14 gets no padding; the next zone starts at 15.
        {"  FPRINTCOMMA \"ABCDEFGHIJKLMN\"\n  FPRINT \"X\"", "ABCDEFGHIJKLMNX\r\n\x1a"},
        {"  FPRINTCOMMA \"A\"\n  FPRINTCOMMA \"B\"\n  FPRINT \"C\"", "A" + std::string(13, ' ') + "B" + std::string(13, ' ') + "C\r\n\x1a"},
        {"  FPRINTSEMI \"A\"\n  FPRINTSEMI #1\n  FPRINT \"B\"", "A 1 B\r\n\x1a"},
        // A line feed inside a text becomes CR LF on disk.
        {"  FPRINT \"a\\x0Ab\"", "a\r\nb\r\n\x1a"},
        {"  WRITESEMI \"x\"\n  WRITE #!-1.5", "\"x\",-1.5\r\n\x1a"},
        // A line longer than the column counter holds stays past the last zone: a comma then
        // pads nothing rather than tens of thousands of blanks.
        {"  LET #0, %1\nmore:\n  SETFILE #1\n  FPRINTSEMI \"" + std::string(250, 'x') +
             "\"\n  LET {(+ i 0 %1 #1) : t%0}, %1\n  IF {(>= i 0 %1 #132) : t%0}, more\n"
             "  SETFILE #1\n  FPRINTCOMMA \"A\"\n  SETFILE #1\n  FPRINT \"B\"",
         std::string(250 * 132, 'x') + "AB\r\n\x1a"},
    };
    for (auto const& c : cases) {
        FileRun r;
        // The program starts with one SETFILE, so a case that begins a further print statement
        // brings its own.
        ASSERT_EQ(r.run(open_stmt("OUT.TXT", 1, 3) + "  SETFILE #1\n" + c.statements + "\n  CLOSE #1"), RunEnd::normal)
            << c.statements << " error " << r.p.number;
        EXPECT_EQ(r.read("OUT.TXT"), c.bytes) << c.statements;
    }
}

TEST(PrintToFile, SinglesPrintAsTheNumberFormatterWritesThem) {
    // PRINT # takes a shortcut for whole numbers; it must give the formatter's own text.
    for (char const* v : {"0", "-0", "1", "-1", "7", "9999999", "-9999999", "10000000", "123456", "2.5", "0.001",
                          "16777216", "-32768", "1e20", "-0.5"}) {
        FileRun r;
        ASSERT_EQ(r.run(open_stmt("OUT.TXT", 1, 3) + "  SETFILE #1\n  FPRINT #!" + v + "\n  SETFILE #1\n  WRITE #!" + v +
                        "\n  CLOSE #1"),
                  RunEnd::normal)
            << v;
        // The text is rounded to a single first, as the program's own operand is. A value such as
        // 0.001 has no exact single, so formatting the unrounded double could give other digits.
        double value = static_cast<float>(std::stod(v));
        // The screen form already holds the blanks around the number, so only the line ends and
        // the final 0x1A are added here.
        EXPECT_EQ(r.read("OUT.TXT"), single_text(value, NumberForm::screen) + "\r\n" +
                                         single_text(value, NumberForm::write) + "\r\n\x1a")
            << v;
    }
}

TEST(PrintToFile, ColumnRestartsAfterEveryLine) {
    FileRun r;
    // The first line has 11 characters. If the column carried over, "A" would stand in column 12
    // and the comma would add only 2 blanks to reach column 15; 13 blanks show that counting began
    // again.
    ASSERT_EQ(r.run(open_stmt("OUT.TXT", 1, 3) +
                    "  SETFILE #1\n  FPRINT \"LONGER TEXT\"\n  SETFILE #1\n  FPRINTCOMMA \"A\"\n"
                    "  SETFILE #1\n  FPRINT \"B\"\n  CLOSE #1"),
              RunEnd::normal);
    EXPECT_EQ(r.read("OUT.TXT"), "LONGER TEXT\r\nA" + std::string(13, ' ') + "B\r\n\x1a");
}

TEST(AppendToFile, ContinuesOverTheCtrlZThisRunTimeWrote) {
    FileRun r;
    // The second append is needed to show that the mark left by an append is overwritten too, not
    // just the one left by an output file. One 0x1A remains, after THREE.
    ASSERT_EQ(r.run(open_stmt("LOG.TXT", 1, 3) + "  SETFILE #1\n  FPRINT \"ONE\"\n  CLOSE #1\n" +
                    open_stmt("LOG.TXT", 1, 5) + "  SETFILE #1\n  FPRINT \"TWO\"\n  CLOSE #1\n" +
                    open_stmt("LOG.TXT", 1, 5) + "  SETFILE #1\n  FPRINT \"THREE\"\n  CLOSE #1"),
              RunEnd::normal);
    EXPECT_EQ(r.read("LOG.TXT"), "ONE\r\nTWO\r\nTHREE\r\n\x1a");
}

TEST(AppendToFile, KeepsTheLastByteOfAFileWithoutCtrlZ) {
    // Only a last byte of 0x1A is replaced. The line feed of "abc\n" stays, and an empty file has
    // no last byte to look at.
    std::vector<std::pair<std::string, std::string>> const cases = {
        {"abc\n", "abc\nTWO\r\n\x1a"},
        {"", "TWO\r\n\x1a"},
        {"x\x1a", "xTWO\r\n\x1a"},
    };
    for (auto const& [before, after] : cases) {
        FileRun r;
        r.write("LOG.TXT", before);
        ASSERT_EQ(r.run(open_stmt("LOG.TXT", 1, 5) + "  SETFILE #1\n  FPRINT \"TWO\"\n  CLOSE #1"), RunEnd::normal);
        EXPECT_EQ(r.read("LOG.TXT"), after) << before;
    }
    // Append creates a file that does not exist, with the same line end and end mark as output.
    FileRun missing;
    ASSERT_EQ(missing.run(open_stmt("NEW.TXT", 1, 5) + "  SETFILE #1\n  FPRINT \"A\"\n  CLOSE #1"), RunEnd::normal);
    EXPECT_EQ(missing.read("NEW.TXT"), "A\r\n\x1a");
}

// Reads up to four lines with LINE INPUT #, recording EOF after each.
struct LineCase {
    std::string file;
    std::vector<std::string> lines;
    std::vector<int> eof_after;  // EOF(1) after each line (-1 or 0)
};

TEST(LineInputFromFile, LinesEmptyLinesBareLineFeedsAndTheEnd) {
    // CR ends a line, alone or with the LF after it, but a bare LF is part of the text:
    // "a\nb\nc\n" is one line. A CR right after an LF does not end the line either, so "A\n\rB"
    // stays whole. Two CR LF pairs in a row give an empty line, which must not be mistaken for the
    // end.
    std::vector<LineCase> const cases = {
        {"A\r\nB\r\n\x1a", {"A", "B"}, {0, -1}},
        {"A\r\n\r\nB\r\n", {"A", "", "B"}, {0, 0, -1}},
        {"a\nb\nc\n", {"a\nb\nc\n"}, {-1}},
        {"a\nb\rc", {"a\nb", "c"}, {0, -1}},
        {"no line end", {"no line end"}, {-1}},
        {"x\r\n\r\n\r\ny", {"x", "", "", "y"}, {0, 0, 0, -1}},
        {"A\n\rB\r\n", {"A\n\rB"}, {-1}},
    };
    for (auto const& c : cases) {
        FileRun r;
        r.write("IN.TXT", c.file);
        std::string body = open_stmt("IN.TXT", 1, 2);
        // The index counts from 0 and the variables from 1, so line i and its EOF value go to $i+1
        // and %i+1. EOF is taken before the next read, which would change it.
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            body += "  SETFILE #1\n  LINEINPUT $" + std::to_string(i + 1) + "\n  LET EOF(#1), %" + std::to_string(i + 1) + "\n";
        ASSERT_EQ(r.run(body), RunEnd::normal) << c.file << " error " << r.p.number;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(r.p.stringvar(static_cast<int>(i + 1)), c.lines[i]) << "line " << i << " of " << c.file;
            EXPECT_EQ(r.p.intvar(static_cast<int>(i + 1)), c.eof_after[i]) << "eof " << i << " of " << c.file;
        }
    }
}

TEST(LineInputFromFile, ReadingPastTheEndIsError1001) {
    FileRun r;
    r.write("IN.TXT", "only\r\n\x1a");
    // Trapping is off, so the second read ends the run. The 0x1A after the line end counts as the
    // end and not as one more line, and $1 keeps what the first read stored.
    ASSERT_EQ(r.run(open_stmt("IN.TXT", 1, 2) + "  SETFILE #1\n  LINEINPUT $1\n  SETFILE #1\n  LINEINPUT $2"),
              RunEnd::run_error);
    EXPECT_EQ(r.p.number, 1001u);
    EXPECT_EQ(r.p.stringvar(1), "only");
}

TEST(InputFromFile, FieldsNumbersQuotesAndBlanks) {
    FileRun r;
    r.write("NUM.TXT", "1,2\r\n\x1a");
    r.write("Q.TXT", "\"a,b\"\r\n");
    // SP.TXT and SP2.TXT hold the same bytes so that they can be read once as numbers and once as
    // text.
    r.write("SP.TXT", "12 34\r\n");
    r.write("SP2.TXT", "12 34\r\n");
    r.write("MIX.TXT", "  -1.5E2 , ,word one ,  7\r\n\x1a");
    // Three numeric reads on a two-field file make the third one fail; its number is copied to !4
    // at once, before the other files are read.
    ASSERT_EQ(r.run("  ERRORMODE #5\n" + open_stmt("NUM.TXT", 1, 2) +
                    "  SETFILE #1\n  FINPUT !1\n  SETFILE #1\n  FINPUT !2\n  SETFILE #1\n  FINPUT !3\n  LET !0, !4\n" +
                    open_stmt("Q.TXT", 2, 2) + "  SETFILE #2\n  FINPUT $1\n  SETFILE #2\n  FINPUT $2\n" +
                    open_stmt("SP.TXT", 3, 2) + "  SETFILE #3\n  FINPUT %1\n  SETFILE #3\n  FINPUT %2\n" +
                    open_stmt("SP2.TXT", 4, 2) + "  SETFILE #4\n  FINPUT $3\n" + open_stmt("MIX.TXT", 5, 2) +
                    "  SETFILE #5\n  FINPUT !5\n  SETFILE #5\n  FINPUT $4\n  SETFILE #5\n  FINPUT &1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_FLOAT_EQ(r.p.singlevar(1), 1);
    EXPECT_FLOAT_EQ(r.p.singlevar(2), 2);
    EXPECT_FLOAT_EQ(r.p.singlevar(4), 1001) << "third field after the end";
    // A comma separates fields even inside quotes, and the quotes themselves are dropped, so "a,b"
    // fills two variables.
    EXPECT_EQ(r.p.stringvar(1), "a");
    EXPECT_EQ(r.p.stringvar(2), "b");
    // A blank ends a number but not a text: "12 34" gives 12 and then 34 to integers, yet stays
    // one field for a string.
    EXPECT_EQ(r.p.intvar(1), 12);
    EXPECT_EQ(r.p.intvar(2), 34);
    EXPECT_EQ(r.p.stringvar(3), "12 34");
    EXPECT_FLOAT_EQ(r.p.singlevar(5), -150);
    EXPECT_EQ(r.p.stringvar(4), "word one") << "empty field between commas is skipped, trailing blank cut";
    EXPECT_EQ(r.p.longvar(1), 7);
}

TEST(InputFromFile, IntoArrayElements) {
    FileRun r;
    r.write("A.TXT", "10,20,x y\r\n");
    // The elements are copied to plain variables at the end, because the checks read variables by
    // number. $a1(#2) is the upper bound of its array.
    ASSERT_EQ(r.run("  DIM %a0, {: #3}\n  DIM $a1, {: #2}\n" + open_stmt("A.TXT", 1, 2) +
                    "  SETFILE #1\n  FINPUT %a0(#1)\n  SETFILE #1\n  FINPUT %a0(#2)\n  SETFILE #1\n  FINPUT $a1(#2)\n"
                    "  LET %a0(#1), %1\n  LET %a0(#2), %2\n  LET $a1(#2), $1"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.intvar(1), 10);
    EXPECT_EQ(r.p.intvar(2), 20);
    EXPECT_EQ(r.p.stringvar(1), "x y");
}

TEST(FileFunctions, EofLocAndInputDollar) {
    FileRun r;
    r.write("IN.TXT", "abc\r\ndef\r\n");
    // INPUT$116 with count 0 names file 9, which is not open. With trapping off the run would end
    // on error 1012, so a normal end shows that a count of 0 raises none.
    ASSERT_EQ(r.run(open_stmt("IN.TXT", 1, 2) + "  LET LOC(#1), %1\n  SETFILE #1\n  LINEINPUT $1\n  LET LOC(#1), %2\n"
                    "  LET EOF(#1), %3\n  LET INPUT$(#3), $2\n  LET INPUT$116(#0, #9), $3\n" +
                    open_stmt("OUT.TXT", 2, 3) + "  LET EOF(#2), %4\n  SETFILE #2\n  FPRINT \"xy\"\n  LET LOC(#2), %5"),
              RunEnd::normal)
        << r.p.number;
    EXPECT_EQ(r.p.intvar(1), 1) << "the first byte is read ahead at OPEN";
    // "abc" with CR LF is 5 bytes, and the d read ahead makes 6.
    EXPECT_EQ(r.p.intvar(2), 6) << "after the line end and the pushed-back first byte of the next line";
    EXPECT_EQ(r.p.intvar(3), 0);
    EXPECT_EQ(r.p.stringvar(2), "");
    EXPECT_EQ(r.p.stringvar(3), "") << "count 0 on a file number that is not open";
    // EOF on an output file is not an error and answers 0.
    EXPECT_EQ(r.p.intvar(4), 0);
    // Output has no byte read ahead: "xy" and CR LF make 4.
    EXPECT_EQ(r.p.intvar(5), 4);
}

TEST(FileFunctions, EmptyFileAndCtrlZFirstAreAtTheEndAtOnce) {
    // The hex escape in the last text ends after 1a because r is no hex digit. The bytes after
    // that mark are not read, so the file counts as empty just like the other two.
    for (std::string const& bytes : {""s, "\x1a"s, "\x1arest"s}) {
        FileRun r;
        r.write("IN.TXT", bytes);
        ASSERT_EQ(r.run(open_stmt("IN.TXT", 1, 2) + "  LET EOF(#1), %1"), RunEnd::normal);
        // The size is printed because the texts themselves are empty or start with a control
        // character.
        EXPECT_EQ(r.p.intvar(1), -1) << bytes.size();
    }
}

}  // namespace
