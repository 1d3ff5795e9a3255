/*
 * Moves or blanks a rectangle of cells in place, clipping it first so that both loops index only
 * existing cells.
 */
#include "core/console/text_screen.h"

#include <algorithm>
#include <cstring>

void TextScreen::scroll_up(Rect r, int lines, uint8_t fill_attr) {
    r.top = std::max(r.top, 0);
    r.left = std::max(r.left, 0);
    r.bottom = std::min(r.bottom, rows - 1);
    r.right = std::min(r.right, columns - 1);
    // A rectangle wholly off screen changes nothing, so the generation stays too.
    if (r.top > r.bottom || r.left > r.right) return;
    int height = r.bottom - r.top + 1;
    int width = r.right - r.left + 1;
    if (lines <= 0 || lines >= height) lines = height;  // the BIOS clears on 0 or too many
    // Runs downwards so each row is read before it is overwritten; with lines == height it copies
    // nothing.
    for (int row = r.top; row + lines <= r.bottom; ++row)
        std::memcpy(&m_cells[row * columns + r.left], &m_cells[(row + lines) * columns + r.left],
                    sizeof(uint16_t) * static_cast<std::size_t>(width));
    uint16_t blank = static_cast<uint16_t>(fill_attr << 8 | ' ');
    for (int row = r.bottom - lines + 1; row <= r.bottom; ++row)
        std::fill_n(&m_cells[row * columns + r.left], width, blank);
    ++m_generation;
}
