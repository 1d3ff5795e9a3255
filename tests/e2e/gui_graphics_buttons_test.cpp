// Buttons and the mouse on the graphics screens, end to end: every button type drawn in
// mode 12 (and in modes 9 and 2) read back from the screenshot, clicks in pixel coordinates
// read by INKEY$ and INPUT, marks, removal, CLS, the mouse functions in pixels and the mouse
// set up again by SCREEN.
#include <gtest/gtest.h>

#include "core/graphics/colour_tables.h"
#include "core/graphics/rom_fonts.h"
#include "tests/e2e/gui_support.h"
#include "tests/support/png_reader.h"

namespace {

std::string const screen12 = "    SCREEN #12, #0, #0, #0\n";
// Back to the text screen, so that what is printed next lands in the screen dump.
std::string const screen0 = "    SCREEN #0, #0, #0, #0\n";

struct Shot {
    ConsoleRun run;
    ScreenImage image;
};

Shot run_shot(std::string const& listing, std::string const& keys = "") {
    std::string const dir = make_temp_dir();
    Shot s;
    s.run = run_gui(listing, keys, {"--screenshot", dir + "/shot.png"}, dir);
    s.image = read_png(dir + "/shot.png");
    return s;
}

// The RGB a colour number shows on a 480-line screen with its palette as SCREEN sets it.
uint32_t rgb(int n) {
    Rgb const c = standard_rgb(n);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

int count_in(ScreenImage const& im, Rect r, uint32_t colour) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) n += im.at(x, y) == colour;
    return n;
}

// Whether cell (row, col) of a screen with `font`'s cells shows character c, fore on back.
::testing::AssertionResult cell_shows(ScreenImage const& im, BitmapFont font, int row, int col, uint8_t c,
                                      uint32_t fore, uint32_t back) {
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < 8; ++x) {
            bool const on = font.glyph(c)[y] & (0x80 >> x);
            uint32_t const got = im.at(col * 8 + x, row * font.height + y);
            if (got != (on ? fore : back))
                return ::testing::AssertionFailure() << "cell " << row << "," << col << " pixel " << x << "," << y
                                                     << " is " << std::hex << got;
        }
    return ::testing::AssertionSuccess();
}

// A 96 x 48 button at pixel (100, 100): yellow (14) on blue (1). In mode 12 the text goes to
// cell row 7 (pixels 112..127); a centred two-letter text to cell column 17, a mark to
// column 12 and its text from 13 on.
TEST(GuiGraphicsButtons, EveryTypeDrawnInMode12) {
    struct Case {
        char const* name;
        int type;
        bool face, framed, text, marks;
    };
    Case const cases[] = {
        {"push", 1, true, true, true, false},   {"option", 2, true, false, true, true},
        {"hot area", 3, false, false, false, false}, {"check", 4, true, false, true, true},
        {"frame", 5, true, true, false, false}, {"as push", 6, true, true, true, false},
        {"arrows", 7, true, true, false, false}, {"outline", 8, false, true, false, false},
    };
    BitmapFont const font = rom_font_8x16();
    uint32_t const fore = rgb(14), face = rgb(1), black = 0;
    for (auto const& c : cases) {
        Shot s = run_shot(screen12 + cbutton("OK", 65, c.type, 100, 100, 96, 48, 14, 1) + "    END\n");
        ASSERT_EQ(s.run.result.exit_code, 0) << c.name << s.run.result.stderr_text;
        ASSERT_EQ(s.image.width, 640) << c.name;
        ASSERT_EQ(s.image.height, 480) << c.name;
        ScreenImage const& im = s.image;
        // The bar covers the rectangle exactly: its corners, nothing beside them.
        EXPECT_EQ(im.at(103, 140), c.face ? face : black) << c.name;
        EXPECT_EQ(im.at(100, 147), c.face ? face : c.type == 8 ? fore : black) << c.name;
        EXPECT_EQ(im.at(99, 100), black) << c.name;
        EXPECT_EQ(im.at(196, 147), black) << c.name;
        EXPECT_EQ(im.at(100, 148), black) << c.name;
        // Type 8 is an outline in the text colour with the screen left inside (and, being
        // framed, the frame inside it).
        if (c.type == 8) {
            EXPECT_EQ(im.at(100, 100), fore);
            EXPECT_EQ(im.at(195, 120), fore);
            EXPECT_EQ(im.at(102, 102), black);
        }
        // The frame one pixel inside the edge, on all four sides.
        for (auto [x, y] : {std::pair{101, 130}, {150, 146}, {194, 130}, {150, 101}})
            EXPECT_EQ(im.at(x, y), c.framed ? fore : c.face ? face : black) << c.name << " at " << x << "," << y;
        if (c.text)
            EXPECT_TRUE(c.marks ? cell_shows(im, font, 7, 12, c.type == 2 ? 'o' : 219, fore, face) &&
                                      cell_shows(im, font, 7, 13, 'O', fore, face) &&
                                      cell_shows(im, font, 7, 14, 'K', fore, face)
                                : cell_shows(im, font, 7, 17, 'O', fore, face) &&
                                      cell_shows(im, font, 7, 18, 'K', fore, face))
                << c.name;
        else
            EXPECT_EQ(count_in(im, {104, 112, 184, 127}, fore), 0) << c.name << ": no text";
        // Type 7: a cell box at the top right and one at the bottom right, each with an
        // arrow stroke down its middle; elsewhere on the right edge only the frame.
        if (c.type == 7) {
            EXPECT_EQ(im.at(188, 100), fore);
            EXPECT_EQ(im.at(195, 115), fore);
            EXPECT_EQ(im.at(191, 108), fore);
            EXPECT_EQ(im.at(190, 103), fore) << "the head of the up arrow";
            EXPECT_EQ(im.at(188, 147), fore);
            EXPECT_EQ(im.at(191, 140), fore);
            EXPECT_EQ(im.at(190, 144), fore) << "the head of the down arrow";
            EXPECT_EQ(im.at(191, 124), face);
        } else {
            EXPECT_EQ(im.at(191, 108), c.face ? face : black) << c.name;
        }
    }
}

