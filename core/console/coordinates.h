#pragma once
// Positions where the text console and graphics meet. In text mode the program gives text
// positions in cells; in the pixel-addressed modes (1000 and above) it gives them in pixels,
// which the console turns into cells of charxsize x charysize. While the DOS menu bar is
// shown it takes the top of the screen: menuoffsety rows of cells, menuoffsetybits rows of
// pixels, added to every absolute y position the program gives.
#include <algorithm>

#include "core/console/console_state.h"
#include "core/graphics/graphics_state.h"

// A text cell: 1-based row and column, as the console state keeps them.
struct CellPos {
    int row = 1;
    int col = 1;
};

// A pixel of the drawing surface: 0-based.
struct PixelPos {
    int x = 0;
    int y = 0;
};

// The size of one text cell in pixels; never below 1, so that it can divide.
struct CellSize {
    int width = 8;
    int height = 8;
};

// The rows the menu bar takes off the top, in cells and in pixels.
struct MenuOffset {
    int cells = 0;
    int pixels = 0;
    // The offset in the units of the screen mode's text positions.
    [[nodiscard]] int in_units_of(bool pixel_positions) const { return pixel_positions ? pixels : cells; }
};

// True in the modes where text positions are pixels.
[[nodiscard]] inline bool pixel_positions(GraphicsState const& gs) { return gs.screenmode >= 1000; }

[[nodiscard]] inline CellSize cell_size(ConsoleState const& cs) {
    return {std::max<int>(cs.charxsize, 1), std::max<int>(cs.charysize, 1)};
}

[[nodiscard]] inline MenuOffset menu_offset(ConsoleState const& cs) { return {cs.menuoffsety, cs.menuoffsetybits}; }

// The cell a pixel lies in.
[[nodiscard]] inline CellPos cell_at(PixelPos p, CellSize s) { return {p.y / s.height + 1, p.x / s.width + 1}; }

// The top left pixel of the cell at a 0-based row and column (the BIOS cursor).
[[nodiscard]] inline PixelPos cell_origin(int row0, int col0, CellSize s) { return {col0 * s.width, row0 * s.height}; }
