// Lines, rectangles and bars: clip once, then walk rows with a pointer.
#include "core/graphics/raster.h"

#include <cstring>

namespace {

using Wide = __int128;  // clip arithmetic of 32-bit lines: 2 * D * K needs up to 66 bits

// Smallest i with a * i >= b, for a > 0.
int64_t ceil_div(Wide b, Wide a) {
    // Division truncates toward zero, which already rounds a negative quotient up; only a positive
    // remainder needs the extra one. 7 / 2 becomes 4, while -7 / 2 stays -3.
    Wide q = b / a;
    if (q * a < b) ++q;
    return static_cast<int64_t>(q);
}

}  // namespace

void Raster::hline(int32_t x0, int32_t x1, int32_t y, uint8_t c) {
    if (x1 < x0) std::swap(x0, x1);
    if (y < m_clip.top || y > m_clip.bottom) return;
    x0 = std::max(x0, m_clip.left);
    x1 = std::min(x1, m_clip.right);
    // Clamping crosses the ends when the span lies wholly to one side: 400 to 500 in a clip ending
    // at 319 becomes 400 to 319.
    if (x1 < x0) return;
    std::memset(m_fb.row(y) + x0, c, static_cast<size_t>(x1 - x0 + 1));
    m_fb.mark_changed();
}

void Raster::vline(int32_t x, int32_t y0, int32_t y1, uint8_t c) {
    if (y1 < y0) std::swap(y0, y1);
    if (x < m_clip.left || x > m_clip.right) return;
    y0 = std::max(y0, m_clip.top);
    y1 = std::min(y1, m_clip.bottom);
    if (y1 < y0) return;
    // Taken after clamping, so the row address is formed only for a row inside the clip.
    uint8_t* p = m_fb.row(y0) + x;
    int const pitch = m_fb.pitch();
    for (int32_t y = y0; y <= y1; ++y, p += pitch) *p = c;
    m_fb.mark_changed();
}

void Raster::line(Point a, Point b, uint8_t c) {
    // These two cases, which include a single point, must leave before line_walk: it divides by 2
    // * d and so needs both differences to be nonzero.
    if (a.y == b.y) return hline(a.x, b.x, a.y, c);
    if (a.x == b.x) return vline(a.x, a.y, b.y, c);
    line_walk(a, b, c);
}

// The line is walked along its major axis u (D steps) while the minor axis v advances by
// k(i) = floor((2 i d + D) / (2 D)) after i steps. Both clip ranges are turned into a range
// of i first, so the walk touches only pixels inside the clip.
void Raster::line_walk(Point a, Point b, uint8_t c) {
    // Two 32-bit coordinates can differ by almost 2^32, so the subtraction is done in 64 bits.
    int64_t const dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    bool const x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    int64_t const D = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    int64_t const d = x_major ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    int const su = (x_major ? dx : dy) < 0 ? -1 : 1;
    int const sv = (x_major ? dy : dx) < 0 ? -1 : 1;
    int64_t const u0 = x_major ? a.x : a.y, v0 = x_major ? a.y : a.x;
    int64_t const umin = x_major ? m_clip.left : m_clip.top, umax = x_major ? m_clip.right : m_clip.bottom;
    int64_t const vmin = x_major ? m_clip.top : m_clip.left, vmax = x_major ? m_clip.bottom : m_clip.right;

    // Steps whose major coordinate is inside.
    int64_t i0 = su > 0 ? umin - u0 : u0 - umax;
    // When u runs downward the limits change roles: from u0 = 10 toward umin = 0, the last inside
    // step is 10.
    int64_t i1 = su > 0 ? umax - u0 : u0 - umin;
    i0 = std::max<int64_t>(i0, 0);
    i1 = std::min<int64_t>(i1, D);
    // Minor offsets k that are inside, then the steps that have them (d > 0 here).
    int64_t const kmin = sv > 0 ? vmin - v0 : v0 - vmax;
    int64_t const kmax = sv > 0 ? vmax - v0 : v0 - vmin;
    if (kmax < 0 || kmin > d) return;
    // k(i) >= kmin rearranges to i >= (2 D kmin - D) / (2 d). With D = 10, d = 4, kmin = 2 that is
    // 30 / 8, rounded up to 4; k(3) is 1 and k(4) is 2.
    if (kmin > 0) i0 = std::max(i0, ceil_div(Wide{2} * D * kmin - D, Wide{2} * d));
    // The last step with k <= kmax is the one before k reaches kmax + 1. In the same line kmax = 2
    // gives 50 / 8, rounded up to 7, so i1 is 6.
    if (kmax < d) i1 = std::min(i1, ceil_div(Wide{2} * D * (kmax + 1) - D, Wide{2} * d) - 1);
    if (i1 < i0) return;

    // Enters the walk at step i0 with the state the whole line would have there, so clipping does
    // not shift pixels. For i0 = 4 above, start is 42, giving k0 = 2 and err = 2.
    Wide const start = Wide{2} * i0 * d + D;
    int64_t const two_D = 2 * D, two_d = 2 * d;
    int64_t const k0 = static_cast<int64_t>(start / two_D);
    int64_t err = static_cast<int64_t>(start % two_D);
    int64_t const u = u0 + su * i0, v = v0 + sv * k0;
    int64_t const x = x_major ? u : v, y = x_major ? v : u;
    ptrdiff_t const pitch = m_fb.pitch();
    ptrdiff_t const step_u = x_major ? su : su * pitch;
    ptrdiff_t const step_v = x_major ? sv * pitch : sv;
    uint8_t* p = m_fb.row(static_cast<int32_t>(y)) + x;
    for (int64_t i = i0;; ++i) {
        *p = c;
        // Tested before stepping, so p never moves past the last pixel.
        if (i == i1) break;
        p += step_u;
        err += two_d;
        // As d <= D, err grows by at most 2 * D a step, so one subtraction brings it back below 2
        // * D.
        if (err >= two_D) {
            err -= two_D;
            p += step_v;
        }
    }
    m_fb.mark_changed();
}