TEST(GuiGraphicsButtons, DrawnInModes9And2AndThePixelMode) {
    // 350-line screen: 14-line cells. A 160 x 42 button at (40, 28): cells 5.. wide 20, rows
    // 2..4, the text row 3 (pixels 42..55), "Go" at column 5 + 9 = 14.
    Shot nine = run_shot("    SCREEN #9, #0, #0, #0\n" + cbutton("Go", 65, 1, 40, 28, 160, 42, 0, 15) + "    END\n");
    ASSERT_EQ(nine.run.result.exit_code, 0) << nine.run.result.stderr_text;
    ASSERT_EQ(nine.image.height, 350);
    uint32_t const white = 0xFFFFFF;
    EXPECT_EQ(nine.image.at(40, 28), white);
    EXPECT_EQ(nine.image.at(199, 69), white);
    EXPECT_EQ(nine.image.at(41, 50), 0u) << "the frame";
    EXPECT_EQ(nine.image.at(200, 50), 0u);
    EXPECT_TRUE(cell_shows(nine.image, rom_font_8x14(), 3, 14, 'G', 0, white));
    EXPECT_TRUE(cell_shows(nine.image, rom_font_8x14(), 3, 15, 'o', 0, white));
    // Two-colour screen: a check button, white face, black mark and text, at (16, 8), 80 x 8
    // (one cell row): the mark at column 2, row 1.
    Shot two = run_shot("    SCREEN #2, #0, #0, #0\n" + cbutton("On", 65, 4, 16, 8, 80, 8, 0, 7) + "    END\n");
    ASSERT_EQ(two.run.result.exit_code, 0) << two.run.result.stderr_text;
    ASSERT_EQ(two.image.height, 200);
    EXPECT_TRUE(cell_shows(two.image, rom_font_8x8(), 1, 2, 219, 0, white));
    EXPECT_TRUE(cell_shows(two.image, rom_font_8x8(), 1, 3, 'O', 0, white));
    EXPECT_EQ(two.image.at(95, 15), white);
    EXPECT_EQ(two.image.at(96, 15), 0u);
    // The pixel-addressed mode counts from 0 (no text window to make up for): the same
    // pixels as mode 12's, with the text in 16-line cells.
    Shot pixels = run_shot("    SCREEN #1000, #0, #0, #0\n" + cbutton("OK", 65, 1, 100, 100, 96, 48, 14, 1) + "    END\n");
    ASSERT_EQ(pixels.run.result.exit_code, 0) << pixels.run.result.stderr_text;
    EXPECT_EQ(pixels.image.at(100, 100), rgb(1));
    EXPECT_EQ(pixels.image.at(195, 147), rgb(1));
    EXPECT_EQ(pixels.image.at(99, 100), 0u);
    EXPECT_EQ(pixels.image.at(196, 147), 0u);
    EXPECT_TRUE(cell_shows(pixels.image, rom_font_8x16(), 7, 17, 'O', rgb(14), rgb(1)));
}

