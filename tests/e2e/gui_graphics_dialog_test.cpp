// DIALOG in the graphics modes end to end: a dialog with an edit field, a list, an option
// group and a check box in mode 12, drawn in pixels and driven by keys and by clicks in
// pixels, read back with DIALOG$; the framebuffer under it put back; the built-in file
// dialog of each cell height, and the file-open form over a temporary directory mapped as C:.
#include <gtest/gtest.h>

#include "core/graphics/rom_fonts.h"
#include "present/presenter.h"
#include "tests/e2e/gui_graphics_support.h"
#include "tests/support/in_process.h"

namespace {

std::string const screen12 = "    SCREEN #12, #0, #0, #0\n";
std::string const screen0 = "    SCREEN #0, #0, #0, #0\n";
// The whole screen in colour 3 under the dialog.
std::string const backdrop = "    LINE 0, #0, #0, 0, #639, #479, #3, 2, #0\n";

// The dialog at (40, 48) 400 x 200: its frame from (40, 48) to (456, 280), the inside from
// (48, 64). Controls (pixels on the screen): the edit field at (64, 80) 160 x 48, its text
// on the cell row 5 from column 9; Red, Green, Blue at (64, 144/160/176) 96 x 16; Bold at
// (176, 144); the file list at (288, 80) 128 x 128, its lines from pixel row 80, 16 high,
// text from column 37; OK at (64, 208) 64 x 48, Cancel at (144, 208) 80 x 48.
std::string const controls = "    DIM $a0, {: #10}\n"
                             "    LET \"edit,16,16,160,48,10,hello\", $a0(#0)\n"
                             "    LET \"radio,16,80,96,16,20,&Red,1\", $a0(#1)\n"
                             "    LET \"radio,16,96,96,16,21,Green\", $a0(#2)\n"
                             "    LET \"radio,16,112,96,16,23,Blue\", $a0(#3)\n"
                             "    LET \"check,128,80,96,16,30,Bold\", $a0(#4)\n"
                             "    LET \"filelist,240,16,128,128,40,*.TXT\", $a0(#5)\n"
                             "    LET \"OK,16,144,64,48,1,OK\", $a0(#6)\n"
                             "    LET \"pushbutton,96,144,80,48,2,Cancel\", $a0(#7)\n"
                             "    LET \"ltext,128,112,80,16,50,Label\", $a0(#8)\n"
                             "    DIALOG $a0(#0), #9, #40, #48, #400, #200, \"Test\"\n";

std::string const results = screen0 + dialog_results;

std::string const spec_dialog = screen12 + backdrop + mouse_on + controls + results;

TEST(GuiGraphicsDialog, DrawnInPixelsWithItsControls) {
    GraphicsRun run = run_graphics(spec_dialog, "", {}, listing_dir());
    EXPECT_EQ(run.console.result.exit_code, 130) << "the dialog waits and no more input can come";
    ASSERT_EQ(run.shot.width, 640);
    // The frame: a box in the dialog's text colour 7 filled with its back colour 1.
    for (auto [x, y] : {std::pair{40, 48}, {456, 48}, {40, 280}, {456, 280}, {40, 150}, {456, 150}, {200, 280}})
        EXPECT_EQ(colour_at(run.shot, x, y), 7) << x << "," << y;
    EXPECT_EQ(colour_at(run.shot, 45, 270), 1);
    EXPECT_EQ(colour_at(run.shot, 39, 150), 3) << "nothing drawn outside the frame";
    EXPECT_EQ(colour_at(run.shot, 457, 150), 3);
    EXPECT_EQ(colour_at(run.shot, 200, 281), 3);
    // The caption centred on the top cell row: 52 cells across, "Test" from column 29.
    EXPECT_TRUE(shows_cells(run.shot, 3, 29, "Test", 7, 1));
    // The edit field's text and the list's entries as text cells, in the controls' text
    // colour 7; the focused edit field's frame in the highlight colour 4.
    EXPECT_TRUE(shows_cells(run.shot, 5, 9, "hello", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 5, 37, "ONE.TXT", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 6, 37, "THREE.TXT", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 7, 37, "TWO.TXT", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 8, 37, "             ", 7, 1)) << "lines after the last entry are blank";
    EXPECT_GT(count_in(run.shot, {64, 80, 223, 127}, 4), 100) << "the focused field in the highlight colour";
    EXPECT_EQ(count_in(run.shot, {288, 80, 415, 207}, 4), 0);
}

TEST(GuiGraphicsDialog, DrivenByKeys) {
    for (auto const& c : dialog_key_cases) {
        GraphicsRun run = run_graphics(spec_dialog, c.keys, {}, listing_dir());
        ASSERT_EQ(run.console.result.exit_code, 0) << c.keys << run.console.result.stderr_text;
        EXPECT_EQ(run.console.rows[0], c.edit) << c.keys;
        EXPECT_EQ(run.console.rows[1], c.states) << c.keys;
    }
}

TEST(GuiGraphicsDialog, DrivenByClicksInPixels) {
    // Separate clicks need more than 10 ticks (0.55 s) between the polls that see them, or they
    // make a double click; a loaded machine can see a press late, so the waits leave room.
    struct Case {
        char const* keys;
        char const* states;
    };
    Case const cases[] = {
        {"{Click:80,166}{Wait:1000}{Click:190,150}{Wait:1000}{Click:90,230}", "010110"},
        {"{Click:80,182}{Wait:1000}{Click:190,150}{Wait:1000}{Click:190,159}{Wait:1000}{Click:180,230}", "101001"},
        {"{Click:300,100}{Wait:1000}{Click:90,230}", "100010"},
        // OK lies over x 64..127, Cancel over 144..223: a click between them is nothing.
        {"{Click:128,230}{Wait:1000}{Click:144,230}", "100001"},
        {"{Click:143,230}{Wait:1000}{Click:127,230}", "100010"},
    };
    for (auto const& c : cases) {
        GraphicsRun run = run_graphics(spec_dialog, c.keys, {}, listing_dir());
        ASSERT_EQ(run.console.result.exit_code, 0) << c.keys << run.console.result.stderr_text;
        EXPECT_EQ(run.console.rows[1], c.states) << c.keys;
    }
}

TEST(GuiGraphicsDialog, ClicksOnAListSelectLinesAndScroll) {
    std::string dir = make_temp_dir();
    for (int i = 0; i < 9; ++i) touch(dir + "/F" + std::to_string(i) + ".TXT");
    // At (0, 0) 300 x 130: the inside from (8, 16). The list at (24, 32) 96 x 80: lines from
    // pixel row 32 (cell row 2), 80 / 16 - 1 = 4 of them, text from column 4; its arrow
    // column from x = 24 + 96 - 8 - 1 = 111. The name field at (168, 32), text on row 2
    // from column 22.
    std::string const program = screen12 + mouse_on +
                                "    DIM $a0, {: #3}\n"
                                "    LET \"filelist,16,16,96,80,40,*.TXT\", $a0(#0)\n"
                                "    LET \"filenameR,160,16,128,48,41,\", $a0(#1)\n"
                                "    DIALOG $a0(#0), #2, #0, #0, #300, #130, \"\"\n"
                                "    END\n";
    // A selected line shows in the inverse pair: the face colour 1 on the text colour 7.
    struct Case {
        char const* keys;
        char const* first_line;  // what the list shows on its first line
        int first_colour;        // and in which colour
        char const* name;        // what the name field shows
    };
    Case const cases[] = {
        {"{Click:50,40}", "F0.TXT", 1, "F0.TXT"},
        {"{Click:50,80}", "F0.TXT", 7, "F3.TXT"},  // (80 - 32) / 16 = line 3, its first pixel row
        {"{Click:112,32}", "F0.TXT", 7, ""},       // the up arrow at the top: nothing to scroll
        {"{Click:112,90}{Wait:1000}{Click:112,90}", "F2.TXT", 7, ""},
        {"{Click:112,90}{Wait:1000}{Click:50,40}", "F1.TXT", 1, "F1.TXT"},
    };
    for (auto const& c : cases) {
        GraphicsRun run = run_graphics(program, c.keys, {}, dir);
        EXPECT_EQ(run.console.result.exit_code, 130) << c.keys;
        EXPECT_TRUE(shows_cells(run.shot, 2, 4, std::string(c.first_line) + "    ", c.first_colour, c.first_colour == 7 ? 1 : 7)) << c.keys;
        std::string name = c.name;
        name.resize(14, ' ');
        EXPECT_TRUE(shows_cells(run.shot, 2, 22, name, 7, 1)) << c.keys;
    }
}

TEST(GuiGraphicsDialog, TheEditCursorIsTheCellUnderItInverted) {
    // The field at (8, 32) 160 x 48 (dialog at 0, 0): its text on cell row 2 from column 2.
    // After "ab" and Right the cursor stands on the 'e' of "abhello", column 5.
    InProcess p;
    Framebuffer waiting;
    p.dos.set_presenter(std::make_unique<SnapshotAtWait>(p.rt.gfx.screen, waiting));
    p.dos.set_script(InputScript::parse("ab{Right}"));
    ASSERT_TRUE(p.load_listing(screen12 + "    DIM $a0, {: #1}\n"
                                          "    LET \"edit,0,16,160,48,10,hello\", $a0(#0)\n"
                                          "    DIALOG $a0(#0), #1, #0, #0, #200, #80, \"\"\n"
                                          "    END\n"));
    EXPECT_EQ(p.run(), RunEnd::abort);
    ASSERT_EQ(waiting.width(), 640);
    BitmapFont font = rom_font_8x16();
    auto cell_is = [&](Framebuffer const& fb, int col, char c, int set, int clear) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                bool bit = font.glyph(static_cast<uint8_t>(c))[y] & (0x80 >> x);
                if (fb.pixel(col * 8 + x, 32 + y) != (bit ? set : clear)) return false;
            }
        return true;
    };
    EXPECT_TRUE(cell_is(waiting, 5, 'e', 7 ^ 15, 1 ^ 15)) << "the cursor's cell inverted while the key is awaited";
    EXPECT_TRUE(cell_is(waiting, 4, 'h', 7, 1));
    EXPECT_TRUE(cell_is(waiting, 6, 'l', 7, 1));
    EXPECT_TRUE(cell_is(p.rt.gfx.screen, 5, 'e', 7, 1)) << "and put back once the wait ended";
}

