// Programs that draw, run in-process with the DOS flavour and no screen; what they drew is
// read back from the framebuffer. SCREEN's modes per adapter, the drawing statements with
// their STEP forms, colours and errors, GET and PUT, text in the graphics modes.
#include <gtest/gtest.h>

#include <memory>

#include "core/graphics/rom_fonts.h"
#include "tests/support/in_process.h"
#include "tests/support/test_support.h"

namespace {

// The adapter is chosen before the program runs because SCREEN accepts or refuses a mode by it.
// The finished InProcess is handed to the caller, who owns it. References that tests take into
// p->rt, such as the framebuffer, hold only while that pointer lives.
std::unique_ptr<InProcess> run(std::string const& body, Adapter adapter = Adapter::vga) {
    auto p = std::make_unique<InProcess>();
    p->dos.set_adapter(adapter);
    // The body comes without its last newline, since the newline and END are added here. A listing
    // that fails to load is reported together with its text but does not stop the test, so the
    // checks after the call still execute.
    EXPECT_TRUE(p->load_listing(body + "\n    END\n")) << body;
    p->run();
    return p;
}

// Each comparison adds 0 or 1, so the sum is the number of pixels holding colour number c over the
// whole framebuffer. Exact totals catch stray pixels as well as absent ones.
int count(Framebuffer const& fb, uint8_t c) {
    int n = 0;
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) n += fb.pixel(x, y) == c;
    return n;
}

// Gives the smallest rectangle holding every pixel of colour c, with right and bottom inclusive: a
// single pixel at (5, 5) gives {5, 5, 5, 5}.
Rect bounds(Framebuffer const& fb, uint8_t c) {
    // The start is inside out, so the first match replaces all four edges. If the colour is
    // nowhere, the result stays {1048576, 1048576, -1, -1}, which cannot equal a rectangle that
    // was really drawn.
    Rect b{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x)
            if (fb.pixel(x, y) == c)
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    return b;
}

TEST(GraphicsScreen, ModesSetSizesCellsTextWindowAndColourModel) {
    struct Case {
        int mode;
        Adapter adapter;
        int width, height, cell, rows, colours, fakemode, topb;
        float aspect;
    };
    // The rows follow from the size: 350 / 14 = 25 and 480 / 16 = 30. The aspect is height / width
    // * 4 / 3, for example 350 / 640 * 4 / 3 = 0.72917. Mode 1000 takes its size from the adapter:
    // 480 lines on vga, 350 on ega, 200 on cga.
    Case const cases[] = {
        {2, Adapter::vga, 640, 200, 8, 25, 2, 0, 15, 0.41667f},
        {2, Adapter::cga, 640, 200, 8, 25, 2, 0, 15, 0.41667f},
        {8, Adapter::vga, 640, 200, 8, 25, 16, 0, 15, 0.41667f},
        {8, Adapter::ega, 640, 200, 8, 25, 16, 0, 15, 0.41667f},
        {9, Adapter::ega, 640, 350, 14, 25, 16, 0, 63, 0.72917f},
        {12, Adapter::vga, 640, 480, 16, 30, 16, 0, 0x01FFFFFF, 1.0f},
        {1000, Adapter::vga, 640, 480, 16, 30, 16, 12, 0x01FFFFFF, 1.0f},
        {1000, Adapter::ega, 640, 350, 14, 25, 16, 9, 63, 0.72917f},
        {1000, Adapter::cga, 640, 200, 8, 25, 2, 8, 15, 0.41667f},
    };
    for (auto const& c : cases) {
        // The three SYSTEM values go to !1, !2 and !3, so that the mode as the program sees it can
        // be compared with the runtime's own state below.
        auto p = run("    SCREEN #" + std::to_string(c.mode) + ", #0, #0, #0\n"
                     "    LET {: SYSTEM(#7)}, !1\n    LET {: SYSTEM(#17)}, !2\n    LET {: SYSTEM(#2)}, !3",
                     c.adapter);
        std::string const what = std::to_string(c.mode) + "/" + std::to_string(int(c.adapter));
        // ASSERT leaves the whole test, not just this case: after a run that ended in an error the
        // state read below would say nothing about the mode.
        ASSERT_EQ(p->end, RunEnd::normal) << what << " " << p->number;
        GraphicsState const& gs = p->rt.gfx;
        EXPECT_EQ(gs.screenmode, c.mode) << what;
        EXPECT_EQ(gs.screen.width(), c.width) << what;
        EXPECT_EQ(gs.screen.height(), c.height) << what;
        EXPECT_EQ(gs.imybitx, c.width) << what;
        EXPECT_EQ(gs.imybity, c.height) << what;
        EXPECT_EQ(p->rt.charysize, c.cell) << what;
        EXPECT_EQ(p->rt.charxsize, 8) << what;
        EXPECT_EQ(p->rt.imaxrow, c.rows) << what;
        EXPECT_EQ(p->rt.imaxcol, 80) << what;
        EXPECT_EQ(mode_colour_count(gs), c.colours) << what;
        EXPECT_EQ(gs.topcolorf, 15) << what;
        EXPECT_EQ(gs.topcolorb, c.topb) << what;
        // The comparison is exact, so the runtime must hold the five-digit constant itself. A
        // quotient worked out at run time, 0.4166667, would not equal 0.41667f.
        EXPECT_EQ(gs.faspect, c.aspect) << what;
        // In mode 1000 the text window is measured in pixels, so its right and bottom edges are
        // 640 and 480 on vga. In the other modes it is measured in character cells, 80 and 30 in
        // mode 12. imaxrow and imaxcol stay in cells in both.
        if (c.mode == 1000) {
            EXPECT_EQ(gs.fakemode, c.fakemode) << what;
            EXPECT_EQ(p->rt.leftcol, 0) << what;
            EXPECT_EQ(p->rt.rightcol, c.width) << what;
            EXPECT_EQ(p->rt.bottomrow, c.height) << what;
            EXPECT_EQ(p->singlevar(1), c.fakemode) << what;
        } else {
            EXPECT_EQ(p->rt.rightcol, 80) << what;
            EXPECT_EQ(p->rt.bottomrow, c.rows) << what;
            EXPECT_EQ(p->singlevar(1), c.mode) << what;
        }
        // This stays 16 even in the two-colour modes, where mode_colour_count gives 2, so the two
        // must not be derived from each other.
        EXPECT_EQ(p->singlevar(2), 16.0f) << what;
        EXPECT_EQ(p->singlevar(3), c.height) << what;
    }
}

