#pragma once
// Reading a BMP file: the two headers, the colour table, and the pixel rows one at a time,
// bottom row first, uncompressed or run-length encoded. Rows come out unpacked, one value
// per pixel: the colour-table index for 1, 4 and 8 bits, the colour itself (Rgb packed as
// red | green << 8 | blue << 16) for 24 bits. Colour matching and placement on a screen are
// the loader's (bmp_load.h); this file only turns bytes into pixel values.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bitmaps/bmp_errors.h"
#include "core/bitmaps/bmp_input.h"
#include "core/graphics/framebuffer.h"

namespace bmp {

inline constexpr uint32_t file_header_size = 14;
inline constexpr uint32_t info_header_size = 40;
inline constexpr uint32_t rgb_compression = 0, rle8_compression = 1, rle4_compression = 2;

// The fields of the 40-byte info header, as stored.
struct InfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0, biHeight = 0;
    uint16_t biPlanes = 0, biBitCount = 0;
    uint32_t biCompression = 0, biSizeImage = 0;
    int32_t biXPelsPerMeter = 0, biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0, biClrImportant = 0;
};
[[nodiscard]] InfoHeader parse_info_header(uint8_t const* bytes);  // 40 bytes

// A header the reader accepted, with what it derived from it.
struct Header {
    uint32_t bfOffBits = 0;
    InfoHeader info;
    int width = 0, height = 0;  // 1..32767
    int bits = 0;               // 1, 4, 8 or 24
    uint32_t table_entries = 0;  // as the file declares them (biClrUsed or the default)
    // The colours of the table's first 256 entries; entries the file does not have are black.
    std::array<Rgb, 256> palette{};
    uint64_t data_offset = 0;  // where the pixel data starts
    [[nodiscard]] bool paletted() const { return bits != 24; }
    [[nodiscard]] bool rle() const { return info.biCompression != rgb_compression; }
};

// Bytes of one stored uncompressed row, padding included.
[[nodiscard]] uint32_t row_size(int width, int bits);

// Reads and checks the file header, the info header and the colour table, and leaves the
// cursor at the pixel data. Errors, in the order they are checked:
//   1009 the file does not begin with B, M;
//   1036 the info header is not 40 bytes (or the file ends inside it), or the width or the
//        height is not 1..32767;
//   1033 a compression other than none, RLE8 and RLE4; a bit count other than 1, 4, 8, 24,
//        or RLE8 not of 8 bits, RLE4 not of 4 bits;
//   1035 the file ends inside the colour table.
[[nodiscard]] Error read_header(BmpInput& in, Header& out);

// The pixel rows of one file, bottom row first. The work is in proportion to the bytes
// read: an RLE row clears only what the row before it wrote.
class RowReader {
public:
    RowReader(BmpInput& in, Header const& header);

    // Reads the next row (header.width values, valid until the next call). 1035 when the
    // file ends before the row is complete, 1036 at an RLE position delta; the row is then
    // not to be drawn. After an RLE end of bitmap every further row is all 0 and reads nothing.
    [[nodiscard]] Error next_row();
    [[nodiscard]] std::span<uint32_t const> row() const { return m_row; }

private:
    Error uncompressed_row();
    Error rle_row();
    [[nodiscard]] uint64_t data_position() const { return m_in.position() - m_header.data_offset; }

    BmpInput& m_in;
    Header const& m_header;
    std::vector<uint32_t> m_row;
    std::vector<uint8_t> m_stored;  // one stored uncompressed row
    uint32_t m_pixel_bytes = 0;     // bytes of a stored row that hold pixels (no padding)
    std::size_t m_extent = 0;       // RLE: pixels of m_row the last row wrote; the rest are 0
    bool m_ended = false;           // an RLE end of bitmap was met
};

}  // namespace bmp
