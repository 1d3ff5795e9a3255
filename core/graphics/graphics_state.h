#pragma once
// Graphics state that start-up, the loader and the text statements already read: the screen
// mode, the size of the drawing surface in pixels, the colour table, the window title, the
// colours of the top line and the drawing surfaces.
#include <array>
#include <cstdint>

struct GraphicsState {
    // 0 the text screen; 1 .. 999 the DOS graphics modes; 1000 and above the pixel-addressed
    // modes, where text positions are pixels.
    int16_t screenmode = 0;
    int16_t imybitx = 640, imybity = 200;
    std::array<uint32_t, 256> mycolors{};
    std::array<uint8_t, 31> windowname{};
    int32_t topcolorf = 15, topcolorb = 31;
    // Drawing surfaces: entry 0 the screen, 1 and 2 off-screen bitmaps (0 = none).
    int32_t DClist[3] = {1, 0, 0};
};
