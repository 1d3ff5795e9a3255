// STOREBITMAP's file: the headers, the exact run-length encoding, what another reader makes
// of it, LOADBITMAP giving the rectangle back, and a failed write leaving nothing behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/bitmaps/bmp_load.h"
#include "core/bitmaps/bmp_reader.h"
#include "core/bitmaps/bmp_writer.h"
#include "tests/support/test_support.h"
#include "tests/unit/bitmaps/bitmaps_support.h"

namespace {

using namespace bmptest;
using bmp::Error;
using Bytes = std::vector<uint8_t>;

// There is no bounds check: the four bytes from `at` must lie inside the file.
uint32_t u32(Bytes const& f, std::size_t at) { return le32(f.data() + at); }

// Encodes one row into a fresh vector. The result holds no end-of-row mark, so the expected bytes
// below are the row's runs and literals alone.
Bytes encode(std::vector<uint8_t> const& pixels, bool nibbles) {
    Bytes out;
    bmp::rle_encode_row(pixels, nibbles, out);
    return out;
}

// A run is a count and a value; a literal is 0, a count, the pixels and padding to an even number
// of bytes. Literals start at three pixels because in this format 0 followed by 0, 1 or 2 is an
// escape: end of row, end of bitmap, move. So {1, 2, 3, 4, 4, 4} gives 0 3 1 2 3 and a padding 0,
// then the run 3 4.
TEST(RleEncoder, RowsEncodeExactly) {
    struct Case {
        char const* what;
        std::vector<uint8_t> row;
        bool nibbles;
        Bytes expect;
    };
    std::vector<uint8_t> long_run(300, 7);
    std::vector<uint8_t> changes(260);
    // Gives 1 2 1 2 and so on. Index 255 is odd and holds 2, which is why the rest after the first
    // literal begins with 2.
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i] = static_cast<uint8_t>(1 + i % 2);
    Bytes long_literal = {0, 255};
    for (int i = 0; i < 255; i += 2) long_literal.push_back(i + 1 < 255 ? 0x12 : 0x10);
    long_literal.insert(long_literal.end(), {5, 0x21});  // the 5 left: 2 1 2 1 2, ends as runs of 1?
    // The last pixel is compared with 0, as if a 0 followed the row. In {1, 2, 0} it therefore
    // counts as no change, two changes are too few for a literal, and three runs of one come out.
    std::vector<Case> const cases = {
        {"one colour", std::vector<uint8_t>(20, 12), true, {20, 0xCC}},
        {"alternating, odd", {3, 5, 3, 5, 3}, true, {0, 5, 0x35, 0x35, 0x30, 0}},
        {"alternating, even", {3, 5, 3, 5}, true, {0, 4, 0x35, 0x35}},
        {"RLE8 literal padded", {3, 5, 3, 5, 3}, false, {0, 5, 3, 5, 3, 5, 3, 0}},
        {"RLE8 literal even", {3, 5, 3, 5}, false, {0, 4, 3, 5, 3, 5}},
        {"two changes are runs of one", {1, 2, 2}, false, {1, 1, 2, 2}},
        {"last pixel 0 ends a literal early", {1, 2, 0}, false, {1, 1, 1, 2, 1, 0}},
        {"a single pixel", {9}, false, {1, 9}},
        {"a single 0", {0}, false, {1, 0}},
        {"a literal then a run", {1, 2, 3, 4, 4, 4}, false, {0, 3, 1, 2, 3, 0, 3, 4}},
        {"a run then a literal", {4, 4, 1, 2, 3}, true, {2, 0x44, 0, 3, 0x12, 0x30}},
        {"runs stop at 255", long_run, false, {255, 7, 45, 7}},
        {"RLE4 run nibble doubled", {10, 10, 10}, true, {3, 0xAA}},
        {"empty", {}, false, {}},
    };
    for (auto const& c : cases) EXPECT_EQ(encode(c.row, c.nibbles), c.expect) << c.what;
    // 260 alternating pixels: a literal of 255, then 5 more (2 1 2 1 2, the last against 0).
    Bytes got = encode(changes, false);
    ASSERT_GE(got.size(), 257u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 255);
    // Skips the first literal whole: its two leading bytes, then 256 bytes of pixels and padding.
    Bytes rest(got.begin() + 2 + 256, got.end());  // 255 bytes and one byte of padding
    EXPECT_EQ(rest, (Bytes{0, 5, 2, 1, 2, 1, 2, 0}));
}

