#pragma once
// The raster core: the drawing operations every graphics statement is built from, over a
// framebuffer of colour numbers. A Raster pairs a framebuffer with a clip rectangle; every
// operation clips its figure against it once and then walks rows of pixels, so a figure far
// outside the screen costs no more than the part that shows.
//
// Coordinates are screen pixels (geometry.h). Colours are written as given: which colour
// numbers a screen mode can show is the drawing layer's business.
#include <array>
#include <cstdint>

#include "core/graphics/framebuffer.h"
#include "core/graphics/geometry.h"

// An 8 x 8 fill pattern repeated over the screen from its origin: row y & 7 of the pattern,
// bit 0x80 >> (x & 7); a set bit paints `colour`, a clear bit `back`.
struct FillStyle {
    std::array<uint8_t, 8> pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t colour = 15;
    uint8_t back = 0;

    [[nodiscard]] static FillStyle solid(uint8_t c) {
        FillStyle f;
        f.colour = c;
        return f;
    }
    [[nodiscard]] static FillStyle user(std::array<uint8_t, 8> const& rows, uint8_t c, uint8_t back = 0) {
        return FillStyle{rows, c, back};
    }
    [[nodiscard]] bool is_solid() const {
        for (uint8_t r : pattern)
            if (r != 0xFF) return false;
        return true;
    }
    [[nodiscard]] uint8_t at(int32_t x, int32_t y) const {
        return (pattern[static_cast<uint32_t>(y) & 7] & (0x80u >> (static_cast<uint32_t>(x) & 7))) ? colour : back;
    }
};

class Raster {
public:
    // Clip to the whole framebuffer.
    explicit Raster(Framebuffer& fb) : m_fb(fb), m_clip{0, 0, fb.width() - 1, fb.height() - 1} {}
    // Clip to `clip` within the framebuffer.
    Raster(Framebuffer& fb, Rect clip) : Raster(fb) { m_clip = m_clip.intersected(clip); }

    [[nodiscard]] Framebuffer& framebuffer() { return m_fb; }
    [[nodiscard]] Framebuffer const& framebuffer() const { return m_fb; }
    [[nodiscard]] Rect const& clip() const { return m_clip; }

    void pixel(int32_t x, int32_t y, uint8_t c) {
        if (!m_clip.contains(x, y)) return;
        m_fb.row(y)[x] = c;
        m_fb.mark_changed();
    }
    // 0 outside the clip rectangle.
    [[nodiscard]] uint8_t read_pixel(int32_t x, int32_t y) const {
        return m_clip.contains(x, y) ? m_fb.row(y)[x] : 0;
    }

    // A straight line from a to b, both end points drawn. The pixels are those of the whole
    // line (each step of the longer axis takes the nearest pixel of the shorter one), also
    // where only a part of it lies inside the clip.
    void line(Point a, Point b, uint8_t c);
    void hline(int32_t x0, int32_t x1, int32_t y, uint8_t c);
    void vline(int32_t x, int32_t y0, int32_t y1, uint8_t c);

    // The outline of the rectangle with corners a and b (any order), both corners included.
    void rectangle(Point a, Point b, uint8_t c);
    // The filled rectangle with corners a and b (any order, both included), no outline.
    void bar(Point a, Point b, FillStyle const& fill);
    // A bar with an outline and a receding side `depth` pixels deep (and its top when
    // `top` is set), as for a bar chart.
    void bar3d(Point a, Point b, int32_t depth, bool top, uint8_t outline, FillStyle const& fill);

    // One row of the fill pattern from x0 to x1 (x0 <= x1), clipped.
    void fill_span(int32_t x0, int32_t x1, int32_t y, FillStyle const& fill);

    // Moves the pixels of `area` up by `rows` (within the clip) and fills the rows that
    // become free at the bottom with `fill_colour`.
    void scroll_up(Rect area, int32_t rows, uint8_t fill_colour);

private:
    void line_walk(Point a, Point b, uint8_t c);

    Framebuffer& m_fb;
    Rect m_clip;
};
