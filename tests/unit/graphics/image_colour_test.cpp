// Image blocks with the five write modes, glyphs, and the colour tables.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/graphics/colour_tables.h"
#include "core/graphics/glyphs.h"
#include "core/graphics/image_block.h"

namespace {

// The fixed seed makes failures repeatable. The mask keeps values within the block's depth, 15 for
// 4 bits and 1 for 1 bit, because higher bits would be lost in a round trip.
void scribble(Framebuffer& fb, unsigned seed, uint8_t mask) {
    std::mt19937 rng(seed);
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) fb.row(y)[x] = static_cast<uint8_t>(rng() & mask);
}

// The area's right and bottom edges are inclusive, so Rect{0, 0, 2, 0} is three pixels wide. The
// buffer is sized by image_size, which counts the 4-byte header as well as the pixel rows.
std::vector<uint8_t> take(Framebuffer& fb, Rect area, int bits) {
    std::vector<uint8_t> block(image_size(static_cast<uint32_t>(area.width()), static_cast<uint32_t>(area.height()), bits));
    get_image(Raster(fb), area, bits, block);
    return block;
}

TEST(ImageBlock, HeaderAndSizes) {
    struct Case {
        uint32_t w, h;
        int bits;
        size_t size;
    };
    // Each row is padded to a whole byte: 11 pixels at 4 bits need 5.5 bytes and take 6, and 9
    // pixels at 1 bit take 2.
    Case const cases[] = {{10, 10, 4, 4 + 5 * 10}, {11, 3, 4, 4 + 6 * 3}, {9, 2, 1, 4 + 2 * 2},
                          {640, 480, 4, 4 + 320 * 480}, {1, 1, 1, 5}};
    for (auto const& c : cases) EXPECT_EQ(image_size(c.w, c.h, c.bits), c.size);
    Framebuffer fb(32, 32);
    // The area reaches far past the 32-pixel screen, yet the header keeps the requested 300x2 as
    // two little-endian 16-bit values: 300 is 0x012C, stored as 0x2C, 0x01.
    auto const block = take(fb, Rect{3, 4, 302, 5}, 4);
    EXPECT_EQ(block[0], 300 & 0xFF);
    EXPECT_EQ(block[1], 300 >> 8);
    EXPECT_EQ(block[2], 2);
    EXPECT_EQ(block[3], 0);
}

TEST(ImageBlock, PackingIsTheDocumentedOne) {
    Framebuffer fb(8, 2);
    uint8_t const row0[] = {1, 2, 3, 4, 5, 6, 7, 15};
    std::copy(std::begin(row0), std::end(row0), fb.row(0));
    auto const b4 = take(fb, Rect{0, 0, 2, 0}, 4);
    EXPECT_EQ(b4.size(), 6u);
    // The left pixel goes in the high nibble. The third pixel has no partner, so its byte is 0x30
    // with a zero low nibble.
    EXPECT_EQ(b4[4], 0x12);
    EXPECT_EQ(b4[5], 0x30);
    auto const b1 = take(fb, Rect{0, 0, 7, 0}, 1);
    // At 1 bit the lowest bit of each pixel is kept, leftmost pixel in the top bit: 1, 2, 3, 4, 5,
    // 6, 7, 15 give 1, 0, 1, 0, 1, 0, 1, 1.
    EXPECT_EQ(b1[4], 0b10101011);
}