TEST(GuiGraphicsDialog, ClosingPutsTheFramebufferBackPixelForPixel) {
    GraphicsRun plain = run_graphics(screen12 + backdrop + "    LINE 0, #100, #100, 0, #300, #200, #14, 2, #0\n" +
                                         mouse_on + "    END\n",
                                     "");
    ASSERT_EQ(plain.console.result.exit_code, 0) << plain.console.result.stderr_text;
    for (char const* keys : {"{Esc}", "{Click:180,230}", "{Tab}{Tab}{Tab}{Tab}{Tab}{Down}{Down}{Enter}{Tab}{Enter}"}) {
        GraphicsRun closed = run_graphics(screen12 + backdrop + "    LINE 0, #100, #100, 0, #300, #200, #14, 2, #0\n" +
                                              mouse_on + controls + "    END\n",
                                          keys, {}, listing_dir());
        ASSERT_EQ(closed.console.result.exit_code, 0) << keys << closed.console.result.stderr_text;
        EXPECT_EQ(first_difference(closed.shot, plain.shot), "") << keys;
    }
}

std::string file_form(std::string const& screen) {
    return screen + mouse_on +
           "    DIALOG45 \"Text files\\x00*.TXT\", \"\", \"\", \"Open\"\n" + screen0 +
           "    PRINT DIALOG$(#100)\n"
           "    PRINT DIALOG$(#101)\n"
           "    PRINTSEMI DIALOG$(#102)\n"
           "    PRINT DIALOG$(#103)\n"
           "    END\n";
}

