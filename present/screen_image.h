#pragma once
// The screen as the monitor showed it: 32-bit pixels 0x00RRGGBB, one per screen pixel, rows
// top to bottom. Both the PNG screenshot and the window draw from this one picture, so that
// what is saved is what was shown.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/console/text_screen.h"
#include "core/graphics/glyphs.h"

struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height

    [[nodiscard]] uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A view of a graphics screen: colour numbers, `stride` bytes from one row to the next, and
// the 256 RGB values (0x00RRGGBB) the colour numbers show.
struct IndexedPixels {
    uint8_t const* pixels = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    uint32_t const* palette = nullptr;
};

// The 16 colours of the text attribute (the standard colour table).
extern uint32_t const text_colours[16];

// Graphics: every colour number through the palette, at the screen's pixel size.
void render_indexed(IndexedPixels const& from, ScreenImage& to);

// Text: the 80 x 25 cells drawn with the font, 8 x font height pixels each (640 x 400 with
// the 8x16 font). Blinking cells are drawn as steady ones; the cursor, when `cursor` is set
// and it is visible on the screen, as an underline in the cell's foreground colour.
void render_text(TextScreen const& screen, BitmapFont const& font, bool cursor, ScreenImage& to);