TEST(ImageBlock, WriteModesCombineAsTheirTableSays) {
    struct Case {
        WriteMode mode;
        uint8_t screen, image, result;
    };
    // The operands 1100 and 1010 cover the four bit combinations, so AND, OR and XOR give 1000,
    // 1110 and 0110. Inversion stays within four bits: 0 becomes 0xF, not 0xFF.
    Case const cases[] = {{WriteMode::copy, 0x9, 0x6, 0x6},     {WriteMode::inverted, 0x9, 0x6, 0x9},
                          {WriteMode::and_, 0xC, 0xA, 0x8},     {WriteMode::or_, 0xC, 0xA, 0xE},
                          {WriteMode::xor_, 0xC, 0xA, 0x6},     {WriteMode::inverted, 0x0, 0x0, 0xF}};
    for (auto const& c : cases) {
        Framebuffer fb(4, 1);
        fb.row(0)[0] = c.image;
        auto const block = take(fb, Rect{0, 0, 0, 0}, 4);
        fb.row(0)[2] = c.screen;
        // Dereferencing the unique_ptr gives an lvalue Raster that lives until the end of the
        // statement.
        ASSERT_TRUE(put_image(*std::make_unique<Raster>(fb), {2, 0}, block, 4, c.mode));
        EXPECT_EQ(fb.pixel(2, 0), c.result) << int(c.mode);
    }
}

TEST(ImageBlock, RoundTripAndXorTwiceRestoreAtEveryAlignment) {
    for (int bits : {4, 1}) {
        uint8_t const mask = bits == 4 ? 15 : 1;
        // Nine shifts cover each bit position within a byte and one step into the next. The XOR
        // target moves left as the source moves right, so the two alignments also vary against
        // each other.
        for (int shift = 0; shift < 9; ++shift) {
            Framebuffer fb(64, 40);
            scribble(fb, 7 + shift, mask);
            Framebuffer const before = fb;
            Rect const area{shift, 3, shift + 20, 17};
            auto const block = take(fb, area, bits);
            Raster r(fb);
            put_image(r, {30 - shift, 20}, block, bits, WriteMode::xor_);
            put_image(r, {30 - shift, 20}, block, bits, WriteMode::xor_);
            // The comparison reads 64 * 40 bytes in one run, so it relies on rows of this width
            // having no padding.
            EXPECT_TRUE(std::equal(fb.data(), fb.data() + 64 * 40, before.data())) << bits << "/" << shift;
            put_image(r, {40 + shift, 1}, block, bits, WriteMode::copy);
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 21 && 40 + shift + x < 64; ++x)
                    ASSERT_EQ(fb.pixel(40 + shift + x, 1 + y), before.pixel(shift + x, 3 + y));
        }
    }
}

TEST(ImageBlock, ClippedAndShortBlocks) {
    Framebuffer fb(16, 16);
    scribble(fb, 3, 15);
    auto const block = take(fb, Rect{-4, -4, 3, 3}, 4);  // outside the screen reads 0
    ImageSize const s = image_header(block);
    EXPECT_EQ(s.width, 8u);
    EXPECT_EQ(block[4], 0);
    Raster r(fb);
    EXPECT_TRUE(put_image(r, {-1000, -1000}, block, 4, WriteMode::copy));
    // Only the block's top left 4x4 pixels fit here. They were captured from outside the screen,
    // so (15,15) becomes 0.
    EXPECT_TRUE(put_image(r, {12, 12}, block, 4, WriteMode::copy));  // partly off the right and bottom
    EXPECT_EQ(fb.pixel(15, 15), 0);
    std::vector<uint8_t> const cut(block.begin(), block.end() - 1);
    EXPECT_FALSE(put_image(r, {0, 0}, cut, 4, WriteMode::copy));
    // The header claims 65535x65535 with three bytes of data behind it, so the size must be
    // checked before any pixel is read.
    std::vector<uint8_t> const lying = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    EXPECT_FALSE(put_image(r, {0, 0}, lying, 4, WriteMode::copy));
    EXPECT_FALSE(put_image(r, {0, 0}, std::span<uint8_t const>(lying.data(), 3), 4, WriteMode::copy));
}

