/*
 * Builds BMP files for the bitmap tests and turns BMP and PNG files into RGB pictures that can be
 * compared. Rows of pixel values are packed into BMP order and wrapped in headers written field by
 * field, so a test can choose unusual header values. Decoding sends a file through the reader into
 * a sink that records colours and checks where the rows land. PNG pictures are read through libpng
 * into the same top-first layout.
 */
#include "tests/unit/bitmaps/bitmaps_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/bitmaps/bmp_colours.h"
#include "core/graphics/colour_tables.h"

namespace bmptest {

namespace {
std::vector<Rgb> standard_table_of_16() {
    std::vector<Rgb> t;
    for (int i = 0; i < 16; ++i) t.push_back(standard_rgb(i));
    return t;
}
}  // namespace

// Filled during dynamic initialisation, so a static object in another source file must not read it
// from its own initialiser: the order between files is not fixed.
std::vector<Rgb> const standard_colours = standard_table_of_16();

bmp::ModeColours dos_mode() { return bmp::ModeColours{standard_colours, bmp::TieRule::lowest_wins, 16}; }

void RgbSink::put_row(int x, int y, std::span<uint32_t const> pixels) {
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + static_cast<int>(pixels.size()), width);
    EXPECT_LT(y, height);
    ++rows_put;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(y) * image.width + x + i;
        image.px[at] = m_header.paletted() ? m_header.palette[pixels[i] & 255] : unpack_rgb(pixels[i]);
        // Lets a test tell a pixel no row reached from one drawn in the colour it started with.
        image.drawn[at] = 1;
    }
}

Decoded decode_whole(std::span<uint8_t const> file) {
    Decoded d;
    BmpInput in(file);
    d.error = bmp::read_header(in, d.header);
    // On a header error the image stays 0 x 0, since the sizes to allocate it with are not known.
    if (d.error != bmp::Error::none) return d;
    // The sink keeps a reference to d.header, not a copy, so d must stay in place while rows are
    // drawn.
    RgbSink sink(d.header, d.header.width, d.header.height);
    // Rows land at displayystart + 1 .. displayystart + height.
    bmp::LoadRequest q{0, -1, 0, 0, d.header.width, d.header.height, 0, 0, 0};
    d.error = bmp::draw_bitmap(in, d.header, q, bmp::LoadRules{}, sink);
    // Taken over even when draw_bitmap reports an error, so rows that landed before it can still
    // be examined.
    d.image = std::move(sink.image);
    return d;
}

std::optional<Image> read_png(std::string const& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // Set after the begin call, which fills in the file's own format. PNG_IMAGE_SIZE then counts
    // three bytes a pixel, matching the 3 * i below.
    png.format = PNG_FORMAT_RGB;
    Image img(static_cast<int>(png.width), static_cast<int>(png.height));
    std::vector<uint8_t> raw(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, raw.data(), 0, nullptr)) return std::nullopt;
    for (std::size_t i = 0; i < img.px.size(); ++i) img.px[i] = Rgb{raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]};
    return img;
}

std::vector<uint8_t> read_file(std::string const& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string bmpsuite_dir() {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    if (char const* env = std::getenv("KQ_BMPSUITE")) candidates.emplace_back(env);
    fs::path src(KQ_SOURCE_DIR);
    // The suite travels with the repository, so that a clean clone tests it too.
    candidates.push_back(src / "tests" / "data" / "bmpsuite");
    // From /a/b/c this tries the shared folder under /a/b, then /a, then /. The root test ends the
    // loop, because the parent of the root is the root itself.
    for (fs::path up = src; !up.empty() && up != up.root_path(); up = up.parent_path())
        candidates.push_back(up.parent_path() / "shared" / "testdata" / "bmpsuite");
    // One known file decides, so a KQ_BMPSUITE that points to the wrong folder is passed over and
    // the search goes on.
    for (auto const& c : candidates)
        if (fs::exists(c / "g" / "pal8.bmp")) return c.string();
    // ADD_FAILURE does not stop the test; the caller goes on with an empty path.
    ADD_FAILURE() << "the BMP suite (tests/data/bmpsuite) was not found; set KQ_BMPSUITE";
    return {};
}

namespace {
// Writes the low byte first whatever the host's byte order: put32 of 0x01020304 gives 04 03 02 01.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

std::vector<uint8_t> make_file(FileSpec const& s) {
    std::vector<uint8_t> f = {'B', 'M'};
    uint32_t table_bytes = 4 * static_cast<uint32_t>(s.table.size());
    // With a 40-byte info header and 16 colours the data starts at 14 + 40 + 64 = 118.
    uint32_t off = s.off_bits.value_or(14 + s.bi_size + table_bytes);
    put32(f, off + static_cast<uint32_t>(s.data.size()));
    put32(f, 0);
    put32(f, off);
    put32(f, s.bi_size);
    put32(f, static_cast<uint32_t>(s.width));
    // A negative height, which marks rows stored top first, is written in two's complement: -2
    // becomes 0xFFFFFFFE.
    put32(f, static_cast<uint32_t>(s.height));
    put16(f, s.planes);
    put16(f, static_cast<uint32_t>(s.bits));
    put32(f, s.compression);
    put32(f, static_cast<uint32_t>(s.data.size()));
    put32(f, 0);
    put32(f, 0);
    put32(f, s.clr_used);
    put32(f, 0);
    // The fields above fill 14 + 40 bytes. A bi_size of 108 adds 68 zero bytes, and one below 40
    // cuts the last fields off.
    f.resize(14 + s.bi_size, 0);
    for (Rgb c : s.table) f.insert(f.end(), {c.b, c.g, c.r, 0});
    if (f.size() < off) f.resize(off, 0xEE);  // a gap the reader must step over
    f.insert(f.end(), s.data.begin(), s.data.end());
    return f;
}

std::vector<uint8_t> pack_rows(std::vector<std::vector<uint8_t>> const& rows, int bits) {
    std::vector<uint8_t> out;
    // BMP stores the bottom row first, so the rows are taken in reverse.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        int w = static_cast<int>(r->size());
        // Starts as zeros, because the 4-bit and 1-bit cases only OR bits in and the padding keeps
        // its zeros.
        std::vector<uint8_t> row(bmp::row_size(w, bits), 0);
        for (int i = 0; i < w; ++i) {
            uint8_t v = (*r)[static_cast<size_t>(i)];
            // The leftmost pixel takes the highest bits: at 4 bits the values 1, 2 give 0x12, and
            // at 1 bit 1, 0, 1 give 0xA0.
            if (bits == 8) row[static_cast<size_t>(i)] = v;
            else if (bits == 4) row[static_cast<size_t>(i / 2)] |= static_cast<uint8_t>((i & 1) ? v & 15 : (v & 15) << 4);
            else if (bits == 1) row[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>((v & 1) << (7 - i % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<Rgb> standard_table() { return standard_colours; }

}  // namespace bmptest
