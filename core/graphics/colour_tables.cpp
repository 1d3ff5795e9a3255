/*
 * Derives RGB values arithmetically from the bits of a colour number, where bit 2 switches red,
 * bit 1 green and bit 0 blue, and converts between 8-bit and 6-bit components.
 */
#include "core/graphics/colour_tables.h"

Rgb standard_rgb(int n) {
    if (n < 0 || n > 15) return {};
    if (n == 8) return {96, 96, 96};
    uint8_t const on = n > 8 ? 255 : 192;
    return Rgb{static_cast<uint8_t>(n & 4 ? on : 0), static_cast<uint8_t>(n & 2 ? on : 0),
               static_cast<uint8_t>(n & 1 ? on : 0)};
}

Rgb ega64_rgb(int v) {
    if (v < 0 || v > 63) return {};
    // For v = 20, base 4 and offset 40 give level 168, on red alone; v = 63 gives 192 + 63 = 255,
    // the largest sum, so nothing wraps.
    int const base = v % 16;
    uint8_t const offset = v < 16 ? 0 : v < 32 ? 40 : v < 48 ? 16 : 63;
    uint8_t level = base == 8 ? 96 : base > 8 ? 192 : 128;
    int const bits = base == 8 ? 7 : base & 7;
    auto part = [&](int bit) { return static_cast<uint8_t>(bits & bit ? uint8_t(level + offset) : 0); };
    return Rgb{part(4), part(2), part(1)};
}

int ega_default_register(int n) { return n > 7 ? n + 48 : n; }

Rgb vga_dac_rgb(uint8_t r6, uint8_t g6, uint8_t b6) {
    // 63 widens to 252 | 3 = 255, so full intensity stays full.
    auto widen = [](uint8_t v) { return static_cast<uint8_t>(((v & 63) << 2) | ((v & 63) >> 4)); };
    return Rgb{widen(r6), widen(g6), widen(b6)};
}

Dac6 dac_from_rgb32(uint32_t rgb) {
    return Dac6{static_cast<uint8_t>((rgb & 0xFF) >> 2), static_cast<uint8_t>(((rgb >> 8) & 0xFF) >> 2),
                static_cast<uint8_t>(((rgb >> 16) & 0xFF) >> 2)};
}