TEST(GraphicsScreen, ModesTheAdapterCannotShowAre1023AndChangeNothing) {
    struct Case {
        int mode;
        Adapter adapter;
        bool fails;
    };
    // Modes 3, 13 and -1 fail even on vga. The last three rows succeed, which shows that the
    // refusal depends on the pair of mode and adapter: mode 9 works on vga but not on cga, and
    // mode 0 needs no graphics adapter.
    Case const cases[] = {{12, Adapter::ega, true},  {9, Adapter::cga, true},   {8, Adapter::cga, true},
                          {12, Adapter::cga, true},  {2, Adapter::none, true},  {8, Adapter::none, true},
                          {1000, Adapter::none, true}, {3, Adapter::vga, true}, {13, Adapter::vga, true},
                          {-1, Adapter::vga, true},  {9, Adapter::vga, false},  {2, Adapter::cga, false},
                          {0, Adapter::none, false}};
    for (auto const& c : cases) {
        // With ERRORMODE #5 the program carries on after the error, so the run ends normally and
        // the error number is read from !0, where 0 means that there was none.
        auto p = run("    ERRORMODE #5\n    SCREEN #" + std::to_string(c.mode) + ", #0, #0, #0", c.adapter);
        std::string const what = std::to_string(c.mode) + "/" + std::to_string(int(c.adapter));
        ASSERT_EQ(p->end, RunEnd::normal) << what;
        EXPECT_EQ(p->singlevar(0), c.fails ? 1023.0f : 0.0f) << what;
        // A refused SCREEN must leave the run in text mode and without a framebuffer, not half way
        // into the new mode.
        if (c.fails) {
            EXPECT_EQ(p->rt.gfx.screenmode, 0) << what;
            EXPECT_TRUE(p->rt.gfx.screen.empty()) << what;
        }
    }
    auto p = run("    SCREEN #12, #0, #0, #0", Adapter::ega);  // untrapped, the run ends with it
    EXPECT_EQ(p->end, RunEnd::run_error);
    EXPECT_EQ(p->number, 1023u);
    // COLOR in the 2-colour mode cannot be trapped.
    auto q = run("    ERRORMODE #5\n    SCREEN #2, #0, #0, #0\n    COLOR #1");
    EXPECT_EQ(q->end, RunEnd::run_error);
    EXPECT_EQ(q->number, 237u);
}

TEST(GraphicsScreen, BackToTextModeRestoresTheTextScreen) {
    auto p = run("    SCREEN #12, #0, #0, #0\n    SCREEN #0, #0, #0, #0");
    ASSERT_EQ(p->end, RunEnd::normal);
    EXPECT_EQ(p->rt.gfx.screenmode, 0);
    EXPECT_TRUE(p->rt.gfx.screen.empty());
    // The text cell goes back to 8 lines, down from the 16 of mode 12, and 25 rows of 8 give the
    // height of 200 checked last. The background limit changes too, from 0x01FFFFFF to 31.
    EXPECT_EQ(p->rt.charysize, 8);
    EXPECT_EQ(p->rt.imaxrow, 25);
    EXPECT_EQ(p->rt.gfx.topcolorb, 31);
    EXPECT_EQ(p->rt.gfx.imybity, 200);
}

