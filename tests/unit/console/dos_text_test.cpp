// The DOS text back end on its own: the character operation against the video memory model,
// the BIOS cursor and the keyboard buffer.
#include <gtest/gtest.h>

#include <string>

#include "core/console/console_state.h"
#include "core/graphics/graphics_state.h"
#include "dos/text/dos_text.h"

namespace {

// Console and graphics state are handed to cprint2 as arguments, so a test can change them between
// two characters. Rows and columns given to locate and read from the screen count from 0, while
// the window fields count from 1.
struct Fixture {
    ConsoleState cs;
    GraphicsState gs;
    DosText text;

    // The result is the state to pass in with the next character: 0 for nothing open, 1 for a
    // scroll still owed after the bottom right cell, 2 just after a wrap. A caller that drops it
    // loses the owed scroll.
    int16_t out(uint8_t ch, int16_t state, uint8_t attr = 7) { return text.cprint2(cs, gs, attr, ch, state); }
    // Hands each result on to the next character, so a wrap or an owed scroll in the middle of the
    // string is settled by the character that follows.
    int16_t out(std::string const& s, int16_t state) {
        for (char c : s) state = out(static_cast<uint8_t>(c), state);
        return state;
    }
    // Trailing blanks are cut, so an empty string means a blank row. Attributes do not show here
    // and have to be checked with attr_at.
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < TextScreen::columns; ++c) s.push_back(static_cast<char>(text.screen.char_at(r, c)));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    void window(int left, int top, int right, int bottom) {
        cs.imincol = static_cast<int16_t>(left);
        cs.iminrow = static_cast<int16_t>(top);
        cs.imaxcol = static_cast<int16_t>(right);
        cs.imaxrow = static_cast<int16_t>(bottom);
    }
    // Row r gets 40 copies of the letter 'a' + r, so a row that moved still tells where it came
    // from: 'd' is row 3.
    void fill_rows(int rows) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 40; ++c) text.screen.put(r, c, static_cast<uint8_t>('a' + r), 7);
    }
};

TEST(DosText, BottomRightCellDefersTheScroll) {
    Fixture f;
    f.text.screen.put(0, 0, 'T', 7);
    f.text.locate(24, 79);
    EXPECT_EQ(f.out('A', 0), 1);
    EXPECT_EQ(f.row(0), "T") << "nothing scrolled yet";
    EXPECT_EQ(f.text.screen.cursor_row(), 24);
    EXPECT_EQ(f.text.screen.cursor_col(), 79);
    // With state 1 the carriage return carries out the owed scroll and no second one. T leaves row
    // 0 and A goes from row 24 to 23; two scrolls would have put it on row 22.
    EXPECT_EQ(f.out(13, 1), 0);
    EXPECT_EQ(f.row(0), "");
    EXPECT_EQ(f.row(23), std::string(79, ' ') + "A");
    EXPECT_EQ(f.row(24), "");
    EXPECT_EQ(f.text.screen.cursor_row(), 24);
    EXPECT_EQ(f.text.screen.cursor_col(), 0);
    // A line end after the deferred scroll is done by it: exactly one scroll.
    EXPECT_EQ(f.out(10, 0), 0);
    // The line feed came with state 0, so it scrolls by itself and takes A from row 23 to 22.
    EXPECT_EQ(f.row(22), std::string(79, ' ') + "A");
}

