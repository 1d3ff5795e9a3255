// The midpoint ellipse: one quadrant is walked in integers and mirrored into the other three.
// The decision values are kept four times their true size so that they stay integers.
#include "core/graphics/ellipse.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double degrees_to_radians = 3.14159265358979323846 / 180.0;

int32_t clamp_radius(int32_t r) {
    int64_t const a = std::llabs(int64_t{r});
    return static_cast<int32_t>(a > 32768 ? 32768 : a);
}

int32_t mod360(int64_t v) {
    int64_t m = v % 360;
    return static_cast<int32_t>(m < 0 ? m + 360 : m);
}

// Start angle in [0, 360) and end angle in [start, start + 360); `full` for a whole ellipse.
struct Sweep {
    bool full;
    int32_t start, end;
};

Sweep sweep_of(int32_t start_deg, int32_t end_deg) {
    int64_t const span = int64_t{end_deg} - start_deg;
    if (span >= 360) return {true, 0, 360};
    int32_t const s = mod360(start_deg);
    return {false, s, s + mod360(span)};
}

// Calls plot(dx, dy) for every point of the first quadrant (dx, dy >= 0) of the ellipse
// with radii rx, ry, in order from the top (0, ry) to the right (rx, 0).
template <class Plot>
void walk_quadrant(int64_t rx, int64_t ry, Plot&& plot) {
    if (ry == 0) {  // the first region would end at once and the second walks only y
        for (int64_t x = 0; x <= rx; ++x) plot(x, int64_t{0});
        return;
    }
    int64_t const rx2 = rx * rx, ry2 = ry * ry;
    int64_t x = 0, y = ry;
    int64_t px = 0, py = 2 * rx2 * y;
    int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (px < py) {
        plot(x, y);
        ++x;
        px += 2 * ry2;
        if (p < 0) {
            p += 4 * (ry2 + px);
        } else {
            --y;
            py -= 2 * rx2;
            p += 4 * (ry2 + px - py);
        }
    }
    // The start value of the second region is small, but its terms are not: up to 2^62
    // each for the largest radii.
    __int128 const p2 = __int128{ry2} * ((2 * x + 1) * (2 * x + 1)) + __int128{4} * rx2 * ((y - 1) * (y - 1)) -
                        __int128{4} * rx2 * ry2;
    p = static_cast<int64_t>(p2);
    while (y >= 0) {
        plot(x, y);
        --y;
        py -= 2 * rx2;
        if (p > 0) {
            p += 4 * (rx2 - py);
        } else {
            ++x;
            px += 2 * ry2;
            p += 4 * (rx2 - py + px);
        }
    }
}

// The angle in degrees [0, 360) of the point at offset (dx, dy) from the centre.
double angle_of(int64_t dx, int64_t dy, int64_t rx, int64_t ry) {
    double a = (rx == 0 || ry == 0) ? std::atan2(double(-dy), double(dx))
                                    : std::atan2(double(-dy) * double(rx), double(dx) * double(ry));
    a /= degrees_to_radians;
    return a < 0 ? a + 360.0 : a;
}

// Calls put(dx, dy) for each point of the whole ellipse, every mirror image once.
template <class Put>
void walk_ellipse(int64_t rx, int64_t ry, Put&& put) {
    walk_quadrant(rx, ry, [&](int64_t dx, int64_t dy) {
        put(dx, -dy);
        if (dx != 0) put(-dx, -dy);
        if (dy != 0) {
            put(dx, dy);
            if (dx != 0) put(-dx, dy);
        }
    });
}

// A whole circle: the midpoint walk of one octant, mirrored eightfold. When the circle lies
// inside the clip, the pixels are written without a test each.
void walk_circle(int64_t radius, Raster& r, Point centre, uint8_t colour) {
    Rect const clip = r.clip();
    Framebuffer& fb = r.framebuffer();
    int64_t const cx = centre.x, cy = centre.y;
    bool const inside = cx - radius >= clip.left && cx + radius <= clip.right && cy - radius >= clip.top &&
                        cy + radius <= clip.bottom;
    auto put = [&](int64_t x, int64_t y) {
        if (!inside && (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom)) return;
        fb.row(static_cast<int32_t>(y))[x] = colour;
    };
    int64_t x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        put(cx + x, cy + y), put(cx - x, cy + y), put(cx + x, cy - y), put(cx - x, cy - y);
        put(cx + y, cy + x), put(cx - y, cy + x), put(cx + y, cy - x), put(cx - y, cy - x);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

bool in_sweep(double a, Sweep const& s) { return s.full || (a >= s.start && a <= s.end) || a + 360.0 <= s.end; }

}  // namespace

// The ends are pixels of the arc itself (those nearest in angle to the two angles), so that
// lines drawn from them to the centre meet the arc.
ArcEnds arc_ends(Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg) {
    int64_t const arx = clamp_radius(rx), ary = clamp_radius(ry);
    Sweep const s = sweep_of(start_deg, end_deg);
    if (s.full) {  // both ends at angle 0, the rightmost point
        Point const p{static_cast<int32_t>(centre.x + arx), centre.y};
        return {centre, p, p};
    }
    double best_start = 1e9, best_end = 1e9;
    Point start = centre, end = centre;
    auto distance = [](double a, double b) {
        double const d = std::fabs(a - b);
        return std::min(d, 360.0 - d);
    };
    walk_ellipse(arx, ary, [&](int64_t dx, int64_t dy) {
        double const a = angle_of(dx, dy, arx, ary);
        if (!in_sweep(a, s)) return;
        Point const p{static_cast<int32_t>(centre.x + dx), static_cast<int32_t>(centre.y + dy)};
        double const ds = distance(a, s.start), de = distance(a, std::fmod(s.end, 360.0));
        if (ds < best_start) best_start = ds, start = p;
        if (de < best_end) best_end = de, end = p;
    });
    return {centre, start, end};
}

void draw_arc(Raster& r, Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg,
              uint8_t colour) {
    int64_t const arx = clamp_radius(rx), ary = clamp_radius(ry);
    Sweep const s = sweep_of(start_deg, end_deg);
    int64_t const cx = centre.x, cy = centre.y;
    Rect const clip = r.clip();
    auto put = [&](int64_t dx, int64_t dy) {
        int64_t const x = cx + dx, y = cy + dy;
        if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
        if (!s.full && !in_sweep(angle_of(dx, dy, arx, ary), s)) return;
        r.framebuffer().row(static_cast<int32_t>(y))[x] = colour;
    };
    if (!s.full && s.start == s.end) {
        Point const p = arc_ends(centre, rx, ry, start_deg, end_deg).start;
        r.pixel(p.x, p.y, colour);
        return;
    }
    if (s.full && arx == ary) {
        walk_circle(arx, r, centre, colour);
    } else {
        walk_ellipse(arx, ary, put);
    }
    r.framebuffer().mark_changed();
}

ArcEnds draw_sector(Raster& r, Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg,
                    uint8_t colour) {
    draw_arc(r, centre, rx, ry, start_deg, end_deg, colour);
    ArcEnds const ends = arc_ends(centre, rx, ry, start_deg, end_deg);
    r.line(ends.start, centre, colour);
    r.line(ends.end, centre, colour);
    return ends;
}
