// The raster core: lines against a plain reference walk, clipping far outside the screen,
// rectangles, bars and patterns, scrolling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/graphics/raster.h"

namespace {

int count(Framebuffer const& fb, uint8_t c) {
    int n = 0;
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) n += fb.pixel(x, y) == c;
    return n;
}

// The line as the definition says, pixel by pixel over its whole length, keeping what falls
// inside w x h.
Framebuffer reference_line(int w, int h, Point a, Point b) {
    Framebuffer fb(w, h);
    // Widening before the subtraction keeps the differences exact for end points near the limits
    // of int.
    int64_t const dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    int64_t const adx = std::llabs(dx), ady = std::llabs(dy);
    int64_t const D = std::max(adx, ady), d = std::min(adx, ady);
    for (int64_t i = 0; i <= D; ++i) {
        // This is i * d / D rounded to nearest, halves going up, in whole numbers. From (2,7) to
        // (4,0), D = 7 and d = 2, so i = 1 gives 11 / 14 = 0 and i = 2 gives 15 / 14 = 1. A single
        // point has D = 0 and must skip the division.
        int64_t const k = D == 0 ? 0 : (2 * i * d + D) / (2 * D);
        int64_t const major = i, minor = k;
        int64_t x, y;
        if (adx >= ady) {
            // The sign is applied after rounding, so a half step always moves away from a,
            // whichever way the line runs.
            x = a.x + (dx < 0 ? -major : major);
            y = a.y + (dy < 0 ? -minor : minor);
        } else {
            y = a.y + (dy < 0 ? -major : major);
            x = a.x + (dx < 0 ? -minor : minor);
        }
        if (x >= 0 && x < w && y >= 0 && y < h) fb.row(static_cast<int>(y))[x] = 1;
    }
    return fb;
}

