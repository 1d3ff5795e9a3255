// Console statements run in-process, where the run-time's own state can be looked at: the
// menu offset, the attribute folding, the printer column, what INPUT stores and how its line
// looks on a graphics screen while it waits.
#include <gtest/gtest.h>

#include "core/console/console.h"
#include "core/graphics/rom_fonts.h"
#include "dos/text/input_script.h"
#include "present/presenter.h"
#include "tests/support/in_process.h"

namespace {

TEST(ConsoleInProcess, ColourFolding) {
    struct Case {
        int f, b;
        int attribute, fore, back;
    };
    Case const cases[] = {{14, 0, 14, 6, 0},  {30, 1, 158, 6, 1},   {7, 12, 0x47, 7, 4}, {15, 15, 0x7F, 7, 7},
                          {16, 0, 128, 0, 0}, {47, 0, 128 + 15, 7, 0}, {0, 7, 0x70, 0, 7}, {31, 23, 0xFF, 7, 7}};
    for (auto const& c : cases) {
        InProcess p;
        int f = c.f, b = c.b;
        rtcolormax(p.rt, f, b);
        EXPECT_EQ(p.rt.attribute, c.attribute) << c.f << "," << c.b;
        EXPECT_EQ(f, c.fore) << c.f << "," << c.b;
        EXPECT_EQ(b, c.back) << c.f << "," << c.b;
    }
}

TEST(ConsoleInProcess, MenuOffsetMovesClsLocateAndCsrlin) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    CLS\n"
                               "    LET {: CSRLIN()}, !1\n"
                               "    LOCATE {: #1}, {: #4}, {: #1}\n"
                               "    LET {: CSRLIN()}, !2\n"
                               "    PRINTSEMI \"m\"\n"
                               "    END\n"));
    p.rt.menuoffsety = 1;  // as while a DOS menu bar takes the first row
    p.dos.text().screen.put(0, 0, '=', 0x70);
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.singlevar(1), 1.0f);
    EXPECT_EQ(p.singlevar(2), 1.0f);
    EXPECT_EQ(p.dos.text().screen.char_at(0, 0), '=') << "CLS keeps the menu bar";
    EXPECT_EQ(p.dos.text().screen.char_at(1, 3), 'm');
}

TEST(ConsoleInProcess, PrinterColumnAndPendingScroll) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    LPRINTON\n"
                               "    PRINTSEMI {: #5}\n"
                               "    LET {: POS(#0)}, !1\n"
                               "    LPRINTOFF\n"
                               "    LOCATE {: #25}, {: #80}, {: #1}\n"
                               "    PRINTSEMI \"x\"\n"
                               "    END\n"));
    p.dos.set_printer_path(p.dir + "/printer.out");
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.rt.pcurrentcol, 4) << "blank, 5, blank";
    EXPECT_EQ(p.singlevar(1), 1.0f) << "POS is the screen column, not the printer's";
    EXPECT_EQ(p.rt.pendingscroll, 1) << "the last cell is written, the scroll waits";
}

TEST(ConsoleInProcess, InputStoresTypedValues) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    INPUT %1\n"
                               "    INPUT &2\n"
                               "    INPUT !3\n"
                               "    INPUT $4\n"
                               "    END\n"));
    p.dos.set_presenter(make_headless_presenter("-3.99,70000{Enter}1e3{Enter}\"hi\", there{Enter}"));
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.intvar(1), -3);
    EXPECT_EQ(p.longvar(2), 70000);
    EXPECT_EQ(p.singlevar(3), 1000.0f);
    EXPECT_EQ(p.stringvar(4), "hi") << "the comma ends the string item too";
}

TEST(ConsoleInProcess, WaitingWithoutKeysAborts) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    INPUT $1\n    END\n"));
    EXPECT_EQ(p.run(), RunEnd::abort);
    EXPECT_EQ(p.number, 130u);
}

// Whether the cell at (row, col) of a graphics screen shows `c` in the ROM font of the
// cell, set bits in colour `set`, clear bits in colour `clear`.
bool cell_shows(Framebuffer const& fb, int cell_height, int row, int col, char c, int set, int clear) {
    BitmapFont font = rom_font_for_cell(cell_height);
    for (int y = 0; y < cell_height; ++y)
        for (int x = 0; x < 8; ++x) {
            bool bit = font.glyph(static_cast<uint8_t>(c))[y] & (0x80 >> x);
            if (fb.pixel(col * 8 + x, row * cell_height + y) != (bit ? set : clear)) return false;
        }
    return true;
}

TEST(ConsoleInProcess, InputOnAGraphicsScreenEchoesAndShowsItsCursorCellInverted) {
    // "ab? " is printed first, so the typed text starts in column 4 of the first cell row.
    struct Case {
        int mode, cell_height;
        char const* keys;
        char const* line;  // the cells from column 4 while the key is awaited
        int cursor;        // the column of the inverted cell
    };
    Case const cases[] = {
        {12, 16, "xyz", "xyz ", 7},          {12, 16, "xyz{Left}", "xyz ", 6},
        {9, 14, "q{Left}{Left}", "q ", 4},   {2, 8, "ab{Backspace}", "a  ", 5},
        {1000, 16, "xyz{Left}", "xyz ", 6},  {12, 16, "x{Enter}y", "xy ", 6},
    };
    for (auto const& c : cases) {
        InProcess p;
        Framebuffer waiting;
        p.dos.set_presenter(std::make_unique<SnapshotAtWait>(p.rt.gfx.screen, waiting));
        p.dos.set_script(InputScript::parse(c.keys));
        ASSERT_TRUE(p.load_listing("    SCREEN #" + std::to_string(c.mode) + ", #0, #0, #0\n"
                                   "    PRINTSEMI \"ab? \"\n"
                                   "    INPUTNOLF $1\n"
                                   "    INPUT $2\n"
                                   "    END\n"));
        EXPECT_EQ(p.run(), RunEnd::abort) << c.keys;
        ASSERT_EQ(waiting.width(), 640) << c.keys;
        int const white = c.mode == 2 ? 1 : 7, inverse = c.mode == 2 ? 1 : 15;
        std::string const line = c.line;
        for (int i = 0; i < static_cast<int>(line.size()); ++i) {
            int col = 4 + i;
            bool cursor = col == c.cursor;
            EXPECT_TRUE(cell_shows(waiting, c.cell_height, 0, col, line[i], cursor ? white ^ inverse : white,
                                   cursor ? inverse : 0))
                << c.keys << ": column " << col << (cursor ? " (the cursor, inverted)" : "");
            EXPECT_TRUE(cell_shows(p.rt.gfx.screen, c.cell_height, 0, col, line[i], white, 0))
                << c.keys << ": column " << col << " once the wait is over";
        }
    }
}

}  // namespace
