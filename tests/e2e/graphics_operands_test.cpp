// The graphics statements operand by operand: each omitted operand's stand-in, the STEP forms
// and where the graphics position is left, the colours a statement draws in when none is
// written, and the values the screen queries report. Each case is a small program whose
// results land in single variables (!1, !2, ...) or in pixels of the framebuffer.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "tests/support/in_process.h"

namespace {

// Adds END to the body, loads it and runs it, and hands back the whole machine so that the caller
// can look at variables and framebuffer afterwards. How the run ended is not checked here; callers
// compare p->end themselves. A listing that does not load is recorded as a failure without
// stopping, since an ASSERT cannot be used in a function that returns a value.
std::unique_ptr<InProcess> run(std::string const& body) {
    auto p = std::make_unique<InProcess>();
    EXPECT_TRUE(p->load_listing(body + "\n    END\n")) << body;
    p->run();
    return p;
}

// The graphics position as !1 (x) and !2 (y).
constexpr char const* position = "\n    LET {: POINTPOS(#0)}, !1\n    LET {: POINTPOS(#1)}, !2";

struct Values {
    // Names the case in failure messages, as all cases of a test share the same assertion lines.
    char const* what;
    std::string program;
    // Pairs of a variable number and its expected value: {1, 50} means !1 must be 50. Variables
    // that are not listed are not checked.
    std::vector<std::pair<int, float>> singles;
};

// The ASSERT leaves this function at the first program that does not end normally, so the cases
// after it are not run; a wrong value is merely recorded and the loop goes on. Values are compared
// exactly, which suits the whole numbers used here.
void check(std::vector<Values> const& cases) {
    for (auto const& c : cases) {
        auto p = run(c.program);
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        for (auto const& [n, v] : c.singles) EXPECT_EQ(p->singlevar(n), v) << c.what << " !" << n;
    }
}

// Each program puts the graphics position somewhere known, runs one statement and then appends the
// two POINTPOS queries. In these listings the 0 or 1 before a coordinate pair is its STEP flag,
// and 32001 marks an operand that was left out.
TEST(GraphicsPosition, AfterEveryStatementThatMovesIt) {
    std::string const s12 = "    SCREEN #12, #0, #0, #0\n";
    // STEP counts from the position before the statement for a start, and from the start for an
    // end. A LINE from the kept (50, 60) with STEP (10, -5) ends at (60, 55). The box from (90,
    // 80) with STEP (-10, -20) ends at (80, 60). GET STEP (5, 5) from (5, 6) starts at (10, 11)
    // and stays there; its end is 10 further each way, so the first two array elements hold a size
    // of 11 by 11, both edges counted.
    check({
        {"a new SCREEN starts at the top left", s12 + "    PSET 0, #50, #60, #1\n    SCREEN #9, #0, #0, #0" + position,
         {{1, 0}, {2, 0}}},
        {"CLS in graphics starts at the top left", s12 + "    PSET 0, #50, #60, #1\n    CLS" + position, {{1, 0}, {2, 0}}},
        {"PSET", s12 + "    PSET 0, #50, #60, #1" + position, {{1, 50}, {2, 60}}},
        {"PRESET", s12 + "    PRESET 0, #51, #61, #32001" + position, {{1, 51}, {2, 61}}},
        {"LINE without a start, end STEP", s12 + "    PSET 0, #50, #60, #1\n    LINE 0, #32001, #0, 1, #10, #-5, #2, 0, #0" + position,
         {{1, 60}, {2, 55}}},
        {"LINE STEP start, absolute end", s12 + "    PSET 0, #50, #60, #1\n    LINE 1, #5, #5, 0, #7, #8, #2, 0, #0" + position,
         {{1, 7}, {2, 8}}},
        {"box: the second corner", s12 + "    LINE 0, #90, #80, 0, #10, #20, #2, 1, #0" + position, {{1, 10}, {2, 20}}},
        {"filled box with STEP end", s12 + "    LINE 0, #90, #80, 1, #-10, #-20, #2, 2, #0" + position,
         {{1, 80}, {2, 60}}},
        {"CIRCLE STEP: the centre", s12 + "    PSET 0, #100, #100, #1\n    CIRCLE 1, #10, #-3, #20, #2, #!32001, #!32001, #!32001" + position,
         {{1, 110}, {2, 97}}},
        {"CIRCLE arc with pie lines: the centre", s12 + "    CIRCLE 0, #200, #150, #20, #2, #!-1, #!-2, #!32001" + position,
         {{1, 200}, {2, 150}}},
        {"PAINT leaves it", s12 + "    PSET 0, #5, #6, #1\n    PAINT 0, #300, #300, #3, #32001, #0" + position,
         {{1, 5}, {2, 6}}},
        {"GET without STEP leaves it", s12 + "    DIM %a0, {: #100}\n    PSET 0, #5, #6, #1\n    GETG 0, #20, #20, 0, #29, #29, %a0(#0)" + position,
         {{1, 5}, {2, 6}}},
        {"GET STEP moves it to the start", s12 + "    DIM %a0, {: #100}\n    PSET 0, #5, #6, #1\n    GETG 1, #5, #5, 1, #10, #10, %a0(#0)" + position +
             "\n    LET {: %a0(#0)}, !3\n    LET {: %a0(#1)}, !4",
         {{1, 10}, {2, 11}, {3, 11}, {4, 11}}},
        {"PUT STEP moves it to the corner", s12 + "    DIM %a0, {: #100}\n    GETG 0, #0, #0, 0, #3, #3, %a0(#0)\n    PSET 0, #5, #6, #1\n    PUTG 1, #10, #20, %a0(#0), 3" + position,
         {{1, 15}, {2, 26}}},
        {"POINT reads without moving it", s12 + "    PSET 0, #5, #6, #1\n    LET {: POINT(#100, #100)}, !3" + position,
         {{1, 5}, {2, 6}, {3, 0}}},
    });
}

// Two colours are carried between statements: the drawing colour, which COLOR sets, and the fill,
// which CIRCLE, PAINT and a coloured filled box change and COLOR resets. A statement without a
// colour takes one or the other, and each case reads back one pixel that tells them apart.
TEST(GraphicsDefaults, OmittedColoursAndTheFillCarriedOver) {
    struct Case {
        char const* what;
        std::string program;
        // The pixel to look at and the colour stored there, read straight from the framebuffer so
        // that the result does not depend on POINT.
        int x, y, colour;
    };
    std::string const s12 = "    SCREEN #12, #0, #0, #0\n";
    // The PRESET cases run in mode 8 because COLOR2's second operand has to become the background,
    // and mode 12 ignores it. The pixel is first set to 3, so finding 9 proves that PRESET drew.
    std::string const s8 = "    SCREEN #8, #0, #0, #0\n";
    // In the PAINT case without colours, COLOR #2 makes the border 2 and a one-pixel filled box at
    // (0, 0) changes the fill to 9 without touching the drawing colour; PAINT then fills with 9 up
    // to 2. For the circles the radius is 50 around (100, 100): angle 0 points right and pi left,
    // so (125, 100) lies halfway along the start's pie line and (75, 100) halfway along the end's.
    // The negative start is -0.0001 because a minus sign on zero would not make it less than zero.
    Case const cases[] = {
        {"PSET draws in the COLOR colour", s12 + "    COLOR #13\n    PSET 0, #5, #5, #32001", 5, 5, 13},
        {"PSET before any COLOR draws in 7", s12 + "    PSET 0, #5, #5, #32001", 5, 5, 7},
        {"PRESET draws in the background", s8 + "    COLOR2 #15, #9\n    PSET 0, #5, #5, #3\n    PRESET 0, #5, #5, #32001", 5, 5, 9},
        {"PRESET with a colour", s8 + "    PRESET 0, #5, #5, #4", 5, 5, 4},
        {"LINE draws in the COLOR colour", s12 + "    COLOR #6\n    LINE 0, #0, #9, 0, #20, #9, #32001, 0, #0", 10, 9, 6},
        {"a named colour is for one LINE only", s12 + "    COLOR #6\n    LINE 0, #0, #9, 0, #20, #9, #2, 0, #0\n    LINE 0, #0, #19, 0, #20, #19, #32001, 0, #0", 10, 19, 6},
        {"a filled box without colour after CIRCLE takes its colour",
         s12 + "    CIRCLE 0, #300, #300, #10, #11, #!32001, #!32001, #!32001\n    LINE 0, #0, #0, 0, #9, #9, #32001, 2, #0", 5, 5, 11},
        {"a filled box without colour after PAINT takes its colour",
         s12 + "    PAINT 0, #300, #300, #12, #12, #0\n    LINE 0, #0, #0, 0, #9, #9, #32001, 2, #0", 5, 5, 12},
        {"COLOR resets the fill", s12 + "    LINE 0, #0, #0, 0, #1, #1, #4, 2, #0\n    COLOR #10\n    LINE 0, #0, #0, 0, #9, #9, #32001, 2, #0", 5, 5, 10},
        {"PAINT with a colour and no border stops at that colour",
         s12 + "    LINE 0, #10, #10, 0, #50, #50, #5, 1, #0\n    LINE 0, #100, #100, 0, #120, #120, #3, 1, #0\n    PAINT 0, #20, #20, #5, #32001, #0", 110, 110, 0},
        {"... and fills inside it", s12 + "    LINE 0, #10, #10, 0, #50, #50, #5, 1, #0\n    PAINT 0, #20, #20, #5, #32001, #0", 30, 30, 5},
        {"PAINT crosses a border of another colour",
         s12 + "    LINE 0, #10, #10, 0, #50, #50, #3, 1, #0\n    PAINT 0, #20, #20, #5, #32001, #0", 300, 300, 5},
        {"PAINT without colours fills with the fill up to the drawing colour",
         s12 + "    COLOR #2\n    LINE 0, #10, #10, 0, #50, #50, #32001, 1, #0\n    LINE 0, #0, #0, 0, #0, #0, #9, 2, #0\n    PAINT 0, #20, #20, #32001, #32001, #0", 30, 30, 9},
        {"CIRCLE from 0 with the end omitted is whole",
         s12 + "    CIRCLE 0, #100, #100, #50, #4, #0, #!32001, #!32001", 100, 150, 4},
        {"a negative end alone draws the end's pie line only",
         s12 + "    CIRCLE 0, #100, #100, #50, #4, #0, #!-3.1416, #!32001", 75, 100, 4},
        {"... not the start's", s12 + "    CIRCLE 0, #100, #100, #50, #4, #0, #!-3.1416, #!32001", 125, 100, 0},
        {"a negative start alone draws the start's pie line",
         s12 + "    CIRCLE 0, #100, #100, #50, #4, #!-0.0001, #!3.1416, #!32001", 125, 100, 4},
        {"the 2-colour mode draws any colour but 0 lit", "    SCREEN #2, #0, #0, #0\n    PSET 0, #5, #5, #6", 5, 5, 1},
    };
    // An error in a program stops the table here, since its pixel would say nothing about the
    // default colour.
    for (auto const& c : cases) {
        auto p = run(c.program);
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        EXPECT_EQ(p->rt.gfx.screen.pixel(c.x, c.y), c.colour) << c.what;
    }
}

TEST(GraphicsQueries, SystemValuesFontMetricsAndTextWidthPerMode) {
    // Builds a program that enters the mode and stores SYSTEM(args[i]) in !(i + 1), one LET for
    // each argument.
    auto values = [](char const* screen, std::vector<int> const& args) {
        std::string prog = screen;
        for (size_t i = 0; i < args.size(); ++i)
            prog += "\n    LET {: SYSTEM(#" + std::to_string(args[i]) + ")}, !" + std::to_string(i + 1);
        return prog;
    };
    // With 0 at the end, !1 to !18 hold the SYSTEM value of the same number, and SYSTEM(0) lands
    // in !19.
    std::vector<int> const args{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0};
    // Numbers the expected values from !1 in the order of args, so a list must keep that order. A
    // value left off the end would simply go unchecked.
    auto expect = [&](std::vector<float> const& v) {
        std::vector<std::pair<int, float>> out;
        for (size_t i = 0; i < v.size(); ++i) out.emplace_back(int(i + 1), v[i]);
        return out;
    };
    // The text mode case needs some first statement in place of SCREEN, and LET #0, %0 serves as
    // one. Mode 1000 reports 12 as its mode in SYSTEM(7). Its highest colour, 33554431, needs 25
    // bits where a float has 24, so the expected literal itself rounds to 33554432. TEXTWIDTH
    // counts 8 pixels per character: "abcd" gives 32.
    check({
        {"text mode", values("    LET #0, %0", args),
         expect({80, 25, 640, 200, 15, 31, 0, 0, 0, 640, 200, 0, 6, 22, 0, 0, 16, 0, 0})},
        {"mode 2", values("    SCREEN #2, #0, #0, #0", args),
         expect({640, 200, 640, 200, 15, 15, 2, 0, 0, 640, 200, 0, 6, 22, 0, 0, 16, 0, 0})},
        {"mode 9", values("    SCREEN #9, #0, #0, #0", args),
         expect({640, 350, 640, 350, 15, 63, 9, 0, 0, 640, 350, 0, 6, 22, 0, 0, 16, 0, 0})},
        {"mode 1000", values("    SCREEN #1000, #0, #0, #0", args),
         expect({640, 480, 640, 480, 15, 33554431.0f, 12, 0, 0, 640, 480, 0, 6, 22, 0, 0, 16, 0, 0})},
        {"font metrics in text mode", "    LET {: FONT(#1)}, !1\n    LET {: FONT(#6)}, !2\n    LET {: FONT(#7)}, !3\n    LET {: FONT(#2)}, !4\n    LET {: TEXTWIDTH(\"abcd\")}, !5",
         {{1, 8}, {2, 8}, {3, 8}, {4, 0}, {5, 32}}},
        {"font metrics in mode 12", "    SCREEN #12, #0, #0, #0\n    LET {: FONT(#1)}, !1\n    LET {: FONT(#6)}, !2\n    LET {: FONT(#20)}, !3\n    LET {: TEXTWIDTH(\"\")}, !4\n    LET {: TEXTWIDTH(\"ab\")}, !5",
         {{1, 16}, {2, 8}, {3, 0}, {4, 0}, {5, 16}}},
    });
}

// Where LOCATE should change nothing, the program first moves to a valid cell away from the top
// left, so that a cursor left alone can be told from one sent home.
TEST(GraphicsText, LocateAndThePrintWindowPerMode) {
    struct Case {
        char const* what;
        std::string program;
        // Cells counted from 1, in mode 1000 too, although LOCATE takes pixels there.
        int row, col;
    };
    // Mode 1000 has cells of 16 by 8 pixels: row 479 gives 479 / 16 + 1 = 30 and column 639 gives
    // 639 / 8 + 1 = 80. A scroll area to 5000 is cut at the screen, so LOCATE to 4000 is still
    // outside it. With a menu bar the first cell row is taken: pixel row 16 becomes cell row 3
    // instead of 2, and 470 would fall on row 31 of 30, so it is refused.
    Case const cases[] = {
        {"cell modes: a cell", "    SCREEN #12, #0, #0, #0\n    LOCATE {: #30}, {: #80}, {: #1}", 30, 80},
        {"cell modes: beyond the last row changes nothing", "    SCREEN #12, #0, #0, #0\n    LOCATE {: #3}, {: #4}, {: #1}\n    LOCATE {: #31}, {: #5}, {: #1}", 3, 4},
        {"cell modes: beyond the last column changes nothing", "    SCREEN #9, #0, #0, #0\n    LOCATE {: #3}, {: #4}, {: #1}\n    LOCATE {: #5}, {: #81}, {: #1}", 3, 4},
        {"mode 1000 takes pixels", "    SCREEN #1000, #0, #0, #0\n    LOCATE {: #100}, {: #200}, {: #1}", 100 / 16 + 1, 200 / 8 + 1},
        {"mode 1000: the last pixel row and column", "    SCREEN #1000, #0, #0, #0\n    LOCATE {: #479}, {: #639}, {: #1}", 30, 80},
        {"mode 1000: below the screen changes nothing", "    SCREEN #1000, #0, #0, #0\n    LOCATE {: #16}, {: #8}, {: #1}\n    LOCATE {: #480}, {: #8}, {: #1}", 2, 2},
        {"mode 1000: a scroll area in pixels", "    SCREEN #1000, #0, #0, #0\n    SCROLLAREA {: #0}, {: #0}, {: #319}, {: #239}\n    LOCATE {: #239}, {: #319}, {: #1}", 15, 40},
        {"mode 1000: a scroll area past the screen ends at its last cell", "    SCREEN #1000, #0, #0, #0\n    SCROLLAREA {: #0}, {: #0}, {: #5000}, {: #5000}\n    LOCATE {: #16}, {: #8}, {: #1}\n    LOCATE {: #4000}, {: #4000}, {: #1}", 2, 2},
        {"mode 1000 with a menu bar: a whole-screen scroll area ends at the last cell row",
         "    SCREEN #1000, #0, #0, #0\n    MAINMENU \"File\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n"
         "    SCROLLAREA {: #0}, {: #0}, {: #639}, {: #479}\n    LOCATE {: #16}, {: #8}, {: #1}\n    LOCATE {: #470}, {: #8}, {: #1}",
         3, 2},
        {"mode 1000: outside the scroll area changes nothing", "    SCREEN #1000, #0, #0, #0\n    SCROLLAREA {: #0}, {: #0}, {: #319}, {: #239}\n    LOCATE {: #16}, {: #8}, {: #1}\n    LOCATE {: #240}, {: #8}, {: #1}", 2, 2},
    };
    for (auto const& c : cases) {
        auto p = run(c.program);
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        EXPECT_EQ(p->rt.currentrow, c.row) << c.what;
        EXPECT_EQ(p->rt.currentcol, c.col) << c.what;
    }
}

}  // namespace

