#pragma once
// Text drawn from bitmap fonts: 256 glyphs of 8 pixels across, `height` rows each, one byte
// a row with the leftmost pixel in bit 7.
#include <cstdint>
#include <string_view>

#include "core/graphics/raster.h"

struct BitmapFont {
    int width = 8;
    int height = 0;
    uint8_t const* rows = nullptr;  // 256 * height bytes, glyph c at rows + c * height

    [[nodiscard]] uint8_t const* glyph(uint8_t c) const { return rows + static_cast<size_t>(c) * height; }
};

enum class GlyphMode : uint8_t {
    opaque,       // set bits in the foreground colour, clear bits in the background colour
    transparent,  // set bits only
    xor_,         // set bits XORed with the foreground colour
};

// Draws character c with its top left at `at`, clipped.
void draw_glyph(Raster& r, Point at, BitmapFont const& font, uint8_t c, uint8_t fg, uint8_t bg, GlyphMode mode);

// Draws the characters left to right, font.width apart; returns the point after the last.
Point draw_text(Raster& r, Point at, BitmapFont const& font, std::string_view text, uint8_t fg, uint8_t bg,
                GlyphMode mode);
