#pragma once
// The character generator fonts of the PC video adapters: 8 x 8 (200-line screens), 8 x 14
// (350-line screens) and 8 x 16 (480-line screens and the text screen drawn in a window),
// each 256 glyphs in code page 437. The tables are generated at build time from the fonts
// of Debian's fonts-pc (tools/fontgen).
#include "core/graphics/glyphs.h"

[[nodiscard]] BitmapFont rom_font_8x8();
[[nodiscard]] BitmapFont rom_font_8x14();
[[nodiscard]] BitmapFont rom_font_8x16();

// The font whose cells are `cell_height` rows tall: 8x8 below 14, 8x14 below 16, else 8x16.
[[nodiscard]] inline BitmapFont rom_font_for_cell(int cell_height) {
    return cell_height < 14 ? rom_font_8x8() : cell_height < 16 ? rom_font_8x14() : rom_font_8x16();
}
