#pragma once
// Helpers of the bitmap tests: BMP files assembled field by field, a sink that records the
// file's own RGB where rows land, PNG reference pictures, and the standard 16 mode colours.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bitmaps/bmp_load.h"
#include "core/bitmaps/bmp_reader.h"
#include "core/graphics/framebuffer.h"

namespace bmptest {

// The colours of colour numbers 0..15 in every mode but 9.
extern std::vector<Rgb> const standard_colours;
[[nodiscard]] bmp::ModeColours dos_mode();

// An RGB picture; `drawn` marks the pixels some row reached.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    std::vector<uint8_t> drawn;
    Image() = default;
    Image(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h), drawn(px.size(), 0) {}
    [[nodiscard]] Rgb at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    [[nodiscard]] bool was_drawn(int x, int y) const { return drawn[static_cast<size_t>(y) * width + x] != 0; }
};

// Records pixels as the file's RGB: the colour-table entry of paletted files.
class RgbSink : public bmp::RowSink {
public:
    RgbSink(bmp::Header const& header, int w, int h) : m_header(header), image(w, h) {
        width = w;
        height = h;
    }
    void put_row(int x, int y, std::span<uint32_t const> pixels) override;
    int rows_put = 0;

private:
    bmp::Header const& m_header;

public:
    Image image;
};

// The whole picture as the reader decodes it, top row at y 0.
struct Decoded {
    bmp::Error error = bmp::Error::none;
    bmp::Header header;
    Image image;
};
[[nodiscard]] Decoded decode_whole(std::span<uint8_t const> file);

[[nodiscard]] std::optional<Image> read_png(std::string const& path);
[[nodiscard]] std::vector<uint8_t> read_file(std::string const& path);
// The BMP suite's folder; fails the calling test when it is missing.
[[nodiscard]] std::string bmpsuite_dir();

// A BMP file from its parts: the headers from `info` (biSize 40 unless set), then the
// table and the pixel data as given.
struct FileSpec {
    int width = 0, height = 0;
    int bits = 8;
    uint32_t compression = 0;
    uint32_t clr_used = 0;
    uint32_t bi_size = 40;
    uint16_t planes = 1;
    std::optional<uint32_t> off_bits;  // default: right after the table
    std::vector<Rgb> table;
    std::vector<uint8_t> data;
};
[[nodiscard]] std::vector<uint8_t> make_file(FileSpec const& spec);

// Uncompressed pixel data of rows given top row first, one value per pixel.
[[nodiscard]] std::vector<uint8_t> pack_rows(std::vector<std::vector<uint8_t>> const& rows, int bits);

// The 16 standard colours as a table of a file (so index i is colour i).
[[nodiscard]] std::vector<Rgb> standard_table();

}  // namespace bmptest
