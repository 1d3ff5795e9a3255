#pragma once
// Points and rectangles of the raster core. Every coordinate the core sees is a screen
// coordinate: pixels of the framebuffer, origin top left, y downwards, after the drawing
// layer above has applied its own offsets (menu bar, doubled rows). Coordinates are 32-bit
// so that anything a program can write (16-bit values, plus offsets and STEP sums) is held
// without overflow; the core clips them to the framebuffer before it touches a pixel.
#include <algorithm>
#include <cstdint>

struct Point {
    int32_t x = 0, y = 0;
    friend bool operator==(Point, Point) = default;
};

// Inclusive on all four sides: a 1 x 1 rectangle has left == right and top == bottom. A
// rectangle with right < left or bottom < top is empty.
struct Rect {
    int32_t left = 0, top = 0, right = -1, bottom = -1;

    // The rectangle spanned by two corners given in any order.
    [[nodiscard]] static Rect spanning(Point a, Point b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    [[nodiscard]] bool empty() const { return right < left || bottom < top; }
    [[nodiscard]] bool contains(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    [[nodiscard]] Rect intersected(Rect const& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    [[nodiscard]] int64_t width() const { return empty() ? 0 : int64_t{right} - left + 1; }
    [[nodiscard]] int64_t height() const { return empty() ? 0 : int64_t{bottom} - top + 1; }
    friend bool operator==(Rect const&, Rect const&) = default;
};