namespace {

// Checks the stored colour numbers and the palette separately, because a mode may keep a number
// without showing it: mode 12 keeps a background for text while entry 0 stays black.
TEST(GraphicsColour, WhatColorAndPaletteStorePerMode) {
    struct Case {
        char const* what;
        std::string program;
        // What !0 holds after the run: the trapped error number, or 0 if nothing failed.
        float error;
        int forergb, backrgb;
        int entry;  // a palette entry to look at, with the colour it shows
        Rgb shows;
    };
    // Background 12 is folded to 12 - 8 = 4 in mode 12. PALETTE takes red from the lowest byte, so
    // 255 shows as pure red. 4144959 has 63 in each of its three bytes; a register keeps six bits
    // of a byte, so 63 becomes 15 and is widened back to 60, while 255 becomes 63 and comes back
    // as 255.
    Case const cases[] = {
        {"mode 9: beyond the highest colour is 1029, the number kept", "    SCREEN #9, #0, #0, #0\n    COLOR2 #16, #3", 1029, 16, 3, 0, {0, 0, 0}},
        {"mode 9: the background through colour 0", "    SCREEN #9, #0, #0, #0\n    COLOR2 #15, #12", 0, 15, 12, 0, {255, 0, 0}},
        {"mode 8: COLOR alone keeps the background", "    SCREEN #8, #0, #0, #0\n    COLOR2 #1, #2\n    COLOR #3", 0, 3, 2, 0, {0, 192, 0}},
        {"mode 12: the background is ignored, folded for the text", "    SCREEN #12, #0, #0, #0\n    COLOR2 #15, #12", 0, 15, 4, 0, {0, 0, 0}},
        {"mode 12: PALETTE programs the colour register", "    SCREEN #12, #0, #0, #0\n    PALETTE #0, #&4144959", 0, 7, 0, 0, {60, 60, 60}},
        {"mode 1000 on VGA follows mode 12", "    SCREEN #1000, #0, #0, #0\n    PALETTE #5, #&255\n    COLOR #40", 0, 40, 0, 5, {255, 0, 0}},
        {"text mode: PALETTE does nothing", "    PALETTE #1, #4", 0, 7, 0, 1, {0, 0, 0}},
        {"mode 2: PALETTE does nothing", "    SCREEN #2, #0, #0, #0\n    PALETTE #1, #4", 0, 7, 0, 1, {255, 255, 255}},
    };
    for (auto const& c : cases) {
        // Trapping is switched on first so that the 1029 case goes on to END and leaves its number
        // in !0; otherwise the run would stop and the normal end asserted below would fail.
        auto p = run("    ERRORMODE #5\n" + c.program);
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        EXPECT_EQ(p->singlevar(0), c.error) << c.what;
        EXPECT_EQ(p->rt.forergb, c.forergb) << c.what;
        EXPECT_EQ(p->rt.backrgb, c.backrgb) << c.what;
        EXPECT_EQ(p->rt.gfx.palette[static_cast<uint8_t>(c.entry)], c.shows) << c.what;
    }
}

// Most programs move the cursor to row 5, column 6 beforehand, so a cursor that was kept and one
// that was sent home give different answers.
TEST(GraphicsText, TheTextCursorAfterScreenAndCls) {
    struct Case {
        char const* what;
        std::string program;
        int row, col;
    };
    // In the wrapping case, pixel column 600 is the 76th cell of 80. ABCDE fills that row up to
    // the screen's edge, and FGHIJ goes to the next one, leaving the cursor at pixel row 16 and
    // column 5 * 8 = 40, counted from 0.
    Case const cases[] = {
        {"SCREEN 0 in text mode leaves the cursor", "    LOCATE {: #5}, {: #6}, {: #1}\n    SCREEN #0, #0, #0, #0", 5, 6},
        {"a cell mode starts at the top left", "    LOCATE {: #5}, {: #6}, {: #1}\n    SCREEN #9, #0, #0, #0", 1, 1},
        {"back to text mode at the top left", "    SCREEN #9, #0, #0, #0\n    LOCATE {: #5}, {: #6}, {: #1}\n    SCREEN #0, #0, #0, #0", 1, 1},
        {"the pixel mode counts from 0", "    LOCATE {: #5}, {: #6}, {: #1}\n    SCREEN #1000, #0, #0, #0", 0, 0},
        {"CLS in graphics homes the cursor", "    SCREEN #12, #0, #0, #0\n    LOCATE {: #5}, {: #6}, {: #1}\n    CLS", 1, 1},
        {"mode 1000: PRINT wraps at the screen's last column in a scroll area past it",
         "    SCREEN #1000, #0, #0, #0\n    SCROLLAREA {: #0}, {: #0}, {: #5000}, {: #5000}\n    LOCATE {: #0}, {: #600}, {: #1}\n    PRINTSEMI \"ABCDEFGHIJ\"",
         16, 40},
    };
    for (auto const& c : cases) {
        // Reads the cursor as a program sees it, through CSRLIN and POS, so mode 1000 answers in
        // pixels and the other modes in cells.
        auto p = run(c.program + "\n    LET {: CSRLIN()}, !1\n    LET {: POS(#0)}, !2");
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        EXPECT_EQ(p->singlevar(1), c.row) << c.what;
        EXPECT_EQ(p->singlevar(2), c.col) << c.what;
    }
}

// The menu bar is one cell row high in every mode; absolute y coordinates start below it
// whichever mode the bar was set up in, and the positions reported leave it out again.
TEST(GraphicsMenuOffset, DrawingStartsBelowTheBarOfTheModeShown) {
    struct Case {
        char const* what;
        std::string before, after;  // SCREEN statements before and after MAINMENU
        int bar;                    // the pixel height of the bar in the last mode
        int colour;                 // what colour 14 is stored as there
    };
    // Ends with a line feed, as menu does, so the pieces can be joined in any order and an empty
    // piece stands for no SCREEN at all.
    auto screen = [](int m) { return "    SCREEN #" + std::to_string(m) + ", #0, #0, #0\n"; };
    std::string const menu = "    MAINMENU \"File\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n";
    // The bar's height is the cell height of the last mode, whatever it was when MAINMENU ran: 16
    // in modes 12 and 1000, 14 in mode 9, 8 in mode 2. The mode 2 case expects 1 because any
    // colour but 0 is stored as lit there.
    Case const cases[] = {
        {"bar set up in mode 12", screen(12), "", 16, 14},
        {"bar set up in text mode, shown in mode 9", "", screen(9), 14, 14},
        {"bar set up in text mode, shown in mode 12", "", screen(12), 16, 14},
        {"bar set up in mode 12, shown in mode 2", screen(12), screen(2), 8, 1},
        {"bar set up in mode 9, shown in mode 1000", screen(9), screen(1000), 16, 14},
    };
    for (auto const& c : cases) {
        // Draws at y = 0 after the last mode change, then asks for the position and for the colour
        // at the same coordinates.
        auto p = run(c.before + menu + c.after +
                     "    PSET 0, #100, #0, #14\n    LET {: POINTPOS(#1)}, !1\n    LET {: POINT(#100, #0)}, !2");
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << " " << p->number;
        // The framebuffer knows nothing of the bar, so the pixel drawn at y = 0 is looked up at
        // row c.bar. The two queries below have to take the offset off again and answer for y = 0.
        EXPECT_EQ(p->rt.gfx.screen.pixel(100, c.bar), c.colour) << c.what;
        EXPECT_EQ(p->singlevar(1), 0.0f) << c.what;
        EXPECT_EQ(p->singlevar(2), float(c.colour)) << c.what;
    }
    // Back in text mode the bar is one 8-line cell high again.
    auto p = run(screen(12) + menu + screen(0));
    EXPECT_EQ(p->rt.menuoffsetybits, 8);
}

}  // namespace
