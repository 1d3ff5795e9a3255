// The DOS menu bar in the 480-line graphics mode end to end: the bar on the top cell row,
// pull-downs opened with F10 and with clicks in pixels, the arrows, Enter and Esc, greyed
// items, the framebuffer under a pull-down put back pixel for pixel, a menu shifted to fit,
// and the bar's height added to drawing, mouse and button positions.
#include <gtest/gtest.h>

#include "tests/e2e/gui_graphics_support.h"

namespace {

std::string const menus = "    SCREEN #12, #0, #0, #0\n" + two_menus;

// Drawing under where the menus open: filled boxes in three colours and a line across.
std::string const drawing_under = "    LINE 0, #0, #0, 0, #100, #60, #3, 2, #0\n"
                                  "    LINE 0, #20, #10, 0, #60, #90, #14, 2, #0\n"
                                  "    LINE 0, #0, #0, 0, #200, #120, #5, 0, #0\n";

// Waits for a key, then shows its length and codes on the text screen.
std::string const key_to_text = "wait_key:\n"
                                "    LET {: INKEY$()}, $1\n"
                                "    IF {(> f 0 LEN($1) #0) : t%0}, wait_key\n"
                                "    SCREEN #0, #0, #0, #0\n"
                                "    PRINTSEMI LEN($1)\n"
                                "    PRINTSEMI ASC(LEFT$($1, #1))\n"
                                "    PRINT ASC(RIGHT$($1, #1))\n"
                                "    END\n";

// Scripted input and what the program then shows on row 1 of the text screen.
struct Chosen {
    char const* keys;
    char const* printed;
};

void expect_chosen(std::string const& program, std::vector<Chosen> const& cases) {
    for (auto const& c : cases) {
        GraphicsRun run = run_graphics(program, c.keys);
        ASSERT_EQ(run.console.result.exit_code, 0) << c.keys << run.console.result.stderr_text;
        EXPECT_EQ(run.console.rows[1], c.printed) << c.keys;
    }
}

TEST(GuiGraphicsMenus, BarAndAnOpenPullDown) {
    GraphicsRun run = run_graphics(menus + key_to_text, "{F10}{Down}");
    EXPECT_EQ(run.console.result.exit_code, 130) << "the menu waits and no more input can come";
    ASSERT_EQ(run.shot.width, 640);
    ASSERT_EQ(run.shot.height, 480);
    // The bar: the top cell row (16 pixels) in the back colour 7, its edges at pixel rows 0
    // and 15 in the drawing colour 15; the titles drawn as cells, the text colour 4 on 7.
    EXPECT_EQ(colour_at(run.shot, 300, 8), 7);
    EXPECT_EQ(colour_at(run.shot, 300, 0), 15);
    EXPECT_EQ(colour_at(run.shot, 300, 15), 15);
    EXPECT_EQ(colour_at(run.shot, 300, 16), 0) << "the bar is one cell row high";
    EXPECT_TRUE(shows_cells(run.shot, 0, 0, "File", 4, 7, 16, true)) << "File in the text colour";
    EXPECT_TRUE(shows_cells(run.shot, 0, 5, "Edit", 4, 7, 16, true)) << "Edit in the text colour";
    // The File menu: pixels 0..48 across (the widest item, 4 cells, and two cells of edge),
    // rows 16..112 (five items and a row for the edge); edges one pixel inside in the text
    // colour, the inside in the back colour.
    EXPECT_EQ(colour_at(run.shot, 1, 50), 4) << "left edge";
    EXPECT_EQ(colour_at(run.shot, 47, 50), 4) << "right edge";
    EXPECT_EQ(colour_at(run.shot, 20, 111), 4) << "bottom edge";
    EXPECT_EQ(colour_at(run.shot, 20, 100), 7);
    EXPECT_EQ(colour_at(run.shot, 0, 50), 7);
    EXPECT_EQ(colour_at(run.shot, 48, 50), 7);
    EXPECT_EQ(colour_at(run.shot, 49, 50), 0) << "nothing drawn beside the menu";
    EXPECT_EQ(colour_at(run.shot, 20, 113), 0) << "nothing drawn below the menu";
    // Items on the cell rows 1.. from pixel column 8: New normal, Quit (the current item,
    // after Down skipped the separator and Grey) as a bar in the text colour.
    EXPECT_GT(count_in(run.shot, {8, 16, 39, 31}, 4), 20) << "New in the text colour";
    EXPECT_EQ(count_in(run.shot, {8, 16, 39, 31}, 1), 0);
    EXPECT_GT(count_in(run.shot, {8, 48, 39, 63}, 1), 20) << "Grey in the grey colour";
    EXPECT_EQ(count_in(run.shot, {8, 48, 39, 63}, 4), 0);
    EXPECT_GT(count_in(run.shot, {8, 64, 39, 79}, 4), 300) << "Quit highlighted: a bar in the text colour";
    EXPECT_GT(count_in(run.shot, {8, 64, 39, 79}, 7), 20) << "its text in the back colour";
    // The last pixel column of a character cell is blank in the font: there the bar shows.
    EXPECT_EQ(count_in(run.shot, {39, 64, 39, 79}, 4), 16) << "the bar covers the widest text";
    EXPECT_EQ(count_in(run.shot, {39, 48, 39, 63}, 4), 0) << "the bar stays on its own cell row";
    EXPECT_EQ(count_in(run.shot, {39, 80, 39, 95}, 4), 0);
}

TEST(GuiGraphicsMenus, EscPutsTheFramebufferBackPixelForPixel) {
    // The program waits for the key z; the pointer goes back to where it started (the
    // screen's centre) before it, so that only the menus can have left anything behind.
    for (int mode : {2, 9, 12}) {
        std::string const program = "    SCREEN #" + std::to_string(mode) + ", #0, #0, #0\n" + two_menus +
                                    drawing_under + mouse_on +
                                    "wait_z:\n"
                                    "    LET {: INKEY$()}, $1\n"
                                    "    IF {(> f 0 LEN($1) #0) : t%0}, wait_z\n"
                                    "    END\n";
        GraphicsRun plain = run_graphics(program, "z");
        ASSERT_EQ(plain.console.result.exit_code, 0) << mode << plain.console.result.stderr_text;
        ASSERT_EQ(plain.shot.width, 640) << mode;
        EXPECT_EQ(colour_at(plain.shot, 30, 40), mode == 2 ? 15 : 14) << mode << ": the drawing is under File";
        std::string const centre = "{Move:320," + std::to_string(plain.shot.height / 2) + "}z";
        for (std::string keys : {"{F10}{Esc}", "{F10}{Down}{Right}{Left}{Down}{Esc}", "{Click:8,4}{Click:48,4}{Esc}",
                                 "{Click:8,4}{Click:400,300}"}) {
            keys += centre;
            GraphicsRun closed = run_graphics(program, keys);
            ASSERT_EQ(closed.console.result.exit_code, 0) << mode << keys << closed.console.result.stderr_text;
            EXPECT_EQ(first_difference(closed.shot, plain.shot), "") << mode << keys;
        }
    }
}

TEST(GuiGraphicsMenus, ItemsChosenWithKeys) {
    std::vector<Chosen> const cases = {
        {"{F10}{Enter}", " 1  78  78"},
        {"{F10}{Down}{Enter}", " 1  81  81"},            // Down skips the separator and Grey
        {"{F10}{Down}{Down}{Down}{Enter}", " 2  0  59"},  // Down on the last item stays
        {"{F10}{Down}{Up}{Up}{Enter}", " 1  78  78"},
        {"{F10}{Right}{Down}{Enter}", " 1  80  80"},
        {"{F10}{Right}{Right}{Enter}", " 1  67  67"},  // Right on the last menu stays
        {"{F10}{Esc}x", " 1  120  120"},
    };
    expect_chosen(menus + key_to_text, cases);
}

TEST(GuiGraphicsMenus, ItemsChosenWithClicksInPixels) {
    // Titles: File over pixels 0..39, Edit 40..79 on the bar (y < 16); item i on the pixel
    // rows (i + 1) * 16 .. (i + 2) * 16 - 1.
    std::vector<Chosen> const cases = {
        {"{Click:8,4}{Click:16,20}", " 1  78  78"},
        {"{Click:8,15}{Click:16,68}", " 1  81  81"},
        {"{Click:48,4}{Click:60,36}", " 1  80  80"},
        {"{Click:8,4}{Click:48,4}{Click:48,20}", " 1  67  67"},                 // another title opens that menu
        {"{Click:8,4}{Click:16,52}{Click:16,36}{Click:16,20}", " 1  78  78"},  // greyed, separator: nothing
        {"{Click:8,4}{Click:400,300}x", " 1  120  120"},                        // a press elsewhere cancels
        {"{F10}{Click:20,84}", " 2  0  59"},
    };
    expect_chosen(menus + mouse_on + key_to_text, cases);
    // On 14-pixel rows item i lies on the rows (i + 1) * 14 .. (i + 2) * 14 - 1.
    std::vector<Chosen> const rows14 = {
        {"{Click:8,4}{Click:16,27}", " 1  78  78"},
        {"{Click:8,13}{Click:16,60}", " 1  81  81"},
        {"{Click:8,4}{Click:16,48}{Click:16,34}{Click:16,70}", " 2  0  59"},  // greyed, separator: nothing
    };
    expect_chosen("    SCREEN #9, #0, #0, #0\n" + two_menus + mouse_on + key_to_text, rows14);
}

TEST(GuiGraphicsMenus, AMenuTooWideIsShiftedToFitAndItsItemsFollow) {
    // Three titles of 19 letters put the fourth at column 60; its item of 19 letters is
    // shifted left until the menu's right edge is the last pixel column.
    std::string const long_titles =
        "    SCREEN #12, #0, #0, #0\n"
        "    MAINMENU \"Aaaaaaaaaaaaaaaaaaa\", \"Bbbbbbbbbbbbbbbbbbb\", \"Ccccccccccccccccccc\", \"Dd\", \"\", \"\", "
        "#32001, #32001, #32001, #32001, \"\"\n"
        "    SUBMENU #4, \"Wwwwwwwwwwwwwwwwwww\", #87\n"
        "    SUBMENU #4, \"Vv\", #86\n";
    // Dd starts at column 60 (pixel 480): 480 + 19 * 8 + 16 = 648 passes 640 by 8, so the
    // menu moves 9 pixels left, to 471..639.
    GraphicsRun open = run_graphics(long_titles + key_to_text, "{F10}{Right}{Right}{Right}{Down}");
    EXPECT_EQ(open.console.result.exit_code, 130);
    EXPECT_EQ(colour_at(open.shot, 638, 30), 4) << "the right edge on the screen";
    EXPECT_EQ(colour_at(open.shot, 639, 30), 7);
    EXPECT_EQ(colour_at(open.shot, 472, 30), 4) << "the left edge moved with it";
    EXPECT_EQ(colour_at(open.shot, 470, 30), 0);
    EXPECT_GT(count_in(open.shot, {479, 32, 630, 47}, 4), 1500) << "the highlight follows the shift";
    EXPECT_EQ(count_in(open.shot, {632, 32, 637, 47}, 4), 0);
    std::vector<Chosen> const cases = {
        {"{Click:500,4}{Click:620,20}", " 1  87  87"},
        {"{Click:500,4}{Click:474,36}", " 1  86  86"},
    };
    expect_chosen(long_titles + mouse_on + key_to_text, cases);
}

TEST(GuiGraphicsMenus, TheBarMovesDrawingAndMouseDown) {
    std::string const program = menus + mouse_on +
                                "    PSET 0, #300, #10, #12\n"
                                "    LET {: INKEY$()}, $1\n"
                                "    LET {: MOUSEY()}, %1\n"
                                "    LET {: POINT(#300, #10)}, %2\n"
                                "    SCREEN #0, #0, #0, #0\n"
                                "    PRINTSEMI %1\n"
                                "    PRINT %2\n"
                                "    END\n";
    GraphicsRun run = run_graphics(program, "{Move:100,116}");
    ASSERT_EQ(run.console.result.exit_code, 0) << run.console.result.stderr_text;
    EXPECT_EQ(run.console.rows[1], " 100  12") << "MOUSEY and POINT count from below the bar";
    GraphicsRun drawn = run_graphics(menus + "    PSET 0, #300, #10, #12\n    END\n", "");
    EXPECT_EQ(colour_at(drawn.shot, 300, 26), 12) << "y 10 is drawn 16 pixels lower";
    EXPECT_EQ(colour_at(drawn.shot, 300, 10), 7);
}

}  // namespace
