// The text screen end to end: dkqrun runs a program headless and the screen dump shows what
// a DOS screen would have shown.
#include <gtest/gtest.h>

#include "tests/e2e/console_support.h"

namespace {

// Makes a string literal for a listing. Nothing is escaped, so the text must not contain quotes or
// backslashes.
std::string quoted(std::string const& text) { return "\"" + text + "\""; }

// A character in the last column leaves the wrap pending instead of moving the cursor at once.
// Otherwise writing to row 25, column 80 would already scroll "top" off the screen.
TEST(ConsoleScreen, BottomRightCellDoesNotScrollUntilTheNextCharacter) {
    // LOCATE takes the row first, then the column. Both runs start with this same listing, so the
    // extra "B" is their only difference.
    std::string const fill = "    PRINT \"top\"\n    LOCATE {: #25}, {: #80}, {: #1}\n    PRINTSEMI \"A\"\n";
    ConsoleRun a = run_console(fill + "    END\n");
    ASSERT_EQ(a.result.exit_code, 0) << a.result.stderr_text;
    ASSERT_EQ(a.rows.size(), 25u);
    EXPECT_EQ(a.rows[0], "top");
    EXPECT_EQ(a.rows[24], row_with({{80, "A"}}));

    // The pending wrap is carried out just before "B" is written: the screen scrolls, "A" moves
    // from row 25 to row 24, and "B" lands in column 1 of the new last row.
    ConsoleRun b = run_console(fill + "    PRINTSEMI \"B\"\n    END\n");
    ASSERT_EQ(b.rows.size(), 25u);
    EXPECT_EQ(b.rows[0], "") << "the whole window scrolled up once";
    EXPECT_EQ(b.rows[23], row_with({{80, "A"}}));
    EXPECT_EQ(b.rows[24], "B");
}

// The line end after 80 characters uses up the pending wrap. If the wrap were done at once, the
// line end would add a second step and "next" would appear on row 3.
TEST(ConsoleScreen, ExactlyOneWindowWidthThenALineEndMakesNoBlankLine) {
    std::string const width80(80, 'W');
    ConsoleRun run = run_console("    PRINT " + quoted(width80) + "\n    PRINT \"next\"\n    END\n");
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(run.rows[0], width80);
    EXPECT_EQ(run.rows[1], "next");
    // One character more wraps it onto the second row, and the line end then ends that row.
    ConsoleRun longer = run_console("    PRINT " + quoted(width80 + "w") + "\n    PRINT \"next\"\n    END\n");
    // The 81st character forces the wrap, so the line end now moves from row 2 to row 3.
    EXPECT_EQ(longer.rows[1], "w");
    EXPECT_EQ(longer.rows[2], "next");
}

// Print zones start at columns 1, 15, 29, 43, 57 and 71. PRINTCOMMA moves to the next start,
// unless the cursor already stands on one or is past the last.
TEST(ConsoleScreen, PrintZones) {
    struct Case {
        char const* name;
        std::string listing;
        std::string row1;
    };
    std::string const fourteen(14, 'a'), seventy_two(72, 'b');
    // The column in a case name is where the cursor stands after the item. Fourteen characters
    // leave it at 15, a zone start, so Y follows directly; fifteen leave it at 16, so Y goes to
    // 29. After 72 characters it is at 73, beyond the last zone start, and Y is written right
    // there.
    Case const cases[] = {
        {"PRINT 1, 2", "    PRINTCOMMA {: #1}\n    PRINT {: #2}\n", row_with({{1, " 1 "}, {15, " 2 "}})},
        {"item ends in column 15", "    PRINTCOMMA " + quoted(fourteen) + "\n    PRINT \"Y\"\n",
         row_with({{1, fourteen}, {15, "Y"}})},
        {"item ends in column 16", "    PRINTCOMMA " + quoted(fourteen + "a") + "\n    PRINT \"Y\"\n",
         row_with({{1, fourteen + "a"}, {29, "Y"}})},
        {"item ends beyond column 71", "    PRINTCOMMA " + quoted(seventy_two) + "\n    PRINT \"Y\"\n",
         row_with({{1, seventy_two}, {73, "Y"}})},
        {"item ends in column 71", "    PRINTCOMMA " + quoted(std::string(70, 'c')) + "\n    PRINT \"Y\"\n",
         row_with({{1, std::string(70, 'c')}, {71, "Y"}})},
    };
    for (auto const& c : cases) {
        // The listings in the table have no END, so it is added here.
        ConsoleRun run = run_console(c.listing + "    END\n");
        ASSERT_EQ(run.rows.size(), 25u) << c.name;
        EXPECT_EQ(run.rows[0], c.row1) << c.name;
    }
}

// The 19 characters leave the cursor in column 20, already past column 10, so TAB(10) has to start
// a new row to reach it. From column 3 the same TAB just moves right on the same row.
TEST(ConsoleScreen, TabMovesToAColumnOrStartsANewLine) {
    ConsoleRun back = run_console("    PRINTSEMI " + quoted(std::string(19, 't')) +
                                  "\n    PRINTSEMI TAB(#10)\n    PRINT \"X\"\n    END\n");
    EXPECT_EQ(back.rows[0], std::string(19, 't'));
    EXPECT_EQ(back.rows[1], row_with({{10, "X"}}));

    ConsoleRun forward = run_console("    PRINTSEMI \"ab\"\n    PRINTSEMI TAB(#10)\n    PRINT \"X\"\n    END\n");
    EXPECT_EQ(forward.rows[0], row_with({{1, "ab"}, {10, "X"}}));

    // TAB(0) does not move the cursor at all: "c" follows "ab" directly, and the empty second row
    // shows that no line end was made.
    ConsoleRun zero = run_console("    PRINTSEMI \"ab\"\n    PRINTSEMI TAB(#0)\n    PRINT \"c\"\n    END\n");
    EXPECT_EQ(zero.rows[0], "abc");
    EXPECT_EQ(zero.rows[1], "");
}

// Scroll area: columns 10..20, rows 5..8.
std::string const small_window = "    SCROLLAREA {: #10}, {: #5}, {: #20}, {: #8}\n";

// SCROLLAREA takes left, top, right, bottom, so columns come first, while LOCATE takes row before
// column. The doubled backslashes pass the escapes on to the listing, where two hex digits form
// one code: \x1DA is code 29 followed by the letter A.
TEST(ConsoleScreen, ControlCodesStopAtTheWindowEdges) {
    ConsoleRun run = run_console(small_window +
                                 "    LOCATE {: #6}, {: #10}, {: #1}\n"
                                 "    PRINTSEMI \"\\x1DA\"\n"  // 29 in the left column: no move
                                 "    LOCATE {: #5}, {: #12}, {: #1}\n"
                                 "    PRINTSEMI \"\\x1EB\"\n"  // 30 on the top row: no move
                                 "    LOCATE {: #8}, {: #14}, {: #1}\n"
                                 "    PRINTSEMI \"\\x1FC\"\n"  // 31 on the bottom row: no move
                                 "    LOCATE {: #7}, {: #15}, {: #1}\n"
                                 "    PRINTSEMI \"E\\x1CF\"\n"  // 28 writes a blank
                                 "    LOCATE {: #6}, {: #16}, {: #1}\n"
                                 "    PRINTSEMI \"G\\x07H\\x1DI\"\n"  // 7 does not move; 29 steps back
                                 "    LOCATE {: #7}, {: #12}, {: #1}\n"
                                 "    PRINTSEMI \"\\x1F\\x1D\\x1EJ\"\n"  // down, left, up
                                 "    LOCATE {: #8}, {: #20}, {: #1}\n"
                                 "    PRINTSEMI \"\\x0BD\"\n"  // 11: top-left cell of the window
                                 "    END\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    ASSERT_EQ(run.rows.size(), 25u);
    // D was sent from the bottom-right cell of the window, so finding it in row 5, column 10 shows
    // that code 11 went to the window's corner and not to the screen's.
    EXPECT_EQ(run.rows[4], row_with({{10, "D"}, {12, "B"}}));
    EXPECT_EQ(run.rows[5], row_with({{10, "A"}, {16, "GI"}}));
    // From row 7, column 12 the cursor goes down to row 8, left to column 11 and up to row 7,
    // where J is written. E, the blank from code 28 and F fill columns 15 to 17.
    EXPECT_EQ(run.rows[6], row_with({{11, "J"}, {15, "E F"}}));
    EXPECT_EQ(run.rows[7], row_with({{14, "C"}}));
}

// Ten rows of 30 letters reach beyond the window on all four sides, so clearing too much would
// show as missing letters.
TEST(ConsoleScreen, FormFeedClearsOnlyTheWindow) {
    std::string listing;
    for (int r = 1; r <= 10; ++r) listing += "    PRINT " + quoted(std::string(30, static_cast<char>('a' + r - 1))) + "\n";
    listing += small_window + "    PRINTSEMI \"\\x0CZ\"\n    END\n";
    ConsoleRun run = run_console(listing);
    ASSERT_EQ(run.rows.size(), 25u);
    for (int r = 1; r <= 10; ++r) {
        std::string line(30, static_cast<char>('a' + r - 1));
        // Offset 9 is column 10, and columns 10 to 20 are 11 cells.
        if (r >= 5 && r <= 8) line.replace(9, 11, std::string(11, ' '));
        // Form feed also puts the cursor in the top-left cell of the window, so Z lands in row 5,
        // column 10.
        if (r == 5) line[9] = 'Z';
        EXPECT_EQ(run.rows[r - 1], line) << "row " << r;
    }
}

// Every row is filled with its own letter, so a row that has moved, or a cell changed outside the
// rectangle, can be told from its neighbours.
TEST(ConsoleScreen, ScrollAreaScrollsOnlyItsRectangle) {
    std::string listing;
    for (int r = 1; r <= 12; ++r) listing += "    PRINT " + quoted(std::string(40, static_cast<char>('A' + r - 1))) + "\n";
    // Columns 5..30, rows 3..6; a line end on row 6 scrolls just that rectangle.
    listing += "    SCROLLAREA {: #5}, {: #3}, {: #30}, {: #6}\n"
               "    LOCATE {: #6}, {: #5}, {: #1}\n"
               "    PRINT \"new\"\n"
               "    PRINTSEMI \"more\"\n"
               "    END\n";
    ConsoleRun run = run_console(listing);
    ASSERT_EQ(run.rows.size(), 25u);
    auto line = [](char c) { return std::string(40, c); };
    EXPECT_EQ(run.rows[0], line('A'));
    EXPECT_EQ(run.rows[1], line('B'));
    // Rows 3..5 now hold what rows 4..6 held inside columns 5..30 ("new" was written on row
    // 6 before its line end scrolled); row 6 is blank there, then gets "more".
    for (int r = 3; r <= 5; ++r) {
        // Outside the rectangle a row keeps its own letter; inside, it shows the letter of the row
        // below. Row 3 is C with 26 D's from offset 4, which is column 5. Row 5 is E with F's
        // inside, the first three replaced by "new".
        std::string expect = line(static_cast<char>('A' + r - 1));
        expect.replace(4, 26, std::string(26, static_cast<char>('A' + r)));
        if (r == 5) expect.replace(4, 3, "new");
        EXPECT_EQ(run.rows[r - 1], expect) << "row " << r;
    }
    std::string row6 = line('F');
    // The four letters of "more" and 22 blanks make up the 26 columns of the rectangle.
    row6.replace(4, 26, "more" + std::string(22, ' '));
    EXPECT_EQ(run.rows[5], row6);
    for (int r = 7; r <= 12; ++r) EXPECT_EQ(run.rows[r - 1], line(static_cast<char>('A' + r - 1))) << "row " << r;
}

TEST(ConsoleScreen, ScrollAreaBeyondTheScreenIsHeldToIt) {
    // Columns 1..200 and rows 3..90 would leave the screen: the window ends at column 80 and
    // row 25, so output still scrolls on the last row and row 1..2 stay.
    std::string listing = "    PRINT \"keep 1\"\n    PRINT \"keep 2\"\n"
                          "    SCROLLAREA {: #1}, {: #3}, {: #200}, {: #90}\n"
                          "    LOCATE {: #30}, {: #1}, {: #1}\n";  // refused: beyond row 25
    // The window has 23 rows, 3 to 25, so 30 lines are enough to make it scroll.
    for (int i = 1; i <= 30; ++i) listing += "    PRINT \"n" + std::to_string(i) + "\"\n";
    // The 85 characters must wrap at column 80, not at the requested 200. The 81st scrolls the
    // window once more, which moves n30 from row 24 to row 23, the full row of z to row 24, and
    // leaves five on row 25.
    listing += "    PRINTSEMI \"" + std::string(85, 'z') + "\"\n    END\n";
    ConsoleRun run = run_console(listing);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(run.rows[0], "keep 1");
    EXPECT_EQ(run.rows[1], "keep 2");
    EXPECT_EQ(run.rows[22], "n30");
    EXPECT_EQ(run.rows[23], std::string(80, 'z'));
    EXPECT_EQ(run.rows[24], "zzzzz");
}

// An attribute is background * 16 + foreground, and a foreground from 16 to 31 sets the blink bit,
// 128. COLOR2 30, 1 therefore gives 128 + 16 + 14 = 158.
TEST(ConsoleScreen, ColourAttributesInTextMode) {
    ConsoleRun run = run_console("    PRINTSEMI \"a\"\n"
                                 "    COLOR {: #14}\n"
                                 "    PRINTSEMI \"b\"\n"
                                 "    COLOR2 {: #30}, {: #1}\n"
                                 "    PRINTSEMI \"c\"\n"
                                 "    COLOR {: #14}\n"  // the background (1) is kept
                                 "    PRINTSEMI \"d\"\n"
                                 "    COLOR2 {: #7}, {: #12}\n"  // a background above 7 loses 8
                                 "    PRINTSEMI \"e\"\n"
                                 "    COLOR2 {: #47}, {: #0}\n"  // a foreground above 31 loses 8
                                 "    PRINTSEMI \"f\"\n"
                                 "    END\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    ASSERT_EQ(run.attrs.size(), 25u);
    EXPECT_EQ(run.rows[0], "abcdef");
    // Nothing has set a colour yet, so this is the starting attribute: foreground 7 on background
    // 0.
    EXPECT_EQ(attr_at(run, 1, 1), 7);
    EXPECT_EQ(attr_at(run, 1, 2), 14);
    EXPECT_EQ(attr_at(run, 1, 3), 158);
    EXPECT_EQ(attr_at(run, 1, 4), 16 + 14);
    // Background 12 becomes 12 - 8 = 4, so the blink bit stays clear.
    EXPECT_EQ(attr_at(run, 1, 5), 4 * 16 + 7);
    EXPECT_EQ(attr_at(run, 1, 6), 128 + 8 + 7);
}

TEST(ConsoleScreen, ClsClearsWithTheAttributeAndHomesTheCursor) {
    ConsoleRun run = run_console("    PRINT \"gone\"\n"
                                 "    COLOR2 {: #2}, {: #1}\n"
                                 "    CLS\n"
                                 "    PRINTSEMI \"x\"\n"
                                 "    PRINTSEMI CSRLIN()\n"
                                 "    PRINTSEMI POS(#0)\n"
                                 "    END\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // After "x" the cursor is in column 2. CSRLIN prints " 1 " in columns 2 to 4, so POS then
    // reports 5.
    EXPECT_EQ(run.rows[0], "x 1  5");
    // No text was ever written to this corner cell, so its attribute, background 1 and foreground
    // 2, can only come from CLS.
    EXPECT_EQ(attr_at(run, 25, 80), 0x12);
}

TEST(ConsoleScreen, CsrlinAndPosFollowLocate) {
    ConsoleRun run = run_console("    LOCATE {: #7}, {: #33}, {: #1}\n"
                                 "    PRINTCOMMA CSRLIN()\n"
                                 "    PRINT POS(#0)\n"
                                 "    LOCATE {: #0}, {: #5}, {: #1}\n"  // refused: stays on row 8
                                 "    LOCATE {: #26}, {: #5}, {: #1}\n"  // refused: below the window
                                 "    PRINT \"here\"\n"
                                 "    END\n");
    // " 7 " fills columns 33 to 35 and the cursor stands at 36; the comma moves it to the zone at
    // 43, which is the value POS then prints.
    EXPECT_EQ(run.rows[6], row_with({{33, " 7 "}, {43, " 43 "}}));
    // A refused LOCATE ignores its valid column too: the text starts in column 1, not 5.
    EXPECT_EQ(run.rows[7], "here");
}

// Between LPRINTON and LPRINTOFF the output goes to the printer file instead of the screen, so
// "screen" is the first text on row 1.
TEST(ConsoleScreen, PrinterEchoGoesToThePrinterFile) {
    ConsoleRun run = run_console("    LPRINTON\n"
                                 "    PRINT {: #5}\n"
                                 "    PRINTSEMI \"ab\"\n"
                                 "    PRINTCOMMA \"c\"\n"
                                 "    PRINTSEMI \"d\"\n"
                                 "    PRINTSEMI TAB(#20)\n"
                                 "    PRINT \"e\"\n"
                                 "    LPRINTOFF\n"
                                 "    PRINT \"screen\"\n"
                                 "    END\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // The printer keeps its own column for zones and tabs. "abc" leaves it at 4, so the comma
    // writes 11 blanks to reach 15; after "d" it is at 16, and TAB(20) writes 4 more. Line ends
    // are written as CR LF.
    EXPECT_EQ(run.printer, " 5 \r\nabc" + std::string(11, ' ') + "d" + std::string(4, ' ') + "e\r\n");
    EXPECT_EQ(run.rows[0], "screen");
    EXPECT_EQ(run.rows[1], "");
}

// Only the working directory is set here, so the printer output must go to the default file name
// inside it.
TEST(ConsoleScreen, PrinterWithoutOptionWritesPrnTxt) {
    RunOptions o;
    o.workdir = make_temp_dir();
    RunResult r = run_dkqrun_listing("    LPRINTON\n    PRINT \"paper\"\n    END\n", o);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(slurp_file(o.workdir + "/PRN.TXT"), "paper\r\n");
}

// Codes 1 and 14 lie below 32 but are not cursor or screen controls, so they show as glyphs like
// the codes above 127.
TEST(ConsoleScreen, CodePage437IsDumpedAsUnicode) {
    ConsoleRun run = run_console("    PRINT \"\\xC9\\xCD\\xBB \\x82t\\x82 \\xB0\\xB1\\xB2\\xDB \\x01\\x0E\"\n    END\n");
    EXPECT_EQ(run.rows[0], "\u2554\u2550\u2557 \u00e9t\u00e9 \u2591\u2592\u2593\u2588 \u263a\u266b");
}

TEST(ConsoleScreen, AThousandLinesScrollAndKeepTheLastOnes) {
    std::string listing = "    LET {: #0}, %1\n"
                          "again:\n"
                          "    LET {(+ i 0 %1 #1) : t%0}, %1\n"
                          "    PRINTSEMI \"line\"\n"
                          "    PRINT %1\n"
                          "    IF {(>= i 0 %1 #1000) : t%0}, again\n"  // jumps while false
                          "    END\n";
    ConsoleRun run = run_console(listing);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[22], "line 999");
    EXPECT_EQ(run.rows[23], "line 1000");
    EXPECT_EQ(run.rows[24], "");
}

}  // namespace
