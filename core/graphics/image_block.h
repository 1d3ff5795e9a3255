#pragma once
// Rectangles of the screen kept as blocks of bytes (what graphics GET stores into a program's
// array and PUT draws back), and the five ways of combining such a block with the screen.
//
// Block layout (programs keep it in numeric arrays and may write it to files, so it stays
// as it is):
//   bytes 0-1  width in pixels, little-endian (the byte order of the array's integers)
//   bytes 2-3  height in pixels, little-endian
//   then the rows, top to bottom, each starting on a byte:
//     4 bits per pixel (16-colour screens): two pixels a byte, the left one in the high
//       half; a row is (width + 1) / 2 bytes, an odd last half 0
//     1 bit per pixel (2-colour screens): eight pixels a byte, the leftmost in bit 7; a row
//       is (width + 7) / 8 bytes, unused low bits 0
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/graphics/raster.h"

enum class WriteMode : uint8_t { copy, inverted, and_, or_, xor_ };

inline constexpr size_t image_header_bytes = 4;

// Bytes of one row and of the whole block of a width x height rectangle.
[[nodiscard]] size_t image_row_bytes(uint32_t width, int bits_per_pixel);
[[nodiscard]] size_t image_size(uint32_t width, uint32_t height, int bits_per_pixel);

// Width and height as the block's header gives them (0, 0 when shorter than a header).
struct ImageSize {
    uint32_t width = 0, height = 0;
};
[[nodiscard]] ImageSize image_header(std::span<uint8_t const> block);

// Copies `area` (at most 65535 x 65535) into `out`, which holds image_size() bytes; pixels
// outside the raster's clip are stored as 0, and colour bits above the pixel size dropped.
void get_image(Raster const& r, Rect area, int bits_per_pixel, std::span<uint8_t> out);

// Draws a block with its top left at `at`, combined with the screen by `mode`, clipped.
// Returns false (and draws nothing) when `block` is shorter than its header says.
bool put_image(Raster& r, Point at, std::span<uint8_t const> block, int bits_per_pixel, WriteMode mode);

// The same block as one byte a pixel (width * height bytes, rows top to bottom), for drawing
// one block many times: unpacked once, each drawing is then a plain combination of bytes.
// Precondition: `block` is as long as its header says.
void unpack_image(std::span<uint8_t const> block, int bits_per_pixel, std::vector<uint8_t>& pixels);
// Draws `pixels` (w * h bytes) with its top left at `at`, combined by `mode`, clipped; the
// inverted copy keeps the bits of `mask`.
void put_pixels(Raster& r, Point at, uint8_t const* pixels, uint32_t w, uint32_t h, WriteMode mode, uint8_t mask);
