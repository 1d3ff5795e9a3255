/*
 * Draws text cell by cell: draw_text moves the position on by the font width for each character,
 * and draw_glyph clips that cell once, then writes its visible pixels straight into the
 * framebuffer rows.
 */
#include "core/graphics/glyphs.h"

void draw_glyph(Raster& r, Point at, BitmapFont const& font, uint8_t c, uint8_t fg, uint8_t bg, GlyphMode mode) {
    if (font.rows == nullptr) return;
    Rect const cell{at.x, at.y, at.x + font.width - 1, at.y + font.height - 1};
    Rect const vis = cell.intersected(r.clip());
    if (vis.empty()) return;
    uint8_t const* g = font.glyph(c);
    for (int32_t y = vis.top; y <= vis.bottom; ++y) {
        // Rows count from the unclipped top: a cell at y = -3 under a clip starting at 0 begins
        // with glyph row 3.
        uint8_t const bits = g[y - at.y];
        uint8_t* row = r.framebuffer().row(y);
        for (int32_t x = vis.left; x <= vis.right; ++x) {
            // Column 0 tests bit 7, column 3 tests 0x10.
            bool const on = bits & (0x80u >> (x - at.x));
            switch (mode) {
            case GlyphMode::opaque: row[x] = on ? fg : bg; break;
            case GlyphMode::transparent:
                if (on) row[x] = fg;
                break;
            // Drawing the same glyph again in the same place restores the pixels.
            case GlyphMode::xor_:
                if (on) row[x] ^= fg;
                break;
            }
        }
    }
    r.framebuffer().mark_changed();
}

Point draw_text(Raster& r, Point at, BitmapFont const& font, std::string_view text, uint8_t fg, uint8_t bg,
                GlyphMode mode) {
    for (char ch : text) {
        draw_glyph(r, at, font, static_cast<uint8_t>(ch), fg, bg, mode);
        at.x += font.width;
    }
    return at;
}