// Going through pixel() ignores any row padding. The loops use the size of a, so both buffers
// should be equally large.
bool same_pixels(Framebuffer const& a, Framebuffer const& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

TEST(RasterLine, MatchesTheWholeLineWalkedPixelByPixel) {
    struct Case {
        Point a, b;
    };
    // Several cases start and end off the screen yet cross it. Clipping must then keep the
    // rounding of the whole line, since restarting it from the cut point would shift pixels.
    Case const cases[] = {
        {{0, 0}, {63, 47}},         {{63, 0}, {0, 47}},        {{10, 10}, {10, 10}},     {{5, 20}, {60, 20}},
        {{30, -5}, {30, 100}},      {{0, 0}, {32767, 32767}},  {{-32768, 5}, {32767, 9}}, {{20, -30000}, {21, 30000}},
        {{-100, -100}, {200, 150}}, {{32767, 47}, {-32768, 0}}
    };
    for (auto const& c : cases) {
        Framebuffer fb(64, 48);
        Raster(fb).line(c.a, c.b, 1);
        EXPECT_TRUE(same_pixels(fb, reference_line(64, 48, c.a, c.b)))
            << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
    }
}

TEST(RasterLine, RandomLinesFarOutsideMatchTheReference) {
    std::mt19937 rng(14);
    // One end lies far away and the other on or near the 64x48 screen, so that many of the lines
    // really cross it.
    std::uniform_int_distribution<int32_t> far(-40000, 40000), near(-20, 84);
    for (int i = 0; i < 400; ++i) {
        Point a{far(rng), far(rng)}, b{near(rng), near(rng)};
        // Every second line is drawn from its far end, because halves round away from the start
        // and both directions need checking.
        if (i & 1) std::swap(a, b);
        Framebuffer fb(64, 48);
        Raster(fb).line(a, b, 1);
        ASSERT_TRUE(same_pixels(fb, reference_line(64, 48, a, b)))
            << a.x << "," << a.y << " - " << b.x << "," << b.y;
    }
}

TEST(RasterLine, WidestLinesEndAtOnce) {
    Framebuffer fb(64, 48);
    Raster r(fb);
    r.line({3, 2}, {-2147483647 - 1, 2147483647}, 1);  // walked only where it shows
    // This line has 2^32 pixels and its differences overflow 32 bits, so there is no comparison
    // with the reference, which would walk them all.
    r.line({2147483647, -2147483647 - 1}, {-2147483647 - 1, 2147483647}, 1);
    EXPECT_EQ(fb.pixel(3, 2), 1);
}

TEST(RasterLine, EndPointsAndPixelCount) {
    struct Case {
        Point a, b;
        int pixels;
    };
    // A line has max(|dx|, |dy|) + 1 pixels: (2,7) to (4,0) gives 7 + 1 = 8.
    Case const cases[] = {{{0, 0}, {9, 0}, 10}, {{0, 0}, {0, 9}, 10}, {{0, 0}, {9, 9}, 10},
                          {{9, 3}, {0, 0}, 10}, {{2, 7}, {4, 0}, 8},  {{5, 5}, {5, 5}, 1}};
    for (auto const& c : cases) {
        Framebuffer fb(16, 16);
        Raster(fb).line(c.a, c.b, 3);
        EXPECT_EQ(count(fb, 3), c.pixels);
        EXPECT_EQ(fb.pixel(c.a.x, c.a.y), 3);
        EXPECT_EQ(fb.pixel(c.b.x, c.b.y), 3);
    }
}

TEST(RasterLine, ClipRectangleInsideTheFramebuffer) {
    Framebuffer fb(32, 32);
    Raster r(fb, Rect{8, 8, 15, 15});
    r.line({0, 0}, {31, 31}, 2);
    r.hline(-5, 40, 10, 2);
    // The clip edges are inclusive, so each line shows 8 pixels; they share (10,10), which is
    // counted once.
    EXPECT_EQ(count(fb, 2), 8 + 7);
    EXPECT_EQ(fb.pixel(7, 7), 0);
    EXPECT_EQ(fb.pixel(8, 8), 2);
    EXPECT_EQ(fb.pixel(16, 10), 0);
}

TEST(RasterShapes, RectangleOutlineIncludesBothCorners) {
    struct Case {
        Point a, b;
        int pixels;
    };
    // An 11x11 outline has 4 * 11 - 4 = 40 pixels. Flat rectangles shrink to a line or a point,
    // and swapped corners give the same result.
    Case const cases[] = {{{10, 10}, {20, 20}, 40}, {{20, 20}, {10, 10}, 40}, {{3, 4}, {3, 4}, 1},
                          {{3, 4}, {8, 4}, 6},      {{3, 4}, {3, 9}, 6},      {{0, 0}, {1, 1}, 4}};
    for (auto const& c : cases) {
        Framebuffer fb(32, 32);
        Raster(fb).rectangle(c.a, c.b, 5);
        EXPECT_EQ(count(fb, 5), c.pixels) << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
        EXPECT_EQ(fb.pixel(c.a.x, c.a.y), 5);
        EXPECT_EQ(fb.pixel(c.b.x, c.b.y), 5);
    }
}

TEST(RasterShapes, BarsFillBothCornersWithTheirPattern) {
    Framebuffer fb(32, 32);
    Raster r(fb);
    r.bar({20, 9}, {10, 0}, FillStyle::solid(4));
    EXPECT_EQ(count(fb, 4), 11 * 10);
    fb.fill(0);
    // Stripes: rows whose index is even fully set, odd rows empty; anchored to the screen.
    FillStyle const stripes = FillStyle::user({0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}, 6, 1);
    r.bar({3, 3}, {6, 6}, stripes);
    // Row 3 of the screen is odd and takes background 1. A pattern anchored to the bar's own
    // corner would put 6 here. Rows 4 and 6 then hold 2 * 4 = 8 pixels of 6.
    EXPECT_EQ(fb.pixel(3, 3), 1);
    EXPECT_EQ(fb.pixel(3, 4), 6);
    EXPECT_EQ(count(fb, 6), 8);
    EXPECT_EQ(count(fb, 1), 8);
    FillStyle const checks = FillStyle::user({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, 7);
    r.bar({0, 0}, {1, 1}, checks);
    EXPECT_EQ(fb.pixel(0, 0), 7);
    EXPECT_EQ(fb.pixel(1, 0), 0);
    EXPECT_EQ(fb.pixel(0, 1), 0);
    EXPECT_EQ(fb.pixel(1, 1), 7);
}

TEST(RasterShapes, FarOutsideBarsAndBar3d) {
    Framebuffer fb(16, 16);
    Raster r(fb);
    // The width does not fit in 32 bits, so the corners must be clipped before any size is
    // computed. Rows 0..2 remain visible.
    r.bar({-2147483647, -5}, {2147483647, 2}, FillStyle::solid(2));
    EXPECT_EQ(count(fb, 2), 16 * 3);
    fb.fill(0);
    r.bar3d({2, 6}, {8, 12}, 4, true, 9, FillStyle::solid(3));
    EXPECT_EQ(fb.pixel(2, 6), 9);
    EXPECT_EQ(fb.pixel(5, 9), 3);
    // A depth of 4 moves the back face 4 right and 2 up, so the front corners (8,6) and (8,12)
    // lead to (12,4) and (12,10).
    EXPECT_EQ(fb.pixel(12, 4), 9);  // top right corner of the receding face
    EXPECT_EQ(fb.pixel(12, 10), 9);
}

TEST(RasterShapes, ScrollUpMovesOnlyTheArea) {
    Framebuffer fb(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) fb.row(y)[x] = static_cast<uint8_t>(y + 1);
    // Each row holds its index plus 1, so values show where rows came from: row 2 receives row 4's
    // 5, row 4 receives row 6's 7, and the vacated rows 5 and 6 are filled with 0.
    Raster(fb).scroll_up(Rect{2, 2, 5, 6}, 2, 0);
    EXPECT_EQ(fb.pixel(2, 2), 5);
    EXPECT_EQ(fb.pixel(5, 4), 7);
    EXPECT_EQ(fb.pixel(3, 5), 0);
    EXPECT_EQ(fb.pixel(3, 6), 0);
    EXPECT_EQ(fb.pixel(1, 2), 3);
    EXPECT_EQ(fb.pixel(3, 7), 8);
    // Scrolling by more than the area's height moves nothing and must fill all 64 pixels.
    Raster(fb).scroll_up(Rect{0, 0, 7, 7}, 100, 9);
    EXPECT_EQ(count(fb, 9), 64);
}

}  // namespace