GraphicsRun run_file_form(std::string const& program, std::string const& keys, std::string const& adapter = "vga") {
    std::string dir = file_dir();
    return run_graphics(program, keys, {"--drive", "C=" + dir, "--adapter", adapter}, dir);
}

TEST(GuiGraphicsFileDialog, TheLayoutOfEachCellHeight) {
    // The frame one cell around the layout's inside: (8, 8) 415 x 160 on 8-pixel rows,
    // (8, 16) 415 x 280 on 14-pixel rows (the inside from row 28) and (8, 16) 415 x 320 on
    // 16-pixel rows; the name field's text on its first cell row inside (row 5), from
    // column 5. On the 2-colour screens the dialog's colour 7 is the screen's white.
    struct Case {
        char const* screen;
        char const* adapter;
        int cell, left, top, right, bottom, fore;
    };
    Case const cases[] = {
        {"    SCREEN #2, #0, #0, #0\n", "vga", 8, 8, 8, 439, 184, 15},
        {"    SCREEN #8, #0, #0, #0\n", "vga", 8, 8, 8, 439, 184, 7},
        {"    SCREEN #9, #0, #0, #0\n", "vga", 14, 8, 14, 439, 322, 7},
        {"    SCREEN #12, #0, #0, #0\n", "vga", 16, 8, 16, 439, 368, 7},
        {"    SCREEN #1000, #0, #0, #0\n", "ega", 14, 8, 14, 439, 322, 7},
        {"    SCREEN #1000, #0, #0, #0\n", "cga", 8, 8, 8, 439, 184, 15},
    };
    for (auto const& c : cases) {
        std::string const what = std::string(c.screen) + c.adapter;
        GraphicsRun run = run_file_form(file_form(c.screen), "README.TXT", c.adapter);
        EXPECT_EQ(run.console.result.exit_code, 130) << what;
        int fore = c.fore;
        for (auto [x, y] : {std::pair{c.left, c.top}, {c.right, c.top}, {c.left, c.bottom}, {c.right, c.bottom}})
            EXPECT_EQ(colour_at(run.shot, x, y), fore) << what << " " << x << "," << y;
        EXPECT_EQ(colour_at(run.shot, c.left - 1, c.top + 20), 0) << what;
        EXPECT_EQ(colour_at(run.shot, c.right + 1, c.top + 20), 0) << what;
        EXPECT_EQ(colour_at(run.shot, c.left + 20, c.bottom + 1), 0) << what;
        // On the 2-colour screens text and face are both white: only the others show the text.
        if (fore == 7) {
            EXPECT_TRUE(shows_cells(run.shot, 5, 5, "README.TXT", 7, 1, c.cell)) << what;
        }
    }
}

