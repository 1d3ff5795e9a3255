#pragma once
// Direct cell writes of the DOS-drawn controls (the BIOS write-character service), and the
// saving and restoring of screen rectangles (gettext / puttext). Everything clips to the
// screen, so a control partly off the screen loses only the cells that are not there.
#include <cstdint>
#include <string>
#include <vector>

#include "core/console/text_screen.h"
#include "core/graphics/glyphs.h"
#include "core/graphics/graphics_state.h"
#include "core/graphics/rom_fonts.h"

namespace text_cells {

inline void put(TextScreen& s, int row, int col, uint8_t ch, uint8_t attr) { s.put(row, col, ch, attr); }

inline void put_text(TextScreen& s, int row, int col, std::string const& text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < TextScreen::columns; ++i)
        s.put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

inline void fill(TextScreen& s, int row, int col, int width, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < width && col + i < TextScreen::columns; ++i) s.put(row, col + i, ch, attr);
}

// The same service on a graphics screen, where the cells are `cell_w` x `cell_h` pixels:
// the character in the ROM font of that cell height, `fg` on `bg`. Controls pass their own
// face as the background; a cell background of 0, as PRINT has in graphics, would black out
// the face behind every letter and hide black text on a dark face altogether.
inline void put_pixels(GraphicsState& gs, int cell_w, int cell_h, int row, int col, uint8_t ch, uint8_t fg,
                       uint8_t bg) {
    Raster r(gs.screen);
    draw_glyph(r, {col * cell_w, row * cell_h}, rom_font_for_cell(cell_h), ch, fg, bg, GlyphMode::opaque);
}

inline void put_pixels_text(GraphicsState& gs, int cell_w, int cell_h, int row, int col, std::string const& text,
                            uint8_t fg, uint8_t bg) {
    for (std::size_t i = 0; i < text.size(); ++i)
        put_pixels(gs, cell_w, cell_h, row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), fg, bg);
}

// A saved rectangle (inclusive, 0-based), cell words row by row.
struct Saved {
    TextScreen::Rect rect{};
    std::vector<uint16_t> cells;
};

inline Saved gettext(TextScreen const& s, TextScreen::Rect r) {
    Saved saved{r, {}};
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) saved.cells.push_back(s.cell(row, col));
    return saved;
}

inline void puttext(TextScreen& s, Saved const& saved) {
    std::size_t i = 0;
    for (int row = saved.rect.top; row <= saved.rect.bottom; ++row)
        for (int col = saved.rect.left; col <= saved.rect.right; ++col, ++i)
            s.put(row, col, static_cast<uint8_t>(saved.cells[i] & 0xFF), static_cast<uint8_t>(saved.cells[i] >> 8));
}

}  // namespace text_cells