// A framebuffer whose pixels are colour numbers from f.
Framebuffer screen(int w, int h, uint8_t (*f)(int, int)) {
    Framebuffer fb(w, h);
    // The colour depends on x and y alone, so a test can work out an expected pixel by calling the
    // same function again.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb.row(y)[x] = f(x, y);
    return fb;
}

// Both branches end in % 16, so each colour fits a nibble. The first steps by 7 from pixel to
// pixel and makes literals; the second holds its value for three pixels and makes runs. pattern(7,
// 2) takes the first, as 1 + 2 is divisible by 3: 49 + 2 = 51, and 51 % 16 = 3. pattern(5, 0)
// takes the second and gives 5.
uint8_t pattern(int x, int y) {
    // runs, alternations and single changes, with colour 0 at the row ends now and then
    int v = (x / 5 + y) % 3 == 0 ? (x * 7 + y) % 16 : ((x / 3) * 5 + y / 2) % 16;
    return static_cast<uint8_t>(x % 23 == 22 ? 0 : v);
}

// Stores the rectangle into an unnamed temporary file and gives back its bytes. The checks are
// EXPECT, since ASSERT returns without a value and does not compile in a function that returns
// Bytes.
Bytes store(Framebuffer const& fb, bmp::StoreRequest q, int bits = 4) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    bmp::StoreRules rules;
    rules.bits = bits;
    EXPECT_TRUE(bmp::write_bitmap(f, fb, q, rules, standard_colours));
    // The size is taken from the end of the file, so it does not depend on where the writer left
    // the position.
    std::fseek(f, 0, SEEK_END);
    Bytes out(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

TEST(StoreBitmap, TenByTwoUncompressedIsAHeaderPartAndTwoRowsOfEightBytes) {
    Framebuffer fb = screen(40, 10, pattern);
    Bytes f = store(fb, bmp::StoreRequest{3, 4, 10, 2, 0});
    // The header part is 14 + 40 + 16 * 4 = 118 bytes. Ten pixels at 4 bits fill 5 bytes, padded
    // to 8, and two such rows make 16.
    ASSERT_EQ(f.size(), 118u + 16u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    struct Field {
        std::size_t at;
        uint32_t value;
    };
    // The 32-bit fields by offset: 2 is the file size, 10 the start of the pixels, 14 the info
    // header's size, 18 and 22 width and height, 30 the compression, 34 the size of the pixel
    // data. The others must be 0.
    for (Field fl : std::vector<Field>{{2, 134}, {6, 0}, {10, 118}, {14, 40}, {18, 10}, {22, 2},
                                       {30, 0}, {34, 16}, {38, 0}, {42, 0}, {46, 0}, {50, 0}})
        EXPECT_EQ(u32(f, fl.at), fl.value) << "offset " << fl.at;
    // Planes and bits are 16-bit fields side by side, so they are read apart from the 32-bit ones.
    EXPECT_EQ(le16(f.data() + 26), 1);
    EXPECT_EQ(le16(f.data() + 28), 4);
    for (int i = 0; i < 16; ++i) {  // blue, green, red, 0
        Rgb c = standard_colours[static_cast<size_t>(i)];
        EXPECT_EQ((Bytes{f.begin() + 54 + 4 * i, f.begin() + 58 + 4 * i}), (Bytes{c.b, c.g, c.r, 0})) << i;
    }
    // Bottom row (screen row 5) first, nibbles high first, padded with zeros.
    for (int r = 0; r < 2; ++r) {
        int y = 5 - r;
        Bytes expect;
        // The pairs run from pixels 3 and 4 to pixels 11 and 12, the left one in the high nibble:
        // five bytes, which the three zeros below fill up to eight.
        for (int x = 3; x < 13; x += 2) expect.push_back(static_cast<uint8_t>(pattern(x, y) << 4 | pattern(x + 1, y)));
        expect.insert(expect.end(), {0, 0, 0});
        EXPECT_EQ((Bytes{f.begin() + 118 + 8 * r, f.begin() + 126 + 8 * r}), expect) << r;
    }
}

TEST(StoreBitmap, RunLengthFilesCarryTheirFinalSizes) {
    Framebuffer fb(30, 3);
    fb.fill(12);
    Bytes f = store(fb, bmp::StoreRequest{0, 0, 20, 3, 1});
    // three rows of one run of 20 and an end of row, then the end of the bitmap
    Bytes data(f.begin() + 118, f.end());
    // The runs stop at the rectangle's 20 pixels although the screen row goes on in the same
    // colour to 30. Each row takes 4 bytes, so three rows and the end mark make 14.
    EXPECT_EQ(data, (Bytes{20, 0xCC, 0, 0, 20, 0xCC, 0, 0, 20, 0xCC, 0, 0, 0, 1}));
    EXPECT_EQ(u32(f, 2), f.size());
    // Compression 2 stands for RLE4 and 1 for RLE8. The reader depends on this field matching the
    // bit depth.
    EXPECT_EQ(u32(f, 30), 2u);
    EXPECT_EQ(u32(f, 34), 12u);  // the rows, without the end of the bitmap
    // A code of 5 also gives a compressed file, so run-length encoding does not depend on the code
    // being exactly 1. With 8 bits the table has 256 entries, and the pixels start at 54 + 256 * 4
    // = 1078.
    Bytes f8 = store(fb, bmp::StoreRequest{0, 0, 20, 3, 5}, 8);
    EXPECT_EQ(u32(f8, 10), 1078u);
    EXPECT_EQ(u32(f8, 30), 1u);
    EXPECT_EQ(Bytes(f8.begin() + 1078, f8.end()), (Bytes{20, 12, 0, 0, 20, 12, 0, 0, 20, 12, 0, 0, 0, 1}));
    EXPECT_EQ(u32(f8, 2), f8.size());
}

// Columns 2 and 3 of rows 2 and 3 are all that the 4 by 4 rectangle shares with the screen. Each
// of those rows becomes 0x99 for the two real pixels, 0 for the two outside and two bytes of
// padding.
TEST(StoreBitmap, PixelsOutsideTheScreenAreStoredAsZero) {
    Framebuffer fb(4, 4);
    fb.fill(9);
    Bytes f = store(fb, bmp::StoreRequest{2, 2, 4, 4, 0});
    // rows bottom first: screen rows 5, 4 (outside), 3, 2
    Bytes data(f.begin() + 118, f.end());
    EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0, 0, 0, 0x99, 0, 0, 0}));
}

