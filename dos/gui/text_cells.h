#pragma once
// Direct cell writes of the DOS-drawn controls (the BIOS write-character service), and the
// saving and restoring of screen rectangles (gettext / puttext). Everything clips to the
// screen, so a control partly off the screen loses only the cells that are not there.
#include <cstdint>
#include <string>
#include <vector>

#include "core/console/text_screen.h"

namespace text_cells {

inline void put(TextScreen& s, int row, int col, uint8_t ch, uint8_t attr) { s.put(row, col, ch, attr); }

inline void put_text(TextScreen& s, int row, int col, std::string const& text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < TextScreen::columns; ++i)
        s.put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

inline void fill(TextScreen& s, int row, int col, int width, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < width && col + i < TextScreen::columns; ++i) s.put(row, col + i, ch, attr);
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