TEST(Glyphs, ModesAndClipping) {
    uint8_t rows[256 * 2] = {};
    rows['A' * 2] = 0x81;
    rows['A' * 2 + 1] = 0x7E;
    BitmapFont const font{8, 2, rows};
    Framebuffer fb(20, 4);
    Raster r(fb);
    fb.fill(5);
    // Row 0 (0x81) sets the outer columns and row 1 (0x7E) the inner six. The second glyph starts
    // at x = 8, where row 1 is clear and takes background 1, and the returned point is 2 * 8 = 16.
    Point const after = draw_text(r, {0, 0}, font, "AA", 9, 1, GlyphMode::opaque);
    EXPECT_EQ(after, (Point{16, 0}));
    EXPECT_EQ(fb.pixel(0, 0), 9);
    EXPECT_EQ(fb.pixel(1, 0), 1);
    EXPECT_EQ(fb.pixel(8, 1), 1);
    EXPECT_EQ(fb.pixel(9, 1), 9);
    EXPECT_EQ(fb.pixel(16, 0), 5);
    draw_glyph(r, {0, 2}, font, 'A', 3, 0, GlyphMode::transparent);
    EXPECT_EQ(fb.pixel(0, 2), 3);
    EXPECT_EQ(fb.pixel(1, 2), 5);
    // The earlier 3 XORed with 3 gives 0, while clear bits leave the screen's 5 alone.
    draw_glyph(r, {0, 2}, font, 'A', 3, 0, GlyphMode::xor_);
    EXPECT_EQ(fb.pixel(0, 2), 0);
    EXPECT_EQ(fb.pixel(1, 2), 5);
    draw_glyph(r, {16, 3}, font, 'A', 3, 0, GlyphMode::opaque);  // cut by both edges
    EXPECT_EQ(fb.pixel(16, 3), 3);
}

TEST(ColourTables, StandardEgaAndDac) {
    struct Std {
        int n;
        Rgb rgb;
    };
    // Numbers outside 0..15, here 16 and -1, give black.
    Std const standard[] = {{0, {0, 0, 0}},       {1, {0, 0, 192}},   {6, {192, 192, 0}}, {7, {192, 192, 192}},
                            {8, {96, 96, 96}},    {9, {0, 0, 255}},   {12, {255, 0, 0}},  {15, {255, 255, 255}},
                            {16, {0, 0, 0}},      {-1, {0, 0, 0}}};
    for (auto const& c : standard) EXPECT_EQ(standard_rgb(c.n), c.rgb) << c.n;
    Std const ega[] = {{0, {0, 0, 0}},       {1, {0, 0, 128}},      {7, {128, 128, 128}}, {8, {96, 96, 96}},
                       {15, {192, 192, 192}}, {17, {0, 0, 168}},    {20, {168, 0, 0}},    {40, {112, 112, 112}}, {42, {0, 208, 0}}, {34, {0, 144, 0}},
                       {56, {159, 159, 159}}, {57, {0, 0, 255}},    {62, {255, 255, 0}},  {63, {255, 255, 255}},
                       {48, {0, 0, 0}},       {63 + 1, {0, 0, 0}}};
    for (auto const& c : ega) EXPECT_EQ(ega64_rgb(c.n), c.rgb) << c.n;
    EXPECT_EQ(ega_default_register(7), 7);
    // Registers 8 and 15 hold their number plus 48, unlike register 7, which holds its own.
    EXPECT_EQ(ega_default_register(8), 56);
    EXPECT_EQ(ega_default_register(15), 63);
    // Widening 6 bits to 8 must reach 255 at 63, so 32 becomes 130 rather than the 128 of a plain
    // shift by two.
    EXPECT_EQ(vga_dac_rgb(63, 0, 32), (Rgb{255, 0, 130}));
    // Red is the low byte: 3 drops to 0 when cut to six bits, 0x80 becomes 32 and 0xFF becomes 63.
    Dac6 const d = dac_from_rgb32(0x00FF8003);
    EXPECT_EQ(d.r, 0);
    EXPECT_EQ(d.g, 32);
    EXPECT_EQ(d.b, 63);
    EXPECT_EQ(pack_rgb(Rgb{1, 2, 3}), 0x030201u);
    EXPECT_EQ(unpack_rgb(0x030201), (Rgb{1, 2, 3}));
}

}  // namespace
