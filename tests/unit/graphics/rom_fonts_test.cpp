// The ROM fonts converted at build time are the character generator's shapes: letters row by
// row, and box-drawing characters whose strokes run on into the neighbouring cells.
#include <gtest/gtest.h>

#include <array>

#include "core/graphics/rom_fonts.h"

namespace {

std::vector<uint8_t> rows_of(BitmapFont const& f, uint8_t c) { return {f.glyph(c), f.glyph(c) + f.height}; }

TEST(RomFonts, CellSizes) {
    EXPECT_EQ(rom_font_8x8().height, 8);
    EXPECT_EQ(rom_font_8x14().height, 14);
    EXPECT_EQ(rom_font_8x16().height, 16);
    EXPECT_EQ(rom_font_for_cell(8).height, 8);
    EXPECT_EQ(rom_font_for_cell(14).height, 14);
    EXPECT_EQ(rom_font_for_cell(16).height, 16);
}

TEST(RomFonts, LettersRowByRow) {
    struct Case {
        BitmapFont font;
        uint8_t c;
        std::vector<uint8_t> rows;
    };
    Case const cases[] = {
        {rom_font_8x16(), 'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
        {rom_font_8x14(), 'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00}},
        {rom_font_8x8(), 'A', {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
        {rom_font_8x8(), 1, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},  // the smiling face
        {rom_font_8x16(), 0xDB, std::vector<uint8_t>(16, 0xFF)},                 // the full block
        {rom_font_8x16(), ' ', std::vector<uint8_t>(16, 0x00)},
        {rom_font_8x16(), 0, std::vector<uint8_t>(16, 0x00)},
    };
    for (auto const& c : cases) EXPECT_EQ(rows_of(c.font, c.c), c.rows) << c.font.height << " " << int(c.c);
}

// Characters with a stroke leaving the bottom of the cell, and with one leaving the right.
constexpr std::array<uint8_t, 12> down = {0xB3, 0xB4, 0xBA, 0xBB, 0xBF, 0xC2, 0xC3, 0xC5, 0xC9, 0xCB, 0xCC, 0xDA};
constexpr std::array<uint8_t, 10> up = {0xB3, 0xB4, 0xBA, 0xBC, 0xC0, 0xC1, 0xC3, 0xC5, 0xC8, 0xD9};
constexpr std::array<uint8_t, 8> right = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xDA, 0xCD};
constexpr std::array<uint8_t, 8> left = {0xB4, 0xBF, 0xC1, 0xC2, 0xC4, 0xC5, 0xD9, 0xCD};

TEST(RomFonts, BoxDrawingJoinsAcrossCells) {
    for (BitmapFont const f : {rom_font_8x8(), rom_font_8x14(), rom_font_8x16()}) {
        // Single and double vertical strokes: the bottom row of the upper cell is the top row
        // of the lower one, and not blank.
        for (uint8_t a : down)
            for (uint8_t b : up) {
                bool const a_double = a == 0xBA || a == 0xBB || a == 0xC9 || a == 0xCB || a == 0xCC;
                bool const b_double = b == 0xBA || b == 0xBC || b == 0xC8;
                if (a_double != b_double) continue;
                uint8_t const bottom = f.glyph(a)[f.height - 1], top = f.glyph(b)[0];
                EXPECT_NE(bottom, 0) << f.height << " " << int(a);
                EXPECT_EQ(bottom, top) << f.height << " " << int(a) << " over " << int(b);
            }
        // Horizontal strokes: the rows lit in the rightmost column of the left cell are those
        // lit in the leftmost column of the right one.
        for (uint8_t a : right)
            for (uint8_t b : left) {
                if ((a == 0xCD) != (b == 0xCD)) continue;
                int lit = 0;
                for (int r = 0; r < f.height; ++r) {
                    bool const from = f.glyph(a)[r] & 0x01, to = f.glyph(b)[r] & 0x80;
                    EXPECT_EQ(from, to) << f.height << " " << int(a) << " then " << int(b) << " row " << r;
                    lit += from;
                }
                EXPECT_EQ(lit, a == 0xCD ? 2 : 1) << f.height << " " << int(a);
            }
    }
}

}  // namespace