TEST(GuiGraphicsButtons, TextRowBelowAMiddleRowAboveTheButtonAndInverseColours) {
    // A one-row button at y = 20 covers part of cell rows 1 and 2: row 1's top (16) lies
    // above the button, so the text goes to row 2. Equal colours draw the current ones
    // inverted: the face in the drawing colour (4), the text in the background (0).
    Shot s = run_shot(screen12 + "    COLOR #4\n" + cbutton("Hi", 65, 1, 100, 20, 96, 16, 9, 9) + "    END\n");
    ASSERT_EQ(s.run.result.exit_code, 0) << s.run.result.stderr_text;
    EXPECT_EQ(s.image.at(100, 20), rgb(4));
    EXPECT_EQ(s.image.at(195, 35), rgb(4));
    EXPECT_TRUE(cell_shows(s.image, rom_font_8x16(), 2, 17, 'H', 0, rgb(4)));
    EXPECT_TRUE(cell_shows(s.image, rom_font_8x16(), 2, 18, 'i', 0, rgb(4)));
}

TEST(GuiGraphicsButtons, ButtonsPartlyOrWhollyOffTheScreenDrawOnlyWhatShows) {
    // Sizes and positions come from the program: every type at the edges, past them, with
    // sizes of 0 and of 65535 (-1), in the 480- and 200-line modes. The run ends normally
    // and what lies on the screen is drawn.
    struct Place {
        int x, y, w, h;
    };
    Place const places[] = {{-5, -5, 20, 20}, {630, 470, 40, 40}, {0, 0, -1, -1}, {-32768, -32768, -1, -1},
                            {32767, 32767, 100, 100}, {10, 10, 0, 0}, {10, 10, 1, 1}, {10, 10, 3, 40}};
    for (char const* mode : {"12", "2"}) {
        std::string listing = "    SCREEN #" + std::string(mode) + ", #0, #0, #0\n";
        int key = 65;
        for (Place const& p : places)
            for (int type = 1; type <= 8; ++type)
                if (key < 65 + 20) listing += cbutton("Text", key++, type, p.x, p.y, p.w, p.h, 14, 1);
        listing += "    CLS\n";
        for (Place const& p : places)
            for (int type = 1; type <= 8; ++type) {
                listing += cbutton("Text", 65, type, p.x, p.y, p.w, p.h, 14, 1);
                listing += "    BUTTON13 #65\n    BUTTON12 #65\n";
            }
        Shot s = run_shot(listing + cbutton("", 66, 1, -5, -5, 20, 20, 14, 1) + "    END\n");
        ASSERT_EQ(s.run.result.exit_code, 0) << mode << s.run.result.stderr_text;
        uint32_t const face = std::string(mode) == "2" ? 0xFFFFFFu : rgb(1);
        // The last button covers -5..14 both ways, its frame on row and column 13.
        EXPECT_EQ(s.image.at(0, 0), face) << mode;
        EXPECT_EQ(s.image.at(12, 12), face) << mode;
        EXPECT_EQ(s.image.at(14, 14), face) << mode;
        EXPECT_EQ(s.image.at(15, 15), 0u) << mode;
    }
}

TEST(GuiGraphicsButtons, DrawingLeavesTheProgramsColourAndFill) {
    // After the button, LINE ... BF without a colour fills in the program's colour (4), not
    // the button's face or text colour.
    Shot s = run_shot(screen12 + "    COLOR #4\n" + cbutton("OK", 65, 1, 100, 100, 96, 48, 14, 1) +
                      "    LINE 0, #10, #10, 0, #20, #20, #32001, 2, #0\n    END\n");
    ASSERT_EQ(s.run.result.exit_code, 0) << s.run.result.stderr_text;
    EXPECT_EQ(s.image.at(15, 15), rgb(4));
    EXPECT_EQ(s.image.at(10, 10), rgb(4));
}

