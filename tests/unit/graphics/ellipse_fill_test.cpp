// Ellipses and arcs, and the flood fill.
#include <gtest/gtest.h>

#include <cmath>

#include "core/graphics/ellipse.h"
#include "core/graphics/flood_fill.h"

namespace {

// A colour that was never drawn leaves the box inverted, with left at 2^30 and right at -2^30, so
// it cannot equal an expected rectangle by accident.
Rect bounds_of(Framebuffer const& fb, uint8_t c) {
    Rect b{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x)
            if (fb.pixel(x, y) == c) b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    return b;
}

int count(Framebuffer const& fb, uint8_t c) {
    int n = 0;
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) n += fb.pixel(x, y) == c;
    return n;
}

TEST(Ellipse, FullEllipseSpansItsRadiiAndIsClosed) {
    struct Case {
        int rx, ry;
    };
    // Zero radii are degenerate but still draw: 0x10 must span x 100..100 and y 90..110, and 0x0 a
    // single pixel. The largest case spans 10..190, which still fits the 200-pixel buffer.
    for (auto c : {Case{50, 36}, Case{25, 50}, Case{1, 1}, Case{0, 10}, Case{10, 0}, Case{0, 0}, Case{90, 90}}) {
        Framebuffer fb(200, 200);
        Raster r(fb);
        draw_arc(r, {100, 100}, c.rx, c.ry, 0, 360, 7);
        EXPECT_EQ(bounds_of(fb, 7), (Rect{100 - c.rx, 100 - c.ry, 100 + c.rx, 100 + c.ry})) << c.rx << "x" << c.ry;
        // Closed: flood filling the outside from a corner leaves the inside of the centre.
        if (c.rx > 2 && c.ry > 2) {
            FloodFill f;
            f.fill(r, {0, 0}, 7, FillStyle::solid(1));
            EXPECT_EQ(fb.pixel(100, 100), 0) << c.rx << "x" << c.ry;
        }
        // Every pixel is close to the ellipse.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (fb.pixel(x, y) == 7 && c.rx > 0 && c.ry > 0) {
                    double const u = (x - 100.0) / c.rx, v = (y - 100.0) / c.ry;
                    // The normalised radius is 1 on the ideal curve; scaling its error by the
                    // smaller radius turns it into roughly pixels. For 50x36, pixel (149,100)
                    // gives u = 0.98 and off = 0.02 * 36 = 0.72, which passes.
                    double const off = std::abs(std::sqrt(u * u + v * v) - 1.0) * std::min(c.rx, c.ry);
                    EXPECT_LT(off, 1.0) << x << "," << y;
                }
    }
}

TEST(Ellipse, ArcsKeepToTheirAngles) {
    struct Case {
        int start, end;
        bool q1, q2, q3, q4;  // which quadrants (counter-clockwise from the top right) get pixels
    };
    // The last three rows cover angle normalisation: 300..60 runs through 0, -90..0 equals
    // 270..360, and 450..540 equals 90..180.
    Case const cases[] = {{0, 90, true, false, false, false},   {90, 180, false, true, false, false},
                          {180, 270, false, false, true, false}, {270, 360, false, false, false, true},
                          {300, 60, true, false, false, true},   {-90, 0, false, false, false, true},
                          {450, 540, false, true, false, false}};
    for (auto const& c : cases) {
        Framebuffer fb(101, 101);
        Raster r(fb);
        draw_arc(r, {50, 50}, 40, 30, c.start, c.end, 2);
        ArcEnds const e = arc_ends({50, 50}, 40, 30, c.start, c.end);
        bool q[4] = {};
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                if (fb.pixel(x, y) == 2 && x != 50 && y != 50) q[(x > 50) ? (y < 50 ? 0 : 3) : (y < 50 ? 1 : 2)] = true;
        EXPECT_EQ(q[0], c.q1) << c.start << ".." << c.end;
        EXPECT_EQ(q[1], c.q2) << c.start << ".." << c.end;
        EXPECT_EQ(q[2], c.q3) << c.start << ".." << c.end;
        EXPECT_EQ(q[3], c.q4) << c.start << ".." << c.end;
        // The ends that arc_ends reports must be pixels that draw_arc really set, so the two have
        // to round alike.
        EXPECT_EQ(fb.pixel(e.start.x, e.start.y), 2);
        EXPECT_EQ(fb.pixel(e.end.x, e.end.y), 2);
    }
    ArcEnds const e = arc_ends({50, 50}, 40, 30, 0, 90);
    EXPECT_EQ(e.start, (Point{90, 50}));
    EXPECT_EQ(e.end, (Point{50, 20}));
}

