#pragma once
// STOREBITMAP's file (`outpixeldata`): a rectangle of the target saved as a BMP file of 4 or
// 8 bits per pixel, uncompressed or run-length encoded, with the mode's colours as its
// colour table. The file is written under a temporary name in the target's directory and
// renamed into place only when every byte is written, so a failed write never leaves a
// half-written file under the name the program gave (nor removes the file it had).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/bitmaps/bmp_errors.h"
#include "core/graphics/framebuffer.h"

namespace bmp {

struct StoreRequest {
    int xstart = 0, ystart = 0, xlen = 0, ylen = 0;
    int compresscode = 0;  // 1 or more: run-length encoded
};

struct StoreRules {
    int bits = 4;      // 4 when the mode has at most 16 colours, else 8
    int y_offset = 0;  // rows added to every screen row read (DOS: the menu bar's pixel rows)
    // Called before every row is written, so that a stop ends a huge store at once; it ends
    // the store by throwing, and the temporary file is removed on the way out.
    std::function<void()> row_check;
};

// One row of pixel values (colour numbers; 0..15 for RLE4) run-length encoded, appended to
// `out` without its end-of-row pair.
void rle_encode_row(std::span<uint8_t const> pixels, bool nibbles, std::vector<uint8_t>& out);

// Writes the whole file to `file` (at its start). Pixels outside the framebuffer read as 0;
// `colours` fills the colour table (entries it does not have are 0). False on a write error.
[[nodiscard]] bool write_bitmap(std::FILE* file, Framebuffer const& fb, StoreRequest const& request,
                                StoreRules const& rules, std::span<Rgb const> colours);

// STOREBITMAP to a host path: 0, or 1037 when the file cannot be made or written.
[[nodiscard]] Error store_bitmap(std::string const& host_path, Framebuffer const& fb, StoreRequest const& request,
                                 StoreRules const& rules, std::span<Rgb const> colours);

}  // namespace bmp