TEST(GraphicsErrors, StatementsInTextModeAndColoursOutOfRange) {
    struct Case {
        char const* statements;
        float error;
    };
    // The drawing statements give 1028 in text mode, and CREATEFONT gives it in mode 12 but not in
    // mode 1000. The array errors are 1025 for GETG and 1026 for PUTG, for an element type that
    // does not fit or too little room. The 30000 and 5 stored before one PUTG are a block header,
    // width then height, that asks for far more than the array holds.
    Case const cases[] = {
        {"PSET 0, #1, #1, #1", 1028},
        {"PRESET 0, #1, #1, #1", 1028},
        {"LINE 0, #1, #1, 0, #5, #5, #1, 0, #0", 1028},
        {"CIRCLE 0, #9, #9, #5, #1, #!32001, #!32001, #!32001", 1028},
        {"PAINT 0, #1, #1, #1, #1, #0", 1028},
        {"DIM %a0, {: #10}\n    GETG 0, #0, #0, 0, #1, #1, %a0(#0)", 1028},
        {"DIM %a0, {: #10}\n    PUTG 0, #0, #0, %a0(#0), 0", 1028},
        {"SCREEN #12, #0, #0, #0\n    CREATEFONT #1,#16,#8,#0,#0,#0,#0,#0,#0,#0,#0,#0,#0,#0, \"x\"", 1028},
        {"SCREEN #1000, #0, #0, #0\n    CREATEFONT #1,#16,#8,#0,#0,#0,#0,#0,#0,#0,#0,#0,#0,#0, \"x\"", 0},
        {"SCREEN #9, #0, #0, #0\n    COLOR #16", 1029},
        {"SCREEN #8, #0, #0, #0\n    COLOR2 #15, #9", 0},
        {"SCREEN #12, #0, #0, #0\n    COLOR #99", 0},  // no limit in the 480-line mode
        {"SCREEN #12, #0, #0, #0\n    DIM $a0, {: #10}\n    GETG 0, #0, #0, 0, #1, #1, $a0(#0)", 1025},
        {"SCREEN #12, #0, #0, #0\n    DIM &a0, {: #10}\n    PUTG 0, #0, #0, &a0(#0), 0", 1026},
        {"SCREEN #12, #0, #0, #0\n    DIM %a0, {: #3}\n    GETG 0, #0, #0, 0, #9, #9, %a0(#0)", 1025},
        {"SCREEN #12, #0, #0, #0\n    DIM %a0, {: #3}\n    LET #30000, %a0(#0)\n    LET #5, %a0(#1)\n    PUTG 0, #0, #0, %a0(#0), 0", 1026},
        {"SCREEN #12, #0, #0, #0\n    SELECTFONT #3\n    POSITION #0, #0, #9, #9, #0", 0},
        {"CREATEBITMAP #3, #0, #9, #9\n    SELECTBITMAP #2\n    COPYBITS #1,#0,#0,#9,#9,#0,#0,#0,#5", 0},
    };
    for (auto const& c : cases) {
        // ERRORMODE comes first so that each error is trapped. The LET at the end sets a marker in
        // %9, and the error number in !0 has to survive it.
        auto p = run(std::string("    ERRORMODE #5\n    ") + c.statements + "\n    LET #1, %9");
        ASSERT_EQ(p->end, RunEnd::normal) << c.statements << " " << p->number;
        EXPECT_EQ(p->singlevar(0), c.error) << c.statements;
        EXPECT_EQ(p->intvar(9), 1) << c.statements;  // the program went on after the statement
    }
}