// STOREBITMAP's rectangle starts at its ystart; LOADBITMAP's at displayystart + 1.
TEST(StoreBitmap, LoadingTheFileGivesTheRectangleBack) {
    Framebuffer fb = screen(64, 48, pattern);
    struct Case {
        int bits, compresscode;
        bmp::StoreRequest q;
    };
    // The cases mix both depths with plain and packed rows, odd widths that leave a half-used byte
    // at 4 bits, the full screen, and a rectangle one pixel wide.
    std::vector<Case> const cases = {
        {4, 0, {5, 7, 37, 20, 0}}, {4, 1, {5, 7, 37, 20, 1}}, {4, 1, {0, 0, 64, 48, 1}},
        {8, 0, {1, 2, 33, 9, 0}},  {8, 1, {1, 2, 33, 9, 1}},  {4, 1, {10, 3, 1, 5, 1}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, code " << c.compresscode << ", " << c.q.xlen);
        Bytes f = store(fb, c.q, c.bits);
        Framebuffer back(64, 48);
        // 99 lies outside the pattern's 0 to 15, so a pixel that the load did not draw can't pass
        // for a drawn one.
        back.fill(99);
        BmpInput in(f);
        // The load starts one row below the number it is given, hence the - 1: a rectangle stored
        // from row 7 is loaded with 6, and one from row 0 with -1.
        bmp::LoadRequest lq{c.q.xstart, c.q.ystart - 1, 0, 0, c.q.xlen, c.q.ylen, 0, 0, 0};
        ASSERT_EQ(bmp::load_onto(in, lq, bmp::LoadRules{}, dos_mode(), back), Error::none);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Pixels outside the rectangle are checked as well: they must still hold 99, so
                // the load may not spill over any edge.
                bool inside = x >= c.q.xstart && x < c.q.xstart + c.q.xlen && y >= c.q.ystart &&
                              y < c.q.ystart + c.q.ylen;
                ASSERT_EQ(back.pixel(x, y), inside ? fb.pixel(x, y) : 99) << x << "," << y;
            }
    }
}