TEST(GuiGraphicsFileDialog, OpenFormPicksAFileInMode12) {
    // The layout of 16-pixel rows: the inside from (16, 32). The file list at (32, 130), its
    // lines from pixel row 144; the directory list at (176, 178), lines from row 192 (C:,
    // OTHER, SUB); OK at (288, 34) 64 x 48, Cancel at (288, 96) 96 x 48.
    struct Case {
        char const* name;
        char const* keys;
        char const* file;
        char const* dir;
        char const* status;  // 102 then 103
    };
    Case const cases[] = {
        {"a click, then OK", "{Click:60,150}{Wait:1000}{Click:300,50}", "README.TXT", "", "10"},
        {"a double click", "{DoubleClick:60,150}", "README.TXT", "", "10"},
        {"into SUB, then a double click", "{Click:200,228}{Wait:1000}{DoubleClick:60,150}", "NOTES.TXT", "C:\\SUB", "10"},
        {"typed", "SUB\\NOTES.TXT{Enter}", "NOTES.TXT", "SUB", "10"},
        {"cancelled", "{Click:300,110}", "", "", "01"},
    };
    for (auto const& c : cases) {
        GraphicsRun run = run_file_form(file_form(screen12), c.keys);
        ASSERT_EQ(run.console.result.exit_code, 0) << c.name << run.console.result.stderr_text;
        EXPECT_EQ(run.console.rows[0], c.file) << c.name;
        EXPECT_EQ(run.console.rows[1], c.dir) << c.name;
        EXPECT_EQ(run.console.rows[2], c.status) << c.name;
    }
}

TEST(GuiGraphicsFileDialog, OpenFormShowsTheListsInMode12) {
    GraphicsRun run = run_file_form(file_form(screen12), "{Click:200,228}");
    EXPECT_EQ(run.console.result.exit_code, 130);
    // After choosing SUB: the file list shows its one text file, the directory list the
    // drive, SUB below it, and the directory text the path.
    EXPECT_TRUE(shows_cells(run.shot, 9, 5, "NOTES.TXT", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 10, 5, "          ", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 12, 23, "C:   ", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 13, 23, " SUB ", 7, 1));
    EXPECT_TRUE(shows_cells(run.shot, 12, 43, "C:", 7, 1)) << "the drive list";
    EXPECT_TRUE(shows_cells(run.shot, 10, 22, "C:\\SUB", 7, 1)) << "the directory text";
}

}  // namespace