TEST(GraphicsColour, ColorInSixteenColourModesKeepsTheNumbersAsWritten) {
    for (int mode : {8, 9, 12}) {
        // The argument 32001 means that the colour was left out, so PSET and LINE take 14 from
        // COLOR2. POINT has to be read before the text is printed: (3, 4) lies in the top left
        // cell, which the letter then covers.
        auto p = run("    SCREEN #" + std::to_string(mode) + ", #0, #0, #0\n    COLOR2 #14, #1\n"
                     "    PSET 0, #3, #4, #32001\n    LET {: POINT(#3, #4)}, !1\n"
                     "    LINE 0, #10, #10, 0, #20, #10, #32001, 0, #0\n    PRINTSEMI \"A\"");
        ASSERT_EQ(p->end, RunEnd::normal) << mode;
        EXPECT_EQ(p->rt.forergb, 14) << mode;
        EXPECT_EQ(p->singlevar(1), 14.0f) << mode;
        EXPECT_EQ(p->rt.gfx.screen.pixel(15, 10), 14) << mode;
        EXPECT_EQ(p->rt.attribute, 0x1E) << mode;  // the text attribute is folded as ever
        // The line, and the 'A' of the mode's font over the cell that holds the PSET point.
        BitmapFont const font = rom_font_for_cell(p->rt.charysize);
        int lit = 0;
        // A glyph row is one byte with one bit for each pixel, so adding up the set bits gives the
        // number of pixels that the letter lights in this mode's font.
        for (int r = 0; r < font.height; ++r) lit += __builtin_popcount(font.glyph('A')[r]);
        // The line covers x 10 to 20, which is 11 pixels. It starts to the right of the 8-pixel
        // cell, so line and letter share no pixel and the two counts can simply be added.
        EXPECT_EQ(count(p->rt.gfx.screen, 14), 11 + lit) << mode;
    }
}

TEST(GraphicsLine, StepFormsBoxesAndFillColourCarryOver) {
    // In the LINE arguments the 0 or 1 before each point says whether it is a STEP from the last
    // position. After the colour, 0 draws a line, 1 a box and 2 a filled box.
    auto p = run("    SCREEN #12, #0, #0, #0\n"
                 "    LINE 0, #10, #10, 0, #20, #20, #4, 1, #0\n"        // (10,10)-(20,20),4,B
                 "    PSET 0, #100, #100, #1\n"
                 "    LINE 1, #5, #5, 1, #10, #0, #2, 0, #0\n"           // STEP(5,5)-STEP(10,0),2
                 "    LET {: POINTPOS(#0)}, !1\n    LET {: POINTPOS(#1)}, !2\n"
                 "    PSET 0, #300, #300, #1\n"
                 "    LINE 0, #32001, #0, 0, #330, #330, #3, 1, #0\n"   // -(330,330),3,B
                 "    LINE 0, #400, #10, 0, #410, #20, #5, 2, #0\n"      // (400,10)-(410,20),5,BF
                 "    LINE 0, #450, #30, 0, #440, #20, #32001, 2, #0\n"  // (450,30)-(440,20),,BF
                 "    PSET 0, #0, #479, #32001");
    ASSERT_EQ(p->end, RunEnd::normal);
    Framebuffer const& fb = p->rt.gfx.screen;
    // An outline of 11 by 11 pixels has 4 * 10 = 40 of them, each corner counted once.
    EXPECT_EQ(count(fb, 4), 40);
    EXPECT_EQ(fb.pixel(10, 10), 4);
    EXPECT_EQ(fb.pixel(20, 20), 4);
    // STEP(5,5) from (100,100) gives (105,105), and the second STEP counts from that new point,
    // not from the old position, which gives (115,105). POINTPOS then returns this end point.
    EXPECT_EQ(bounds(fb, 2), (Rect{105, 105, 115, 105}));
    EXPECT_EQ(p->singlevar(1), 115.0f);
    EXPECT_EQ(p->singlevar(2), 105.0f);
    // With the first point left out, the box starts at the last position, the (300,300) of the
    // PSET before it.
    EXPECT_EQ(bounds(fb, 3), (Rect{300, 300, 330, 330}));
    EXPECT_EQ(count(fb, 3), 4 * 30);
    // Both boxes are 11 by 11, so 242 pixels in all. The second names its corners from bottom
    // right to top left and must still be filled.
    EXPECT_EQ(count(fb, 5), 11 * 11 * 2);  // the second box took the first one's fill colour
    EXPECT_EQ(fb.pixel(445, 25), 5);
    EXPECT_EQ(fb.pixel(0, 479), 7);  // while the drawing colour is the COLOR one (7) again
}