// ImageMagick reads what we write with the same pixels.
TEST(StoreBitmap, AnotherReaderSeesTheSamePixels) {
    std::string dir = make_temp_dir();
    Framebuffer fb = screen(64, 48, pattern);
    struct Case {
        char const* name;
        int bits, code;
        char const* identified;
    };
    // The last text is what identify must print: format, width, height, depth and compression. The
    // odd width of 45 makes the other reader cope with row padding, and at 4 bits with a half-used
    // last byte.
    for (Case c : std::vector<Case>{{"PLAIN4.BMP", 4, 0, "BMP3 45 31 4 None"},
                                    {"RLE4.BMP", 4, 1, "BMP3 45 31 4 RLE"},
                                    {"PLAIN8.BMP", 8, 0, "BMP3 45 31 8 None"},
                                    {"RLE8.BMP", 8, 1, "BMP3 45 31 8 RLE"}}) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        bmp::StoreRules rules;
        rules.bits = c.bits;
        bmp::StoreRequest q{3, 5, 45, 31, c.code};
        ASSERT_EQ(bmp::store_bitmap(path, fb, q, rules, standard_colours), Error::none);
        std::string info_path = dir + "/info.txt";
        // Standard output is redirected first and errors follow it, so both land in info.txt and a
        // failure can show what the tool said.
        std::string cmd = "identify -format '%m %w %h %z %[compression]' '" + path + "' > " + info_path + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(info_path);
        EXPECT_EQ(slurp(info_path), c.identified);
        std::string png = dir + "/out.png";
        cmd = "convert '" + path + "' " + png + " 2>" + info_path;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(info_path);
        auto img = read_png(png);
        ASSERT_TRUE(img.has_value());
        ASSERT_EQ(img->width, 45);
        ASSERT_EQ(img->height, 31);
        // Mismatches are counted and checked once, so a wrong picture gives one failure and not up
        // to 45 * 31 = 1395 of them.
        int wrong = 0;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 45; ++x)
                wrong += !(img->at(x, y) == standard_colours[fb.pixel(3 + x, 5 + y)]);
        EXPECT_EQ(wrong, 0);
    }
}

