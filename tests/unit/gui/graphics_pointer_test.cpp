// The graphics pointer: composed over the shown image only, at its hot spot, clipped at the
// screen's edges, and the screen itself never touched.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/gui/graphics_pointer.h"
#include "present/framebuffer_source.h"

namespace {

struct Screen {
    Framebuffer frame;
    Palette palette;
    FramebufferSource source{frame, palette};
    GraphicsPointer pointer{source};

    Screen() {
        frame.resize(64, 48);
        frame.fill(4);
    }
    [[nodiscard]] uint8_t shown(int x, int y) const {
        IndexedPixels v = pointer.view();
        return v.pixels[y * v.stride + x];
    }
};

TEST(GraphicsPointer, ArrowOverTheShownImageOnly) {
    Screen s;
    EXPECT_EQ(s.pointer.view().pixels, s.frame.data()) << "hidden: the screen itself is shown";
    uint64_t const before = s.pointer.changes();
    s.pointer.set(true, 10, 20);
    EXPECT_GT(s.pointer.changes(), before);
    // Every pixel of the arrow's rows, outline 0 and inside 15, the screen elsewhere.
    for (int r = 0; r < GraphicsPointer::arrow_rows; ++r)
        for (int c = 0; c < 12; ++c) {
            char const* row = GraphicsPointer::arrow[r];
            char const a = c < static_cast<int>(std::strlen(row)) ? row[c] : ' ';
            uint8_t const want = a == '#' ? 0 : a == '.' ? 15 : 4;
            ASSERT_EQ(s.shown(10 + c, 20 + r), want) << r << "," << c;
        }
    EXPECT_EQ(s.shown(10, 20), 0) << "the hot spot is the arrow's tip";
    EXPECT_EQ(s.shown(9, 20), 4);
    EXPECT_EQ(s.shown(10, 19), 4);
    for (int y = 0; y < s.frame.height(); ++y)
        for (int x = 0; x < s.frame.width(); ++x) ASSERT_EQ(s.frame.pixel(x, y), 4) << x << "," << y;
}

TEST(GraphicsPointer, FollowsTheScreenAndTheMovesAndClips) {
    Screen s;
    s.pointer.set(true, 60, 40);  // mostly off the screen
    EXPECT_EQ(s.shown(60, 40), 0);
    EXPECT_EQ(s.shown(63, 44), 15);
    // A change of the screen shows through at once, the arrow still over it.
    s.frame.row(47)[0] = 9;
    s.frame.mark_changed();
    EXPECT_EQ(s.shown(0, 47), 9);
    EXPECT_EQ(s.shown(60, 40), 0);
    uint64_t const at = s.pointer.changes();
    s.pointer.set(true, 60, 40);
    EXPECT_EQ(s.pointer.changes(), at) << "no move, no change";
    s.pointer.set(true, 0, 0);
    EXPECT_EQ(s.shown(60, 40), 4) << "the old place shows the screen again";
    EXPECT_EQ(s.shown(0, 0), 0);
    s.pointer.set(false, 0, 0);
    EXPECT_EQ(s.shown(0, 0), 4);
}

}  // namespace
