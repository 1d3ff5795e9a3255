/*
 * Paints either kind of screen into a ScreenImage, which is resized to fit and overwritten.
 * Graphics pixels are looked up one by one in the palette. Text cells are drawn glyph by glyph,
 * with the cursor laid over them last.
 */
#include "present/screen_image.h"

// Bit 0 of the index adds blue, bit 1 green, bit 2 red, and bit 3 selects the bright half: 4 is
// red 0xC00000, 12 bright red 0xFF0000.
uint32_t const text_colours[16] = {0x000000, 0x0000C0, 0x00C000, 0x00C0C0, 0xC00000, 0xC000C0,
                                   0xC0C000, 0xC0C0C0, 0x606060, 0x0000FF, 0x00FF00, 0x00FFFF,
                                   0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

namespace {

// Old pixels may survive a resize, so the caller must set every one.
void resize(ScreenImage& image, int width, int height) {
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

// One cell: eight pixels per glyph row, foreground where the bit is set.
void draw_cell(uint8_t const* glyph, int glyph_height, uint32_t fg, uint32_t bg, uint32_t* at, int pitch) {
    for (int y = 0; y < glyph_height; ++y, at += pitch) {
        // Bit 7 is the leftmost pixel: 0x81 lights x = 0 and x = 7.
        uint8_t bits = glyph[y];
        for (int x = 0; x < 8; ++x) at[x] = (bits & (0x80 >> x)) ? fg : bg;
    }
}

}  // namespace

void render_indexed(IndexedPixels const& from, ScreenImage& to) {
    resize(to, from.width, from.height);
    uint32_t* out = to.pixels.data();
    for (int y = 0; y < from.height; ++y) {
        // Rows are found by stride, which may differ from the width.
        uint8_t const* row = from.pixels + y * from.stride;
        for (int x = 0; x < from.width; ++x) *out++ = from.palette[row[x]] & 0xFFFFFF;
    }
}

void render_text(TextScreen const& screen, BitmapFont const& font, bool cursor, ScreenImage& to) {
    int const h = font.rows != nullptr && font.height > 0 ? font.height : 0;
    resize(to, TextScreen::columns * 8, TextScreen::rows * h);
    int const pitch = to.width;
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int col = 0; col < TextScreen::columns; ++col) {
            uint16_t cell = screen.cell(row, col);
            // A cell of 0x1E41 is character 0x41 with attribute 0x1E: foreground 14 on background
            // 1.
            uint8_t attr = static_cast<uint8_t>(cell >> 8);
            uint8_t const* glyph = font.glyph(static_cast<uint8_t>(cell));
            // With 16-line glyphs, row 2, column 3 starts at pixel 32 * 640 + 24 = 20504.
            uint32_t* at = to.pixels.data() + static_cast<std::size_t>(row * h) * pitch + col * 8;
            draw_cell(glyph, h, text_colours[attr & 15], text_colours[(attr >> 4) & 7], at, pitch);
        }
    }
    int crow = screen.cursor_row(), ccol = screen.cursor_col();
    if (!cursor || !screen.cursor_visible() || !TextScreen::on_screen(crow, ccol)) return;
    uint32_t fg = text_colours[screen.attr_at(crow, ccol) & 15];
    // The underline of the PC's default cursor: the two scan lines above the cell's last.
    for (int y = h - 3; y < h - 1; ++y) {
        // With 16-line glyphs y is 13, then 14.
        uint32_t* at = to.pixels.data() + static_cast<std::size_t>(crow * h + y) * pitch + ccol * 8;
        for (int x = 0; x < 8; ++x) at[x] = fg;
    }
}