// Lists all names without a filter, so comparing with the one expected file also proves that no
// temporary was left. The sort is needed because the order of directory_iterator is unspecified.
std::vector<std::string> names_in(std::string const& dir) {
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StoreBitmap, AFailedWriteLeavesTheOldFileAndNoOther) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/PIC.BMP";
    // The stream is a temporary object and closes at the end of this statement, so the old
    // contents are on disk before the store begins.
    std::ofstream(path) << "old contents";
    Framebuffer fb = screen(640, 480, pattern);
    // The file may grow to 4000 bytes only: the write fails part way.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default a write past the limit raises SIGXFSZ, which ends the process. With the signal
    // ignored the write call returns an error, and that is the path under test.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
    small.rlim_cur = 4000;
    setrlimit(RLIMIT_FSIZE, &small);
    Error e = bmp::store_bitmap(path, fb, bmp::StoreRequest{0, 0, 640, 480, 0}, bmp::StoreRules{}, standard_colours);
    // The limit holds for the whole process, so it is lifted before any check runs; a test report
    // written to a file could otherwise fail too. That is why the result is kept and checked
    // later.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(e, Error::write_fails);
    EXPECT_EQ(slurp(path), "old contents");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"PIC.BMP"});
    // Without the limit the same store replaces the file.
    ASSERT_EQ(bmp::store_bitmap(path, fb, bmp::StoreRequest{0, 0, 640, 480, 0}, bmp::StoreRules{}, standard_colours),
              Error::none);
    EXPECT_EQ(slurp(path).size(), 118u + 320u * 480u);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"PIC.BMP"});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The new file must have the mode of a normally created one, for example 0644 under a mask of
    // 022, and not a narrower one from a temporary.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(StoreBitmap, AFileThatCannotBeMadeIs1037) {
    std::string dir = make_temp_dir();
    Framebuffer fb(8, 8);
    std::string readonly = dir + "/RO.BMP";
    std::ofstream(readonly) << "keep";
    chmod(readonly.c_str(), 0444);
    // Three different obstacles: a directory that does not exist, a path that is itself a
    // directory, and an existing file without write permission. For the last one the directory is
    // writable, and replacing a file by renaming needs no more than that, so the store has to
    // respect the file's own mode.
    std::vector<std::string> paths = {dir + "/NO/SUCH/DIR.BMP", dir, readonly};
    for (auto const& p : paths) {
        if (p == readonly && geteuid() == 0) continue;  // root may write anything
        EXPECT_EQ(bmp::store_bitmap(p, fb, bmp::StoreRequest{0, 0, 8, 8, 0}, bmp::StoreRules{}, standard_colours),
                  Error::write_fails)
            << p;
    }
    EXPECT_EQ(slurp(readonly), "keep");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"RO.BMP"});
}

}  // namespace

namespace {

// An empty type of the test's own, so catching it shows that the exception from row_check passed
// through unchanged.
struct Stopped {};

// A stop between two rows ends the store at once: the old file stays, no temporary is left.
TEST(StoreBitmap, AStopPartWayLeavesTheOldFileAndNoOther) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/PIC.BMP";
    std::ofstream(path) << "old contents";
    Framebuffer fb = screen(64, 48, pattern);
    // Both the plain and the packed writer are stopped; the counter is declared inside the loop
    // and starts again for each.
    for (int code : {0, 1}) {
        bmp::StoreRules rules;
        int rows = 0;
        rules.row_check = [&rows] {
            if (++rows == 10) throw Stopped{};
        };
        EXPECT_THROW((void)bmp::store_bitmap(path, fb, bmp::StoreRequest{0, 0, 64, 48, code}, rules, standard_colours),
                     Stopped);
        // The count stays at 10, so the check was not called again after the throw.
        EXPECT_EQ(rows, 10);
        EXPECT_EQ(slurp(path), "old contents");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"PIC.BMP"});
    }
}

// ... and a load at once, with the rows before it drawn.
TEST(StoreBitmap, AStopPartWayThroughALoadKeepsTheRowsBefore) {
    Framebuffer fb = screen(64, 48, pattern);
    Bytes f = store(fb, bmp::StoreRequest{0, 0, 64, 48, 1});
    Framebuffer back(64, 48);
    back.fill(99);
    bmp::LoadRules rules;
    int rows = 0;
    // The check comes before its row is drawn: a throw on call 6 leaves five rows finished. Rows
    // are stored bottom first, so these are screen rows 47 down to 43, and the rest keep their 99.
    rules.row_check = [&rows] {
        if (++rows == 6) throw Stopped{};
    };
    BmpInput in(f);
    EXPECT_THROW((void)bmp::load_onto(in, bmp::LoadRequest{0, -1, 0, 0, 64, 48, 0, 0, 0}, rules, dos_mode(), back),
                 Stopped);
    for (int y = 0; y < 48; ++y) EXPECT_EQ(back.pixel(3, y), y >= 43 ? fb.pixel(3, y) : 99) << y;
}

}  // namespace
