/*
 * Overlays a mouse arrow on a private copy of another source's pixels. set() records position and
 * visibility and bumps a counter; changes() adds that counter to the screen's own, and view()
 * compares the sum with the one it last composed for, to tell whether the copy still serves. The
 * returned pixels point into that copy, so the next composition overwrites them.
 */
#include "dos/gui/graphics_pointer.h"

#include <cstring>

char const* const GraphicsPointer::arrow[arrow_rows] = {
    "#          ",  //
    "##         ",  //
    "#.#        ",  //
    "#..#       ",  //
    "#...#      ",  //
    "#....#     ",  //
    "#.....#    ",  //
    "#......#   ",  //
    "#.......#  ",  //
    "#........# ",  //
    "#.....#####",  //
    "#..#..#    ",  //
    "#.# #..#   ",  //
    "##  #..#   ",  //
    "     #..#  ",  //
    "      ##   ",  //
};

void GraphicsPointer::set(bool visible, int x, int y) {
    // While hidden, a new position is not stored and counts as no change.
    if (visible == m_visible && (!visible || (x == m_x && y == m_y))) return;
    m_visible = visible;
    m_x = x;
    m_y = y;
    ++m_moves;
}

IndexedPixels GraphicsPointer::view() const {
    IndexedPixels screen = m_screen.view();
    if (!m_visible || screen.pixels == nullptr || screen.width <= 0 || screen.height <= 0) return screen;
    IndexedPixels shown{nullptr, screen.width, screen.height, screen.width, screen.palette};
    std::size_t const w = static_cast<std::size_t>(screen.width);
    if (m_composed == changes() && m_copy.size() == w * static_cast<std::size_t>(screen.height)) {
        shown.pixels = m_copy.data();
        return shown;
    }
    m_copy.resize(w * static_cast<std::size_t>(screen.height));
    // The copy is packed at stride w; only the source uses its own stride.
    for (int y = 0; y < screen.height; ++y) std::memcpy(&m_copy[y * w], screen.pixels + y * screen.stride, w);
    for (int r = 0; r < arrow_rows; ++r) {
        int const y = m_y + r;
        if (y < 0 || y >= screen.height) continue;
        for (int c = 0; arrow[r][c] != 0; ++c) {
            int const x = m_x + c;
            if (x < 0 || x >= screen.width || arrow[r][c] == ' ') continue;
            m_copy[y * w + static_cast<std::size_t>(x)] = arrow[r][c] == '#' ? 0 : 15;
        }
    }
    m_composed = changes();
    shown.pixels = m_copy.data();
    return shown;
}