TEST(GraphicsCircle, AspectPerModeAndExplicitAspect) {
    struct Case {
        int mode;
        char const* aspect;
        int rx, ry;
    };
    // The radius applies to the longer axis. With an aspect below 1 the height shrinks: 50 *
    // 0.72917 = 36.46 gives 36, and 50 * 0.41667 = 20.8 gives 20, so the fraction is dropped.
    // Above 1 the width shrinks instead: aspect 2 gives 50 / 2 = 25.
    Case const cases[] = {{9, "#!32001", 50, 36}, {8, "#!32001", 50, 20}, {12, "#!32001", 50, 50},
                          {9, "#2", 25, 50},      {12, "#!0.5", 50, 25},  {1000, "#!32001", 50, 50}};
    for (auto const& c : cases) {
        auto p = run("    SCREEN #" + std::to_string(c.mode) + ", #0, #0, #0\n" +
                     "    CIRCLE 0, #100, #100, #50, #3, #!32001, #!32001, " + c.aspect + "\n" +
                     "    LET {: POINTPOS(#0)}, !1\n    LET {: POINTPOS(#1)}, !2");
        ASSERT_EQ(p->end, RunEnd::normal) << c.mode;
        // In mode 9 the expected rectangle is {50, 64, 150, 136}. A stray pixel of colour 3
        // anywhere outside it would widen the bounds and fail the check.
        EXPECT_EQ(bounds(p->rt.gfx.screen, 3), (Rect{100 - c.rx, 100 - c.ry, 100 + c.rx, 100 + c.ry}))
            << c.mode << " " << c.aspect;
        EXPECT_EQ(p->singlevar(1), 100.0f);  // the graphics position ends at the centre
        EXPECT_EQ(p->singlevar(2), 100.0f);
    }
}

TEST(GraphicsCircle, ArcsWithPieLines) {
    // A minus sign on an angle asks for a line from the centre to that end of the arc, and the
    // angle itself is taken without the sign. Both circles therefore cover 1 to 2 radians, but
    // only the first has its radii drawn.
    auto p = run("    SCREEN #12, #0, #0, #0\n    CIRCLE 0, #100, #100, #50, #6, #!-1, #!-2, #!32001\n"
                 "    CIRCLE 0, #300, #100, #50, #5, #!1, #!2, #!32001");
    ASSERT_EQ(p->end, RunEnd::normal);
    Framebuffer const& fb = p->rt.gfx.screen;
    EXPECT_EQ(fb.pixel(100, 100), 6);  // both radii meet at the centre
    // Half way out along each radius (1 and 2 radians).
    auto lit_near = [&](int x, int y) { return fb.pixel(x - 1, y) == 6 || fb.pixel(x, y) == 6 || fb.pixel(x + 1, y) == 6; };
    // Half the radius is 25: 25 * cos(1) = 13.5 to the right and 25 * sin(1) = 21.0 up, which is
    // subtracted because y grows downwards. For 2 radians it is 10.4 to the left and 22.7 up. One
    // pixel to either side is allowed for rounding.
    EXPECT_TRUE(lit_near(100 + 13, 100 - 21));
    EXPECT_TRUE(lit_near(100 - 10, 100 - 23));
    EXPECT_EQ(fb.pixel(150, 100), 0);  // angle 0 is outside the arc
    EXPECT_EQ(fb.pixel(300, 100), 0);  // no pie lines without negative angles
    EXPECT_EQ(fb.pixel(300, 50), 5);   // the top of the arc, at about 1.57
    EXPECT_EQ(fb.pixel(350, 100), 0);
}

TEST(GraphicsPaint, WithAndWithoutColours) {
    auto p = run("    SCREEN #12, #0, #0, #0\n    COLOR #3\n"
                 "    LINE 0, #10, #10, 0, #50, #50, #32001, 1, #0\n"
                 "    PAINT 0, #20, #20, #32001, #32001, #0\n"  // the current fill, up to colour 3
                 "    LINE 0, #100, #10, 0, #150, #50, #2, 1, #0\n"
                 "    PAINT 0, #120, #20, #5, #2, #0\n"
                 "    PAINT 0, #-5, #-5, #9, #9, #0");          // from outside the screen: nothing
    ASSERT_EQ(p->end, RunEnd::normal);
    Framebuffer const& fb = p->rt.gfx.screen;
    // Outline and inside have the same colour here, so the whole square from 10 to 50, 41 pixels
    // each way, is counted.
    EXPECT_EQ(count(fb, 3), 41 * 41);
    // The inside runs from 101 to 149 and from 11 to 49. The outline counted next has two sides of
    // 51 with the corners and two of 39 without them, so it must be left untouched.
    EXPECT_EQ(count(fb, 5), 49 * 39);
    EXPECT_EQ(count(fb, 2), 2 * 51 + 2 * 39);
    EXPECT_EQ(count(fb, 9), 0);
    // A text in place of the colour is a tiling pattern, taken as no colour: the current fill
    // (here the last named colour, 9).
    auto q = run("    SCREEN #12, #0, #0, #0\n    LINE 0, #10, #10, 0, #50, #50, #15, 1, #0\n"
                 "    PAINT 0, #0, #0, #9, #15, #0\n    PAINT 0, #20, #20, \"x\", #15, #0");
    ASSERT_EQ(q->end, RunEnd::normal);
    // The first PAINT filled the outside of the box and stopped at its border of 15, so a 9 in
    // here can only come from the PAINT with the text.
    EXPECT_EQ(q->rt.gfx.screen.pixel(20, 20), 9);
    EXPECT_EQ(q->rt.gfx.screen.pixel(10, 10), 15);
}