TEST(GuiGraphicsButtons, MarksRemovalAndCls) {
    std::string const two = screen12 + cbutton("Opt", 66, 2, 100, 100, 96, 48, 14, 1) +
                            cbutton("Chk", 67, 4, 100, 200, 96, 48, 14, 1);
    BitmapFont const font = rom_font_8x16();
    uint32_t const fore = rgb(14), face = rgb(1);
    Shot marked = run_shot(two + "    BUTTON13 #66\n    BUTTON13 #67\n    END\n");
    ASSERT_EQ(marked.run.result.exit_code, 0) << marked.run.result.stderr_text;
    // Cell row 7 for the first, 200 / 16 = 12 + 1 = 13 for the second.
    EXPECT_TRUE(cell_shows(marked.image, font, 7, 12, 4, fore, face));
    EXPECT_TRUE(cell_shows(marked.image, font, 13, 12, 'X', fore, face));
    Shot cleared = run_shot(two + "    BUTTON13 #66\n    BUTTON14 #66\n    BUTTON13 #67\n    BUTTON14 #67\n    END\n");
    EXPECT_TRUE(cell_shows(cleared.image, font, 7, 12, 'o', fore, face));
    EXPECT_TRUE(cell_shows(cleared.image, font, 13, 12, 219, fore, face));
    // BUTTON 12 erases the area in the background; the other button stays.
    Shot removed = run_shot(two + "    BUTTON12 #66\n    END\n");
    EXPECT_EQ(count_in(removed.image, {100, 100, 195, 147}, 0), 96 * 48);
    EXPECT_EQ(removed.image.at(103, 240), face);
    Shot cls = run_shot(two + "    CLS\n    END\n");
    EXPECT_EQ(count_in(cls.image, {0, 0, 639, 479}, 0), 640 * 480);
}

// A push button with key 65 at pixels 100..195 x 100..147 of mode 12, the mouse on.
std::string const mode12_button = screen12 + mouse_on + cbutton("OK", 65, 1, 100, 100, 96, 48, 14, 1);
// The key INKEY$ read goes to $1; back in text mode its codes are printed on row 1.
std::string const wait_key_then_print = "wait_key:\n"
                                        "    LET {: INKEY$()}, $1\n"
                                        "    IF {(> f 0 LEN($1) #0) : t%0}, wait_key\n" +
                                        screen0 +
                                        "    PRINTSEMI LEN($1)\n"
                                        "    PRINT ASC(LEFT$($1, #1))\n";

