// BITMAPH and BITMAPC: the info header's fields and the colour table as colour values.
#include <gtest/gtest.h>

#include "core/bitmaps/bmp_query.h"
#include "core/bitmaps/bmp_writer.h"
#include "tests/unit/bitmaps/bitmaps_support.h"

namespace {

using namespace bmptest;
using bmp::Error;

// A 640 pixel row at 4 bits takes 320 bytes, already a multiple of 4, so the image size field is
// 320 * 480 = 153600. The eleven fields come in the order of the info header: its own size, width,
// height, planes, bits, compression, image size, two resolutions, colours used and colours
// important.
TEST(BitmapQueries, HeaderFieldsOfA640By480FourBitFile) {
    Framebuffer fb(640, 480);
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(bmp::write_bitmap(f, fb, bmp::StoreRequest{0, 0, 640, 480, 0}, bmp::StoreRules{}, standard_colours));
    // C requires a reposition between writing and reading on one stream, and the reader has to
    // start at the file header.
    std::rewind(f);
    BmpInput in(f);
    std::array<int32_t, 11> fields{};
    EXPECT_EQ(bmp::query_header(in, fields), Error::none);
    std::fclose(f);
    EXPECT_EQ(fields, (std::array<int32_t, 11>{40, 640, 480, 1, 4, 0, 320 * 480, 0, 0, 0, 0}));
}

// The query reports the fields without judging them: a negative width, 4 planes or 30000 bits
// still come back with Error::none. The 3 in the expected list is the length of the pixel data,
// and 124 is the longer header's own size.
TEST(BitmapQueries, HeaderFieldsAreTakenAsStored) {
    FileSpec s;
    s.width = -7;
    s.height = 70000;
    s.bits = 30000;
    s.planes = 4;
    // The top bit is set, so the value shows up as a negative int32_t with the same bits, not cut
    // or clamped.
    s.compression = 0x80000001;
    s.clr_used = 300;
    s.bi_size = 124;
    s.data = {1, 2, 3};
    auto file = make_file(s);
    BmpInput in(file);
    std::array<int32_t, 11> fields{};
    EXPECT_EQ(bmp::query_header(in, fields), Error::none);
    EXPECT_EQ(fields, (std::array<int32_t, 11>{124, -7, 70000, 4, 30000, static_cast<int32_t>(0x80000001), 3, 0, 0,
                                               300, 0}));
}

// With one plane the bits decide the count: 4 give 16 colours, 8 give 256, 24 give 1, and both 1
// and 2 give 2. With more planes the planes decide: 4 give 16 at 1 bit as at 8, 8 give 256 even at
// 24 bits, and 16 give 1.
TEST(BitmapQueries, ColourTableAsColourValues) {
    struct Case {
        uint16_t planes;
        int bits;
        std::size_t count;
    };
    std::vector<Case> const cases = {{1, 4, 16}, {4, 1, 16}, {1, 8, 256}, {8, 24, 256}, {1, 24, 1},
                                     {1, 1, 2},  {1, 2, 2},  {4, 8, 16},  {16, 1, 1}};
    std::vector<Rgb> table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 2, 3}};
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planes << " planes, " << c.bits << " bits");
        FileSpec s;
        s.width = 1;
        s.height = 1;
        s.planes = c.planes;
        s.bits = c.bits;
        s.table = table;
        auto file = make_file(s);
        BmpInput in(file);
        std::vector<int32_t> colours;
        EXPECT_EQ(bmp::query_colours(in, colours), Error::none);
        ASSERT_EQ(colours.size(), c.count);
        // A colour value is red + green * 256 + blue * 65536, so {1, 2, 3} becomes 1 + 512 +
        // 196608 = 197121.
        std::vector<int32_t> expect = {255, 255 * 256, 255 * 65536, 1 + 2 * 256 + 3 * 65536};
        for (std::size_t i = 0; i < std::min<std::size_t>(4, c.count); ++i) EXPECT_EQ(colours[i], expect[i]) << i;
        // past the four entries: the file's pixel bytes, then nothing (0)
        if (c.count == 256) {
            EXPECT_EQ(colours[255], 0);
        }
    }
}