TEST(GraphicsPoint, AfterPsetAndOffTheScreen) {
    auto p = run("    SCREEN #9, #0, #0, #0\n    PSET 0, #7, #9, #12\n"
                 "    LET {: POINTPOS(#0)}, !1\n    LET {: POINTPOS(#1)}, !2\n"
                 "    LET {: POINT(#7, #9)}, !3\n    LET {: POINT(#-7, #9)}, !4\n    LET {: POINT(#7, #9999)}, !5\n"
                 "    PRESET 0, #8, #9, #32001\n    LET {: POINT(#8, #9)}, !6");
    ASSERT_EQ(p->end, RunEnd::normal);
    EXPECT_EQ(p->singlevar(1), 7.0f);
    EXPECT_EQ(p->singlevar(2), 9.0f);
    EXPECT_EQ(p->singlevar(3), 12.0f);
    // Off the screen POINT gives 0 and raises no error, to the left of the edge as well as below
    // the 350 lines.
    EXPECT_EQ(p->singlevar(4), 0.0f);
    EXPECT_EQ(p->singlevar(5), 0.0f);
    // PRESET without a colour takes the background, 0, where PSET would take the colour of COLOR.
    EXPECT_EQ(p->singlevar(6), 0.0f);
}

TEST(GraphicsImages, GetPutRoundTripAndXorTwiceRestores) {
    for (int mode : {2, 8, 9, 12}) {
        // The block starts at element 2, so its header is found in %a0(2) and %a0(3) and not at
        // the start of the array. GETG from (10,5) to (50,35) includes both corners, hence 41 by
        // 31. The copy goes to x = 201, which is no multiple of 8, so its pixels have to be
        // shifted within their bytes.
        auto p = run("    SCREEN #" + std::to_string(mode) + ", #0, #0, #0\n"
                     "    CIRCLE 0, #30, #20, #15, #9, #!32001, #!32001, #!32001\n"
                     "    LINE 0, #10, #10, 0, #45, #30, #14, 0, #0\n"
                     "    DIM %a0, {: #400}\n"
                     "    GETG 0, #10, #5, 0, #50, #35, %a0(#2)\n"
                     "    PUTG 0, #201, #100, %a0(#2), 0\n"
                     "    PUTG 0, #20, #15, %a0(#2), 4\n"
                     "    PUTG 0, #20, #15, %a0(#2), 4\n"
                     "    LET {: %a0(#2)}, %1\n    LET {: %a0(#3)}, %2");
        ASSERT_EQ(p->end, RunEnd::normal) << mode << " " << p->number;
        Framebuffer const& fb = p->rt.gfx.screen;
        // The two XOR puts at (20,15) overlap the area that was read. Only if the second undoes
        // the first exactly does that area still match the copy made before them.
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 41; ++x)
                ASSERT_EQ(fb.pixel(201 + x, 100 + y), fb.pixel(10 + x, 5 + y)) << mode << " " << x << "," << y;
        // In the two-colour mode colour 14 is drawn as 1. Keeping just its lowest bit would give
        // 0.
        EXPECT_EQ(fb.pixel(10, 10), mode == 2 ? 1 : 14);
        EXPECT_EQ(p->intvar(1), 41);  // the block's header: width and height
        EXPECT_EQ(p->intvar(2), 31);
    }
}

TEST(GraphicsImages, FiveActions) {
    struct Case {
        int action, screen, image, result;
    };
    // The actions are 0 to store the image, 1 to store it inverted (15 - 6 = 9), 2 for AND (12 and
    // 10 give 8), 3 for OR (14) and 4 for XOR (6). An action of 7 gives the same as XOR.
    Case const cases[] = {{0, 9, 6, 6}, {1, 9, 6, 9}, {2, 12, 10, 8}, {3, 12, 10, 14}, {4, 12, 10, 6}, {7, 12, 10, 6}};
    for (auto const& c : cases) {
        auto p = run("    SCREEN #12, #0, #0, #0\n    PSET 0, #0, #0, #" + std::to_string(c.image) +
                     "\n    PSET 0, #5, #5, #" + std::to_string(c.screen) +
                     "\n    DIM %a0, {: #10}\n    GETG 0, #0, #0, 0, #0, #0, %a0(#0)\n"
                     "    PUTG 0, #5, #5, %a0(#0), " + std::to_string(c.action));
        ASSERT_EQ(p->end, RunEnd::normal);
        EXPECT_EQ(p->rt.gfx.screen.pixel(5, 5), c.result) << c.action;
    }
}