void Raster::rectangle(Point a, Point b, uint8_t c) {
    Rect const r = Rect::spanning(a, b);
    hline(r.left, r.right, r.top, c);
    if (r.bottom == r.top) return;
    hline(r.left, r.right, r.bottom, c);
    // vline swaps reversed ends, so a side without inner rows would not be a no-op: top + 1 to top
    // - 1 on a one-row rectangle would mark the rows above and below it.
    if (r.bottom - r.top < 2) return;
    vline(r.left, r.top + 1, r.bottom - 1, c);
    if (r.right != r.left) vline(r.right, r.top + 1, r.bottom - 1, c);
}

void Raster::fill_span(int32_t x0, int32_t x1, int32_t y, FillStyle const& fill) {
    if (y < m_clip.top || y > m_clip.bottom) return;
    x0 = std::max(x0, m_clip.left);
    x1 = std::min(x1, m_clip.right);
    if (x1 < x0) return;
    uint8_t* row = m_fb.row(y);
    uint8_t const bits = fill.pattern[static_cast<uint32_t>(y) & 7];
    // A uniform pattern row needs no test per pixel: all bits set is `colour` throughout, all
    // clear is `back`.
    if (bits == 0xFF || bits == 0) {
        std::memset(row + x0, bits ? fill.colour : fill.back, static_cast<size_t>(x1 - x0 + 1));
    } else {
        // The pattern bit comes from the screen column, not from x0, so neighbouring spans join
        // without a seam. With bits 0xAA, even columns get `colour`.
        for (int32_t x = x0; x <= x1; ++x)
            row[x] = (bits & (0x80u >> (static_cast<uint32_t>(x) & 7))) ? fill.colour : fill.back;
    }
    m_fb.mark_changed();
}

void Raster::bar(Point a, Point b, FillStyle const& fill) {
    // Clipping here bounds the loop: a bar far taller than the screen visits only the clip's rows.
    Rect const r = Rect::spanning(a, b).intersected(m_clip);
    for (int32_t y = r.top; y <= r.bottom && !r.empty(); ++y) fill_span(r.left, r.right, y, fill);
}

void Raster::bar3d(Point a, Point b, int32_t depth, bool top, uint8_t outline, FillStyle const& fill) {
    Rect const r = Rect::spanning(a, b);
    // The fill covers the border pixels too, so the outline has to be drawn after it.
    bar(a, b, fill);
    rectangle(a, b, outline);
    if (depth == 0) return;
    // The side rises half as far as it goes right: depth 10 shifts the back edge 10 right and 5
    // up.
    int32_t const dy = depth / 2;
    line({r.right, r.bottom}, {r.right + depth, r.bottom - dy}, outline);
    vline(r.right + depth, r.top - dy, r.bottom - dy, outline);
    if (!top) return;
    line({r.left, r.top}, {r.left + depth, r.top - dy}, outline);
    line({r.right, r.top}, {r.right + depth, r.top - dy}, outline);
    hline(r.left + depth, r.right + depth, r.top - dy, outline);
}

void Raster::scroll_up(Rect area, int32_t rows, uint8_t fill_colour) {
    Rect const r = area.intersected(m_clip);
    if (r.empty() || rows <= 0) return;
    size_t const w = static_cast<size_t>(r.right - r.left + 1);
    // Zero or negative when `rows` reaches the height; the copy loop is then skipped and the whole
    // area filled. With height 10 and rows 3, 7 rows move and 3 are filled.
    int64_t const keep = r.height() - rows;
    int32_t y = r.top;
    // Must run from the top down: each source row lies below its destination and is read before a
    // later turn overwrites it. As rows > 0 the two rows differ, so memcpy is allowed.
    for (; y < r.top + keep; ++y) std::memcpy(m_fb.row(y) + r.left, m_fb.row(y + rows) + r.left, w);
    for (; y <= r.bottom; ++y) std::memset(m_fb.row(y) + r.left, fill_colour, w);
    m_fb.mark_changed();
}