TEST(DosText, PendingScrollThenACharacter) {
    Fixture f;
    f.text.locate(24, 79);
    int16_t s = f.out('A', 0);
    // The owed scroll comes before the drawing: A moves up to row 23, and B lands at the start of
    // the freed row 24.
    s = f.out('B', s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(f.row(23), std::string(79, ' ') + "A");
    EXPECT_EQ(f.row(24), "B");
}

TEST(DosText, WrapStateSwallowsOneLineEnd) {
    Fixture f;
    // Eighty characters fill row 0 exactly, so the cursor is already on row 1. State 2 records
    // that, and without it a return after a full line would leave an empty line behind.
    int16_t s = f.out(std::string(80, 'x'), 0);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(f.text.screen.cursor_row(), 1);
    EXPECT_EQ(f.text.screen.cursor_col(), 0);
    s = f.out(13, s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(f.text.screen.cursor_row(), 1) << "swallowed";
    s = f.out(13, s);
    EXPECT_EQ(f.text.screen.cursor_row(), 2) << "the second one counts";
}

TEST(DosText, LineEndOnTheBottomRowScrollsOnlyTheWindow) {
    Fixture f;
    f.fill_rows(12);
    f.window(5, 3, 20, 6);  // columns 5..20, rows 3..6 (1-based)
    // Counted from 0 the window is rows 2 to 5 and columns 4 to 19, so this is its lower left cell
    // and a line end here has to scroll.
    f.text.locate(5, 4);
    EXPECT_EQ(f.out(13, 0), 0);
    EXPECT_EQ(f.text.screen.cursor_row(), 5);
    EXPECT_EQ(f.text.screen.cursor_col(), 4);
    std::string const row_c(40, 'c');
    EXPECT_EQ(f.row(1), std::string(40, 'b'));
    // Sixteen columns take the d of row 3, and the cells on either side keep their c.
    EXPECT_EQ(f.row(2), std::string(4, 'c') + std::string(16, 'd') + std::string(20, 'c'));
    EXPECT_EQ(f.row(4), std::string(4, 'e') + std::string(16, 'f') + std::string(20, 'e'));
    EXPECT_EQ(f.row(5), std::string(4, 'f') + std::string(16, ' ') + std::string(20, 'f'));
    EXPECT_EQ(f.row(6), std::string(40, 'g'));
}

TEST(DosText, ScrollFillUsesTheAttributeInTextModeOnly) {
    Fixture f;
    f.text.locate(24, 0);
    f.out(13, 0, 0x1E);
    EXPECT_EQ(f.text.screen.attr_at(24, 40), 0x1E);
    // In a graphics mode the cells are pixels of the graphics screen, and the rows a scroll
    // frees are colour 0 whatever the attribute.
    f.gs.screenmode = 12;
    f.gs.colourcount = 16;
    f.gs.screen.resize(640, 480);
    f.gs.screen.fill(5);
    f.cs.charysize = 16;
    f.cs.imaxrow = 30;
    f.text.locate(29, 0);
    f.out(13, 0, 0x1E);
    EXPECT_EQ(f.gs.screen.pixel(320, 479), 0);
    EXPECT_EQ(f.gs.screen.pixel(320, 464), 0);
    EXPECT_EQ(f.gs.screen.pixel(320, 463), 5);
    EXPECT_EQ(f.text.screen.attr_at(24, 40), 0x1E);  // the text screen is not touched
}

TEST(DosText, GraphicsCellsAreDrawnInTheRomFontOfTheCell) {
    struct Case {
        int height, rows;
        uint8_t attribute;
        uint8_t fg;
    };
    for (auto c : {Case{8, 25, 0x0E, 14}, Case{14, 25, 0x1C, 12}, Case{16, 30, 0x07, 7}}) {
        Fixture f;
        f.gs.screenmode = 9;
        f.gs.colourcount = 16;
        f.gs.screen.resize(640, c.height * c.rows);
        f.cs.charysize = static_cast<int16_t>(c.height);
        f.cs.imaxrow = static_cast<int16_t>(c.rows);
        // Row 1, column 2 covers x 16 to 23 and y from one cell height up to just below two, which
        // is 14 to 27 for the 14-line cell.
        f.text.locate(1, 2);
        f.out(0xDB, 0, c.attribute);  // the full block fills its cell
        for (int y = c.height; y < 2 * c.height; ++y)
            for (int x = 16; x < 24; ++x) ASSERT_EQ(f.gs.screen.pixel(x, y), c.fg) << c.height;
        EXPECT_EQ(f.gs.screen.pixel(24, c.height), 0);
        EXPECT_EQ(f.text.screen.cursor_col(), 3);
        f.text.locate(1, 2);
        f.out(0xDB, 0, static_cast<uint8_t>(0x80 | c.fg));  // bit 7: XORed, so the cell is clear again
        EXPECT_EQ(f.gs.screen.pixel(20, c.height + 3), 0);
    }
}

TEST(DosText, CursorCodesStayInsideTheWindow) {
    struct Case {
        int row, col;  // 0-based start
        uint8_t code;
        int want_row, want_col;
    };
    // Window columns 10..20, rows 5..8 (1-based) = BIOS rows 4..7, columns 9..19.
    Case const cases[] = {
        {5, 9, 29, 5, 9},   {5, 12, 29, 5, 11}, {4, 12, 30, 4, 12}, {6, 12, 30, 5, 12},
        {7, 12, 31, 7, 12}, {5, 12, 31, 6, 12}, {7, 19, 11, 4, 9},  {6, 15, 7, 6, 15},
    };
    // Codes 29, 30 and 31 step left, up and down and stop at the window's edge without scrolling:
    // 31 on row 7 stays there. Code 11 goes to the window's top left cell, and 7 leaves the cursor
    // where it is.
    for (auto const& c : cases) {
        Fixture f;
        f.window(10, 5, 20, 8);
        f.text.locate(c.row, c.col);
        EXPECT_EQ(f.out(c.code, 0), 0);
        EXPECT_EQ(f.text.screen.cursor_row(), c.want_row) << int(c.code) << " from " << c.row << "," << c.col;
        EXPECT_EQ(f.text.screen.cursor_col(), c.want_col) << int(c.code) << " from " << c.row << "," << c.col;
    }
}

TEST(DosText, Code28WritesABlankAndMovesOn) {
    Fixture f;
    f.out("ab", 0);
    f.text.locate(0, 0);
    f.out(28, 0);
    EXPECT_EQ(f.row(0), " b");
    EXPECT_EQ(f.text.screen.cursor_col(), 1);
}

TEST(DosText, FormFeedClearsTheWindowAndHomes) {
    Fixture f;
    f.fill_rows(10);
    f.window(10, 5, 20, 8);
    f.text.locate(7, 15);
    f.out(12, 0, 0x47);
    // The 1-based columns 10 to 20 are indexes 9 to 19, eleven cells. Rows 5 to 8 are indexes 4 to
    // 7, so row 8 is the first one below the window.
    EXPECT_EQ(f.row(4), std::string(9, 'e') + std::string(11, ' ') + std::string(20, 'e'));
    EXPECT_EQ(f.row(8), std::string(40, 'i'));
    EXPECT_EQ(f.text.screen.attr_at(4, 9), 0x47);
    EXPECT_EQ(f.text.screen.attr_at(4, 8), 7);
    EXPECT_EQ(f.text.screen.cursor_row(), 4);
    EXPECT_EQ(f.text.screen.cursor_col(), 9);
}

TEST(DosText, ClsClearsBelowTheMenuBar) {
    Fixture f;
    f.fill_rows(25);
    f.cs.menuoffsety = 1;
    f.text.cls(f.cs, 0x17);
    EXPECT_EQ(f.row(0), std::string(40, 'a'));
    EXPECT_EQ(f.row(1), "");
    EXPECT_EQ(f.text.screen.attr_at(24, 79), 0x17);
    // The row is in the high byte and the column in the low byte, so this is row 1, column 0: home
    // lies below the menu bar.
    EXPECT_EQ(f.text.csrlin(), 0x0100);
}

TEST(DosText, WindowBeyondTheScreenNeverWritesOutside) {
    Fixture f;
    f.window(70, 20, 200, 90);
    f.text.locate(24, 78);
    int16_t s = 0;
    // The part of the window that is on the screen has 11 columns and 6 rows, 66 cells, so 500
    // characters must run past it.
    for (int i = 0; i < 500; ++i) s = f.out(static_cast<uint8_t>('0' + i % 10), s);
    s = f.out(13, s);
    // Off-screen cells are simply lost, and nothing crashes; the cursor stays findable.
    EXPECT_GE(f.text.screen.cursor_row(), 0);
    EXPECT_EQ(f.row(0), "");
}

TEST(DosText, KeyboardBuffer) {
    DosText text;
    EXPECT_EQ(text.getch(), 0) << "empty: no wait";
    EXPECT_EQ(text.testch(), 0);
    // The high byte is the scan code and the low byte the character. F1, 0x3B00, has character 0
    // but is not 0 as a word, which leaves 0 free to mean an empty buffer.
    text.keys.push(0x1E61);
    text.keys.push(0x3B00);
    EXPECT_EQ(text.testch(), 0x1E61);
    EXPECT_EQ(text.testch(), 0x1E61) << "testch leaves it";
    EXPECT_EQ(text.getch(), 0x1E61);
    EXPECT_EQ(text.getch(), 0x3B00);
    EXPECT_EQ(text.getch(), 0);
}

TEST(DosText, KeyboardBufferHoldsFifteenKeys) {
    KeyBuffer b;
    for (int i = 1; i <= 15; ++i) EXPECT_TRUE(b.push(static_cast<uint16_t>(i)));
    // A refused key must not push out a stored one: the count stays 15 and the keys come out in
    // the order they went in.
    EXPECT_FALSE(b.push(16));
    EXPECT_EQ(b.count(), 15);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(b.pop(), i);
    EXPECT_TRUE(b.empty());
}

TEST(DosText, SetcursorFollowsTheFlag) {
    Fixture f;
    f.text.setcursor(f.cs, 0);
    EXPECT_EQ(f.cs.cursorflag, 0);
    EXPECT_FALSE(f.text.screen.cursor_visible());
    // A nonzero flag such as 5 is stored as 1.
    f.text.setcursor(f.cs, 5);
    EXPECT_EQ(f.cs.cursorflag, 1);
    EXPECT_TRUE(f.text.screen.cursor_visible());
}

}  // namespace
