#pragma once
// The colour tables of the screen modes: which RGB a colour number (or a PALETTE colour
// value) stands for. RGB values are also packed as 32-bit numbers: red in bits 0-7, green in
// bits 8-15, blue in bits 16-23.
#include <cstdint>

#include "core/graphics/framebuffer.h"

// The 16 colours of text mode and of the 16-colour graphics modes (0..15; others give black).
[[nodiscard]] Rgb standard_rgb(int n);

// The 64 colour values of the 350-line mode (0..63; others give black): the 16 base colours
// with components 128 ("low"), 192 ("high") or 96 (colour 8), and every non-zero component
// raised by 0, 40, 16 or 63 for values below 16, 32, 48 and from 48 on, in 8-bit arithmetic.
[[nodiscard]] Rgb ega64_rgb(int v);

// The colour value a 350-line screen's palette register n (0..15) holds after the mode is
// set: n for 0..7, n + 48 for 8..15, so that colours 8..15 are the bright ones.
[[nodiscard]] int ega_default_register(int n);

// A colour register of the 480-line mode holds 6 bits per component (0..63); shown, each
// component is widened to 8 bits by repeating its top bits.
[[nodiscard]] Rgb vga_dac_rgb(uint8_t r6, uint8_t g6, uint8_t b6);
// The register value for a packed 32-bit RGB: each 8-bit component shifted right by 2.
struct Dac6 {
    uint8_t r, g, b;
};
[[nodiscard]] Dac6 dac_from_rgb32(uint32_t rgb);

[[nodiscard]] inline uint32_t pack_rgb(Rgb c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }
[[nodiscard]] inline Rgb unpack_rgb(uint32_t v) {
    return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}