// A file with a longer info header keeps its colour table after the whole header.
TEST(BitmapQueries, ColourTableFollowsALongerInfoHeader) {
    // The table must be looked for at 14 + bi_size. At 40 the fill below is an empty range; at 56
    // it covers bytes 54 to 69, which a reader with a fixed offset of 54 would return as the first
    // four colours.
    for (uint32_t bi_size : {40u, 56u, 108u, 124u}) {
        SCOPED_TRACE(bi_size);
        FileSpec s;
        s.width = 1;
        s.height = 1;
        s.bits = 4;
        s.bi_size = bi_size;
        s.table = {{255, 0, 0}, {0, 255, 0}};
        auto file = make_file(s);
        // The header's fields past the first 40 bytes, not zero so that they would show.
        std::fill(file.begin() + 54, file.begin() + 14 + bi_size, uint8_t{0x77});
        BmpInput in(file);
        std::vector<int32_t> colours;
        ASSERT_EQ(bmp::query_colours(in, colours), Error::none);
        ASSERT_EQ(colours.size(), 16u);
        EXPECT_EQ(colours[0], 255);
        EXPECT_EQ(colours[1], 255 * 256);
    }
}

TEST(BitmapQueries, Errors) {
    FileSpec s;
    s.width = 2;
    s.height = 2;
    s.bits = 4;
    s.table = standard_table();
    auto good = make_file(s);
    auto small_info = good;
    // Byte 14 is the low byte of the info header's size, so 40 becomes 12 while the rest of the
    // file stays whole. The two queries disagree here: the fields are still delivered, the colours
    // are refused.
    small_info[14] = 12;
    struct Case {
        char const* what;
        std::vector<uint8_t> file;
        Error header, colours;
    };
    // The cuts sit on the header's edges: 14 bytes are the file header alone, 53 are one short of
    // 14 + 40, and 54 are both headers with no table, which is enough for both queries.
    std::vector<Case> const cases = {
        {"empty", {}, Error::query_not_bmp, Error::query_not_bmp},
        {"BA", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Error::query_not_bmp, Error::query_not_bmp},
        {"no info header", std::vector<uint8_t>(good.begin(), good.begin() + 14), Error::query_not_bmp,
         Error::query_not_bmp},
        {"info header cut", std::vector<uint8_t>(good.begin(), good.begin() + 53), Error::query_not_bmp,
         Error::query_not_bmp},
        {"info header size 12", small_info, Error::none, Error::query_open},
        {"no colour table", std::vector<uint8_t>(good.begin(), good.begin() + 54), Error::none, Error::none},
    };
    for (auto const& c : cases) {
        std::array<int32_t, 11> fields{};
        std::vector<int32_t> colours;
        // Each query gets its own input, so neither depends on how far the other has read.
        BmpInput a(c.file), b(c.file);
        EXPECT_EQ(bmp::number(bmp::query_header(a, fields)), bmp::number(c.header)) << c.what;
        EXPECT_EQ(bmp::number(bmp::query_colours(b, colours)), bmp::number(c.colours)) << c.what;
    }
}

TEST(BitmapQueries, FirstEntryPureRedIs255) {
    FileSpec s;
    s.width = 1;
    s.height = 1;
    s.bits = 4;
    s.table = {{255, 0, 0}};
    // One colour in use does not shorten the result: a 4-bit file still gives 16 values.
    s.clr_used = 1;
    auto file = make_file(s);
    BmpInput in(file);
    std::vector<int32_t> colours;
    ASSERT_EQ(bmp::query_colours(in, colours), Error::none);
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[0], 255);
}

}  // namespace