TEST(GraphicsClipping, FarOutsideCoordinatesDrawWhatShowsAndEnd) {
    // The coordinates reach both ends of the 16-bit range, and the STEP forms add up to sums
    // beyond it. The filled box covers the whole screen with 4 and hides the lines before it, so
    // whatever changes afterwards shows up in the count.
    auto p = run("    SCREEN #12, #0, #0, #0\n"
                 "    LINE 0, #0, #0, 0, #32767, #32767, #2, 0, #0\n"
                 "    LINE 0, #-32768, #-32768, 0, #32767, #479, #3, 0, #0\n"
                 "    LINE 0, #-32768, #-32768, 0, #32767, #32767, #4, 2, #0\n"
                 "    LINE 1, #32767, #32767, 1, #32767, #32767, #4, 1, #0\n"
                 "    CIRCLE 0, #320, #240, #30000, #5, #!32001, #!32001, #!32001\n"
                 "    CIRCLE 0, #320, #240, #!1e30, #5, #!1e30, #!-1e30, #!1e-30\n"
                 "    CIRCLE 1, #32767, #32767, #32767, #5, #!32001, #!32001, #!32001\n"
                 "    PAINT 0, #-32768, #32767, #5, #5, #0\n"
                 "    PSET 0, #32767, #-32768, #1");
    ASSERT_EQ(p->end, RunEnd::normal) << p->number;
    // The one circle that shows is the one whose radius cut to 16 bits is 0: a point.
    EXPECT_EQ(count(p->rt.gfx.screen, 4), 640 * 480 - 1);
    EXPECT_EQ(p->rt.gfx.screen.pixel(320, 240), 5);
}

TEST(GraphicsPalette, PaletteValuesPerMode) {
    // Of the three, only the first PALETTE has an effect: value 99 is above the limit of 63, and
    // colour 77 does not exist in this mode.
    auto p9 = run("    SCREEN #9, #0, #0, #0\n    PALETTE #1, #63\n    PALETTE #2, #99\n    PALETTE #77, #1");
    ASSERT_EQ(p9->end, RunEnd::normal);
    EXPECT_EQ(p9->rt.gfx.palette[1], (Rgb{255, 255, 255}));
    EXPECT_EQ(p9->rt.gfx.palette[2], (Rgb{0, 128, 0}));   // a value beyond 63 changes nothing
    EXPECT_EQ(p9->rt.gfx.palette[15], (Rgb{255, 255, 255}));  // colours 8..15 are the bright ones
    EXPECT_EQ(p9->rt.gfx.palette[8], (Rgb{159, 159, 159}));
    // The bitmap colour record keeps the mode's table: PALETTE of the 350-line mode leaves it.
    EXPECT_EQ(p9->rt.gfx.mycolors[1], 0x800000u);
    // Here the value is blue * 65536 + green * 256 + red: 255 * 65536 + 128 * 256 = 16744448.
    // Colour 300 is outside the table and must be passed over without an error.
    auto p12 = run("    SCREEN #12, #0, #0, #0\n    PALETTE #1, #&16744448\n    PALETTE #300, #&255");
    ASSERT_EQ(p12->end, RunEnd::normal);
    EXPECT_EQ(p12->rt.gfx.mycolors[1], 0xFF8000u);  // blue 255, green 128, red 0
    // The register keeps six bits: 128 / 4 = 32, and 32 * 255 / 63 = 129.5, shown as 130. That is
    // why it differs from the 128 kept in mycolors.
    EXPECT_EQ(p12->rt.gfx.palette[1], (Rgb{0, 130, 255}));  // as the 6-bit colour register shows it
    EXPECT_EQ(p12->rt.gfx.palette[7], (Rgb{192, 192, 192}));
    // In mode 8 the value given to PALETTE is itself a colour number, so colour 3 takes on the
    // bright red of colour 12.
    auto p8 = run("    SCREEN #8, #0, #0, #0\n    COLOR2 #15, #4\n    PALETTE #3, #12");
    EXPECT_EQ(p8->rt.gfx.palette[0], (Rgb{192, 0, 0}));  // the background through colour 0
    EXPECT_EQ(p8->rt.gfx.palette[3], (Rgb{255, 0, 0}));
}