TEST(GuiGraphicsButtons, ClickInPixelsReadByInkey) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    Case const cases[] = {
        {"{Click:100,100}", " 1  65"},
        {"{Click:195,147}", " 1  65"},              // the bottom right pixel
        {"{Click:196,147}{Click:12,13}x", " 1  120"},  // beside it, and a cell position: no key
        {"{Click:100,148}{Click:150,120}", " 1  65"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(mode12_button + wait_key_then_print + "    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.printed) << c.keys;
    }
}

TEST(GuiGraphicsButtons, ClickEndsInputAndTheNextInkeyReadsTheButton) {
    ConsoleRun run = run_gui(mode12_button + "    INPUT $2\n" + wait_key_then_print + "    PRINT $2\n    END\n",
                             "ab{Click:150,120}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], " 1  65");
    EXPECT_EQ(run.rows[1], "ab");
}

// INKEY$ collected into $3 until an x arrives.
std::string const collect = "collect:\n"
                            "    LET {: INKEY$()}, $1\n"
                            "    IF {(> f 0 LEN($1) #0) : t%0}, collect\n"
                            "    LET {(+ f 0 $3 $1) : t$0}, $3\n"
                            "    IF {(= f 0 $1 \"x\") : t%0}, collect\n";

TEST(GuiGraphicsButtons, HoldingDeliversOnceAndClsRemovesTheButtons) {
    ConsoleRun held = run_gui(mode12_button + collect + screen0 + "    PRINT $3\n    END\n",
                              "{Press:150,120}{Wait:300}{Release:150,120}x");
    ASSERT_EQ(held.result.exit_code, 0) << held.result.stderr_text;
    EXPECT_EQ(held.rows[0], "Ax");
    ConsoleRun twice = run_gui(mode12_button + collect + screen0 + "    PRINT $3\n    END\n",
                               "{Click:150,120}{DoubleClick:150,120}x");
    EXPECT_EQ(twice.rows[0], "AAAx");
    // After CLS the old button's place gives nothing; a new one elsewhere works.
    ConsoleRun cls = run_gui(mode12_button + "    CLS\n" + cbutton("New", 90, 1, 300, 300, 40, 20, 14, 1) + collect +
                                 screen0 + "    PRINT $3\n    END\n",
                             "{Click:150,120}{Click:310,310}x");
    ASSERT_EQ(cls.result.exit_code, 0) << cls.result.stderr_text;
    EXPECT_EQ(cls.rows[0], "Zx");
}

std::string const readings_to_vars = "    LET {: MOUSEX()}, !1\n"
                                     "    LET {: MOUSEY()}, !2\n"
                                     "    LET {: MOUSEB()}, !3\n";
std::string const print_vars = "    PRINTSEMI !1\n    PRINTSEMI !2\n    PRINT !3\n";

TEST(GuiGraphicsMouse, FunctionsCountPixels) {
    ConsoleRun run = run_gui(screen12 + "    LET {: MOUSEON()}, !4\n" + readings_to_vars + "    LET !1, !5\n" +
                                 readings_to_vars + screen0 + "    PRINTSEMI !4\n    PRINTSEMI !5\n" + print_vars +
                                 "    END\n",
                             "{Move:600,470}{Press:639,479}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // MOUSEX took the move; MOUSEY and MOUSEB the press, one event a poll.
    EXPECT_EQ(run.rows[0], "-1  600  639  479  1");
}

TEST(GuiGraphicsMouse, MenuBarMovesMouseYAndButtonsDown) {
    // The bar takes the top cell row (16 pixels): MOUSEY counts below it, and a button placed
    // at y = 100 lies from pixel 116 on.
    std::string const menu = "    MAINMENU \"File\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n";
    ConsoleRun run = run_gui(screen12 + menu + mouse_on + "    LET {: MOUSEY()}, !1\n" +
                                 cbutton("OK", 65, 1, 100, 100, 96, 48, 14, 1) + collect + screen0 +
                                 "    PRINT $3\n    PRINT !1\n    END\n",
                             "{Move:0,100}{Click:150,115}{Click:150,116}{Click:150,163}{Click:150,164}x");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "File") << "SCREEN 0 draws the bar again";
    EXPECT_EQ(run.rows[1], "AAx") << "from pixel 116 to 163";
    EXPECT_EQ(run.rows[2], " 84");
}

TEST(GuiGraphicsMouse, ScreenSetsTheMouseUpAgainForTheNewMode) {
    // Text mode first: the virtual 640 x 200 screen in cells (one event a poll). SCREEN 12
    // puts the pointer at the new screen's centre; back in text mode, at the centre of the
    // virtual screen, in cells, with the pointer cell drawn there.
    std::string const listing = mouse_on + readings_to_vars + "    LET !1, !10\n    LET !2, !11\n" + screen12 +
                                "    LET {: MOUSEX()}, !12\n    LET {: MOUSEY()}, !13\n" + screen0 +
                                "    LET {: MOUSEX()}, !14\n    LET {: MOUSEY()}, !15\n" +
                                "    PRINTSEMI !10\n    PRINTSEMI !11\n    PRINTSEMI !12\n    PRINT !13\n"
                                "    PRINTSEMI !14\n    PRINT !15\n    END\n";
    ConsoleRun run = run_gui(listing, "{Move:600,150}{Move:0,0}{Release:0,0}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], " 76  1  320  240");
    EXPECT_EQ(run.rows[1], " 41  13");
    EXPECT_EQ(attr_at(run, 13, 41), 0xF8);
    // The range is the new screen's: 470 is not cut to the text screen's 199.
    ConsoleRun range = run_gui(mouse_on + screen12 + readings_to_vars + screen0 + print_vars + "    END\n",
                               "{Move:610,470}{Move:610,470}{Press:610,470}");
    ASSERT_EQ(range.result.exit_code, 0) << range.result.stderr_text;
    EXPECT_EQ(range.rows[0], " 610  470  1");
    // Without MOUSEON, SCREEN does not turn the mouse on.
    ConsoleRun off = run_gui(screen12 + "    LET {: MOUSEX()}, !1\n" + screen0 + "    PRINT !1\n    END\n", "");
    EXPECT_EQ(off.rows[0], "-1");
}

TEST(GuiGraphicsMouse, PointerIsNeverInTheFramebuffer) {
    // The pointer's arrow stands at the centre (320, 240) after MOUSEON; POINT and the
    // screenshot see the program's pixels only.
    Shot s = run_shot(screen12 + "    LINE 0, #300, #230, 0, #340, #260, #4, 2, #0\n" + mouse_on +
                      "    LET {: POINT(#321, #242)}, !1\n    LET {: POINT(#320, #240)}, !2\n    END\n");
    ASSERT_EQ(s.run.result.exit_code, 0) << s.run.result.stderr_text;
    EXPECT_EQ(count_in(s.image, {300, 230, 340, 260}, rgb(4)), 41 * 31);
    ConsoleRun points = run_gui(screen12 + "    LINE 0, #300, #230, 0, #340, #260, #4, 2, #0\n" + mouse_on +
                                    "    LET {: POINT(#321, #242)}, !1\n    LET {: POINT(#320, #240)}, !2\n" + screen0 +
                                    "    PRINTSEMI !1\n    PRINT !2\n    END\n",
                                "");
    ASSERT_EQ(points.result.exit_code, 0) << points.result.stderr_text;
    EXPECT_EQ(points.rows[0], " 4  4");
}

}  // namespace
