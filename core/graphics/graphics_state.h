#pragma once
// Graphics state that start-up, the loader, the text statements and the drawing statements
// read: the screen mode and its colour model, the size of the drawing surface in pixels, the
// colour table, the window title, the drawing surfaces, and the screen itself.
#include <array>
#include <cstdint>

#include "core/graphics/framebuffer.h"

struct GraphicsState {
    // 0 the text screen; 1 .. 999 the DOS graphics modes; 1000 and above the pixel-addressed
    // modes, where text positions are pixels.
    int16_t screenmode = 0;
    // In mode 1000: the fixed mode (8, 9 or 12) whose colour model the screen follows.
    int16_t fakemode = 0;
    int16_t imybitx = 640, imybity = 200;
    // The colours the graphics screen holds: 2 or 16; 0 in text mode.
    int16_t colourcount = 0;
    // Height / width of a pixel, for CIRCLE.
    float faspect = 1.0f;
    // The RGB each colour number shows, packed red in bits 0-7, green 8-15, blue 16-23.
    std::array<uint32_t, 256> mycolors{};
    std::array<uint8_t, 31> windowname{};
    int32_t topcolorf = 15, topcolorb = 31;
    // Drawing surfaces: entry 0 the screen, 1 and 2 off-screen bitmaps (0 = none).
    int32_t DClist[3] = {1, 0, 0};
    int16_t dcnumber = 0;
    // Code position of the ON PAINT routine (recorded; the DOS flavour never runs it).
    uint32_t paintaddress = 0;

    // The graphics screen: colour numbers, and what each shows. Empty in text mode.
    Framebuffer screen;
    Palette palette;
};

// The number of colours the current graphics mode shows (2 or 16; 0 in text mode), and the
// RGB each of them shows now: the mode's colour table as the screen shows it, for matching
// colours of pictures against the screen's.
[[nodiscard]] inline int mode_colour_count(GraphicsState const& gs) { return gs.screenmode == 0 ? 0 : gs.colourcount; }
[[nodiscard]] inline Rgb mode_colour(GraphicsState const& gs, uint8_t n) { return gs.palette[n]; }