TEST(GraphicsText, PrintLocateAndScrollInTheRomFonts) {
    auto p = run("    SCREEN #12, #0, #0, #0\n    COLOR #14\n    PRINTSEMI \"A\"\n"
                 "    LOCATE {: #30}, {: #80}, {: #1}\n    PRINTSEMI \"B\"\n    LET {: CSRLIN()}, !1\n"
                 "    PRINT \"\"\n    LET {: CSRLIN()}, !2");
    ASSERT_EQ(p->end, RunEnd::normal);
    Framebuffer const& fb = p->rt.gfx.screen;
    // 'A' of the 8x16 font at the top left was scrolled up one cell row by the last PRINT:
    // gone. 'B' moved from the bottom right cell to the row above.
    EXPECT_EQ(bounds(fb, 14).top, 28 * 16 + 2);  // the 'B' of the 8x16 font starts on its row 2
    EXPECT_GE(bounds(fb, 14).left, 79 * 8);
    // Filling the last cell of row 30 does not scroll yet. The PRINT after it does, and the cursor
    // stays on 30 because there is no row 31.
    EXPECT_EQ(p->singlevar(1), 30.0f);
    EXPECT_EQ(p->singlevar(2), 30.0f);
    // Text width is counted in pixels, 3 * 8 = 24 for three letters. FONT(1) gives the cell height
    // of the mode, 14 here. The letter is drawn in colour 7 because no COLOR was given.
    auto q = run("    SCREEN #9, #0, #0, #0\n    PRINTSEMI \"A\"\n    LET {: TEXTWIDTH(\"abc\")}, !1\n"
                 "    LET {: FONT(#1)}, !2\n    LET {: FONT(#6)}, !3\n    LET {: FONT(#2)}, !4\n"
                 "    LET {: FONTNAME$(#3)}, $1");
    ASSERT_EQ(q->end, RunEnd::normal);
    // Row 5 of the 8x14 'A' is 0xC6.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(q->rt.gfx.screen.pixel(x, 5), (0xC6 & (0x80 >> x)) ? 7 : 0) << x;
    EXPECT_EQ(q->singlevar(1), 24.0f);
    EXPECT_EQ(q->singlevar(2), 14.0f);
    EXPECT_EQ(q->singlevar(3), 8.0f);
    EXPECT_EQ(q->singlevar(4), 0.0f);
    EXPECT_EQ(q->stringvar(1), "SYSTEM");
}

TEST(GraphicsScreen, ClsClearsTheGraphicsScreenAndOnPaintIsNeverRun) {
    // The box fills all 307200 pixels, so CLS has to clear every one. The routine at the label
    // would set %1 to 7, so the 1 checked at the end shows that ONPAINT did not jump there.
    auto p = run("    SCREEN #12, #0, #0, #0\n    LINE 0, #0, #0, 0, #639, #479, #4, 2, #0\n"
                 "    LOCATE {: #10}, {: #10}, {: #1}\n    CLS\n    LET {: CSRLIN()}, !1\n"
                 "    ONPAINT never\n    LET #1, %1\n    END\nnever:\n    LET #7, %1");
    ASSERT_EQ(p->end, RunEnd::normal);
    EXPECT_EQ(count(p->rt.gfx.screen, 0), 640 * 480);
    EXPECT_EQ(p->singlevar(1), 1.0f);
    EXPECT_EQ(p->intvar(1), 1);
}

}  // namespace

namespace {

// The real dkqrun: --adapter decides which SCREEN modes exist; the error ends the run with
// its number as the exit code (1023 & 0xFF), and a bad value is a command-line error.
TEST(GraphicsAdapterOption, DecidesTheModesOfARealRun) {
    struct Case {
        char const* adapter;
        int mode, exit_code;
    };
    // An exit code holds only the low eight bits, so 1023 arrives as 255 and 1028 as 4. The two
    // errors can still be told apart, which the last row relies on.
    Case const cases[] = {{"vga", 12, 0},    {"ega", 12, 1023 & 0xFF}, {"ega", 9, 0},
                          {"cga", 9, 1023 & 0xFF}, {"cga", 2, 0},      {"none", 2, 1023 & 0xFF},
                          {"none", 0, 1028 & 0xFF}};  // no graphics mode: the LINE is in text mode
    for (auto const& c : cases) {
        RunOptions o;
        o.extra_args = {"--adapter", c.adapter};
        RunResult const r = run_dkqrun_listing("    SCREEN #" + std::to_string(c.mode) +
                                                   ", #0, #0, #0\n    LINE 0, #0, #0, 0, #9, #9, #1, 0, #0\n    END\n",
                                               o);
        EXPECT_EQ(r.exit_code, c.exit_code)
            << c.adapter << " " << c.mode << " " << r.stdout_text;
    }
    // Here the whole command line is given directly, without a listing. The wrong value must end
    // with code 2, and the message must name the option.
    RunResult const bad = run_dkqrun({"--adapter", "hercules", "X.EXE"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.stderr_text.find("--adapter"), std::string::npos);
}

}  // namespace