TEST(Ellipse, SectorDrawsBothRadii) {
    Framebuffer fb(101, 101);
    Raster r(fb);
    draw_sector(r, {50, 50}, 40, 40, 0, 90, 3);
    EXPECT_EQ(fb.pixel(70, 50), 3);  // on the radius to angle 0
    EXPECT_EQ(fb.pixel(50, 30), 3);  // on the radius to angle 90
    EXPECT_EQ(fb.pixel(30, 50), 0);
}

TEST(Ellipse, HugeRadiiAreClippedWithoutHarm) {
    Framebuffer fb(64, 48);
    Raster r(fb);
    draw_arc(r, {32, 24}, 30000, 30000, 0, 360, 1);  // wholly around the screen
    EXPECT_EQ(count(fb, 1), 0);
    // The rightmost point is -29990 + 30000 = 10. Over the 48 rows the curve bends by about a
    // hundredth of a pixel, so it is practically a vertical line in column 10.
    draw_arc(r, {-29990, 24}, 30000, 30000, 0, 360, 1);  // its right edge crosses the screen
    EXPECT_GT(count(fb, 1), 20);
    EXPECT_EQ(fb.pixel(10, 24), 1);
    draw_arc(r, {32, 24}, -2147483647, 2147483647, 0, 360, 2);  // radii cut to 32768
    EXPECT_EQ(count(fb, 2), 0);
}

TEST(FloodFill, FillsUpToTheBorderOnly) {
    Framebuffer fb(40, 30);
    Raster r(fb);
    r.rectangle({5, 5}, {20, 15}, 4);
    r.line({6, 10}, {19, 10}, 2);  // a line of another colour inside does not stop the fill
    FloodFill f;
    f.fill(r, {8, 8}, 4, FillStyle::solid(2));
    // The inside is x 6..19 by y 6..14. The inner line spans the full width and already has the
    // fill colour, so the rows below it are reached only by passing through such pixels; stopping
    // there would give 14 * 5.
    EXPECT_EQ(count(fb, 2), 14 * 9);
    EXPECT_EQ(fb.pixel(4, 4), 0);
    EXPECT_EQ(fb.pixel(21, 8), 0);
}

TEST(FloodFill, SeedsThatFillNothing) {
    Framebuffer fb(16, 16);
    Raster r(fb);
    r.rectangle({2, 2}, {10, 10}, 4);
    FloodFill f;
    // In order: a seed on the border itself, one just left of the screen, one just below it, and
    // one far outside.
    for (Point seed : {Point{2, 2}, Point{-1, 5}, Point{5, 16}, Point{-32768, 32767}}) {
        f.fill(r, seed, 4, FillStyle::solid(9));
        EXPECT_EQ(count(fb, 9), 0) << seed.x << "," << seed.y;
    }
}

TEST(FloodFill, DiagonalGapsHoldAndPatternsFillInPlace) {
    Framebuffer fb(16, 16);
    Raster r(fb);
    r.line({0, 8}, {8, 0}, 4);  // a diagonal: 4-connected filling does not cross it
    FloodFill f;
    // Row 0 is 0xAA with the top bit leftmost, so x = 0 gets 3 and x = 1 gets 4. As 4 is also the
    // border colour, the fill must not take its own output for a border, or it would stop before
    // (2,2).
    f.fill(r, {0, 0}, 4, FillStyle::user({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 3, 4));
    EXPECT_EQ(fb.pixel(15, 15), 0);
    EXPECT_EQ(fb.pixel(0, 0), 3);
    EXPECT_EQ(fb.pixel(1, 0), 4);  // the pattern's clear bits may even be the border colour
    EXPECT_EQ(fb.pixel(2, 2), 3);
    // The whole screen, many times over (the marks wrap after 255 fills).
    for (int i = 0; i < 300; ++i) {
        fb.fill(0);
        f.fill(r, {15, 15}, 4, FillStyle::solid(static_cast<uint8_t>(1 + i % 2)));
        ASSERT_EQ(count(fb, static_cast<uint8_t>(1 + i % 2)), 256);
    }
}

TEST(FloodFill, MazeOfNarrowPassages) {
    Framebuffer fb(201, 201);
    Raster r(fb);
    for (int i = 0; i < 200; i += 4) {  // a serpentine: walls with alternating gaps
        // The gap is at x = 200 in rows 2, 10, 18 and so on, and at x = 0 in rows 6, 14 and so on,
        // so the fill must cross the full width between walls to get down to row 199.
        r.hline(i % 8 ? 1 : 0, i % 8 ? 200 : 199, i + 2, 4);
    }
    FloodFill f;
    f.fill(r, {100, 0}, 4, FillStyle::solid(6));
    EXPECT_EQ(fb.pixel(100, 199), 6);
    EXPECT_EQ(count(fb, 0), 0);
}

}  // namespace
