// The framebuffer and palette that presenters poll: sizes, checked access and the change
// counters that tell a presenter whether to redraw.
#include <gtest/gtest.h>

#include "core/graphics/framebuffer.h"

namespace {

TEST(Framebuffer, SizesRowsAndCheckedAccess) {
    Framebuffer fb(640, 350);
    EXPECT_EQ(fb.width(), 640);
    EXPECT_EQ(fb.height(), 350);
    EXPECT_GE(fb.pitch(), 640);
    fb.row(349)[639] = 9;
    EXPECT_EQ(fb.pixel(639, 349), 9);
    struct Outside {
        int x, y;
    };
    // One step beyond each edge, then the limits of int. Unchecked, x = 640 could land in the next
    // row or in row padding.
    for (auto [x, y] : {Outside{-1, 0}, Outside{640, 0}, Outside{0, -1}, Outside{0, 350},
                        Outside{-2147483647 - 1, 5}, Outside{5, 2147483647}}) {
        EXPECT_EQ(fb.pixel(x, y), 0) << x << "," << y;
        fb.set_pixel(x, y, 4);  // must write nothing
    }
    // The last valid pixel keeps its 9, so none of the rejected writes of 4 ended up there.
    EXPECT_EQ(fb.pixel(639, 349), 9);
    // A negative size leaves an empty buffer instead of being converted to a huge unsigned one.
    fb.resize(-5, 10);
    EXPECT_TRUE(fb.empty());
}

TEST(Framebuffer, ChangeCountersMoveOnlyOnChange) {
    Framebuffer fb(8, 8);
    uint64_t const before = fb.changes();
    fb.set_pixel(1, 1, 3);
    EXPECT_NE(fb.changes(), before);
    uint64_t const after_set = fb.changes();
    fb.set_pixel(99, 1, 3);
    EXPECT_EQ(fb.changes(), after_set);

    Palette p;
    uint64_t const start = p.changes();
    p.set(3, Rgb{0, 192, 192});
    EXPECT_EQ(p.changes(), start + 1);
    // Setting the same colour again must not count, or a presenter would redraw for nothing.
    p.set(3, Rgb{0, 192, 192});
    EXPECT_EQ(p.changes(), start + 1);
    EXPECT_EQ(p[3], (Rgb{0, 192, 192}));
    EXPECT_EQ(p[255], (Rgb{}));
}

}  // namespace
