// The public BMP test suite: every file the reader takes decodes to its reference picture
// pixel for pixel; every file it refuses ends with its error number and draws nothing it
// should not; no file of any folder crashes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/unit/bitmaps/bitmaps_support.h"

namespace {

using namespace bmptest;
using bmp::Error;

// One file of the suite with the outcome it must have. The four tables below hold these, and
// check() decodes the file and compares error number, drawn rows and pixels with the entry. The
// rows field counts from the bottom because a BMP stores its bottom row first, so a decoder that
// stops early leaves the top of the picture undrawn. The last test walks the folders and requires
// that tables and disk agree, so a file added to the suite needs an entry in exactly one table.
struct Case {
    char const* file;
    char const* reference;  // html/<name>.png, or nullptr
    Error error;
    int rows;  // rows drawn (bottom rows first); -1: all of them
};

// Decoded in full.
std::vector<Case> const taken = {
    {"g/pal1.bmp", "pal1", Error::none, -1},
    {"g/pal1wb.bmp", "pal1", Error::none, -1},
    {"g/pal1bg.bmp", "pal1bg", Error::none, -1},
    {"g/pal4.bmp", "pal4", Error::none, -1},
    {"g/pal4gs.bmp", "pal4gs", Error::none, -1},
    {"g/pal4rle.bmp", "pal4", Error::none, -1},
    {"g/pal8.bmp", "pal8", Error::none, -1},
    {"g/pal8-0.bmp", "pal8", Error::none, -1},
    {"g/pal8gs.bmp", "pal8gs", Error::none, -1},
    {"g/pal8rle.bmp", "pal8", Error::none, -1},
    {"g/pal8w124.bmp", "pal8w124", Error::none, -1},
    {"g/pal8w125.bmp", "pal8w125", Error::none, -1},
    {"g/pal8w126.bmp", "pal8w126", Error::none, -1},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e", Error::none, -1},
    {"g/rgb24.bmp", "rgb24", Error::none, -1},
    {"g/rgb24pal.bmp", "rgb24", Error::none, -1},
    {"q/pal1p1.bmp", "pal1p1", Error::none, -1},
    {"q/pal8offs.bmp", "pal8", Error::none, -1},
    {"q/pal8oversizepal.bmp", "pal8", Error::none, -1},
    {"q/pal8os2v2-40sz.bmp", "pal8", Error::none, -1},
    {"q/rgb24largepal.bmp", "rgb24", Error::none, -1},
    // Bad values only in fields the reader does not use.
    {"b/badbitssize.bmp", "pal1", Error::none, -1},
    {"b/baddens1.bmp", "pal1", Error::none, -1},
    {"b/baddens2.bmp", "pal1", Error::none, -1},
    {"b/badfilesize.bmp", "pal1", Error::none, -1},
    {"b/badplanes.bmp", "pal1", Error::none, -1},
    {"b/badpalettesize.bmp", "pal8", Error::none, -1},
};

// Stopped part way: the rows before the stop are drawn and right.
std::vector<Case> const stopped = {
    // RLE position deltas are not decoded.
    {"q/pal4rletrns.bmp", "pal4rletrns-0", Error::bad_header, 21},
    {"q/pal4rlecut.bmp", "pal4rlecut-0", Error::bad_header, 21},
    {"q/pal8rletrns.bmp", "pal8rletrns-0", Error::bad_header, 21},
    {"q/pal8rlecut.bmp", "pal8rlecut-0", Error::bad_header, 21},
    {"b/badrle.bmp", nullptr, Error::bad_header, 21},
    {"b/badrlebis.bmp", nullptr, Error::bad_header, 21},
    {"b/badrleter.bmp", nullptr, Error::bad_header, 21},
    {"b/badrle4.bmp", nullptr, Error::bad_header, 21},
    {"b/badrle4bis.bmp", nullptr, Error::bad_header, 21},
    {"b/badrle4ter.bmp", nullptr, Error::bad_header, 21},
    // Truncated: the complete rows are drawn.
    {"b/shortfile.bmp", "pal1", Error::file_ends, 13},
};

// Refused before any pixel.
std::vector<Case> const refused = {
    {"x/ba-bm.bmp", nullptr, Error::not_bmp, 0},
    // Info headers of another size than 40.
    {"g/pal8os2.bmp", nullptr, Error::bad_header, 0},
    {"g/pal8v4.bmp", nullptr, Error::bad_header, 0},
    {"g/pal8v5.bmp", nullptr, Error::bad_header, 0},
    {"q/pal1huffmsb.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2-hs.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2-sz.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2sp.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2v2-16.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2v2-sz.bmp", nullptr, Error::bad_header, 0},
    {"q/pal8os2v2.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb24jpeg.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb24lprof.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb24png.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb24rle24.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb32-xbgr.bmp", nullptr, Error::bad_header, 0},
    {"q/rgb32h52.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba16-1924.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba16-4444.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba16-5551.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32-1.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32-1010102.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32-2.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32-61754.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32-81284.bmp", nullptr, Error::bad_header, 0},
    {"q/rgba32h56.bmp", nullptr, Error::bad_header, 0},
    {"b/badheadersize.bmp", nullptr, Error::bad_header, 0},
    // Compression other than none, RLE8, RLE4 (bit fields, JPEG, PNG, Huffman, RLE24).
    {"g/rgb16-565.bmp", nullptr, Error::compression, 0},
    {"g/rgb16-565pal.bmp", nullptr, Error::compression, 0},
    {"g/rgb16bfdef.bmp", nullptr, Error::compression, 0},
    {"g/rgb32bf.bmp", nullptr, Error::compression, 0},
    {"g/rgb32bfdef.bmp", nullptr, Error::compression, 0},
    {"q/rgb16-231.bmp", nullptr, Error::compression, 0},
    {"q/rgb16-3103.bmp", nullptr, Error::compression, 0},
    {"q/rgb32-111110.bmp", nullptr, Error::compression, 0},
    {"q/rgb32-7187.bmp", nullptr, Error::compression, 0},
    {"q/rgba32abf.bmp", nullptr, Error::compression, 0},
    {"b/rgb16-880.bmp", nullptr, Error::compression, 0},
    // Bit counts other than 1, 4, 8 and 24.
    {"g/rgb16.bmp", nullptr, Error::compression, 0},
    {"g/rgb32.bmp", nullptr, Error::compression, 0},
    {"q/pal2.bmp", nullptr, Error::compression, 0},
    {"q/pal2color.bmp", nullptr, Error::compression, 0},
    {"q/rgb16faketrns.bmp", nullptr, Error::compression, 0},
    {"q/rgb32fakealpha.bmp", nullptr, Error::compression, 0},
    {"q/rgba64.bmp", nullptr, Error::compression, 0},
    {"b/badbitcount.bmp", nullptr, Error::compression, 0},
    // Sizes outside 1..32767, and top-down rows (a negative height).
    {"g/pal8topdown.bmp", nullptr, Error::bad_header, 0},
    {"b/rletopdown.bmp", nullptr, Error::bad_header, 0},
    {"b/badwidth.bmp", nullptr, Error::bad_header, 0},
    {"b/reallybig.bmp", nullptr, Error::bad_header, 0},
};

// Indexes past the colour table: the file decodes, those pixels black.
std::vector<Case> const lenient = {
    {"b/pal8badindex.bmp", nullptr, Error::none, -1},
};

// Runs one table entry. An ASSERT in here leaves only this function, not the test that called it,
// so one bad file does not keep the rest of its table from being checked. The trace adds the file
// name to each failure reported below it.
void check(Case const& c, std::string const& dir) {
    SCOPED_TRACE(c.file);
    auto bytes = read_file(dir + "/" + c.file);
    // A missing or unreadable file would otherwise look like an empty BMP, and an entry that
    // expects a refusal could fail with a misleading error number.
    ASSERT_FALSE(bytes.empty());
    Decoded d = decode_whole(bytes);
    // Compared as numbers so that a failure prints the error code itself.
    EXPECT_EQ(bmp::number(d.error), bmp::number(c.error));
    Image const& img = d.image;
    // -1 stands for the full height. It has to be resolved after decoding, since the height comes
    // from the decoded image and not from the table.
    int const expected_rows = c.rows < 0 ? img.height : c.rows;
    for (int y = 0; y < img.height; ++y) {
        // Image rows count from the top, so the drawn part is the last expected_rows of them. With
        // a height of 64 and 21 rows, rows 43 to 63 must be drawn and rows 0 to 42 must not.
        bool should = y >= img.height - expected_rows;
        // Checked in both directions: a missing pixel fails, and so does a pixel drawn in a row
        // that the decoder should not have reached.
        for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.was_drawn(x, y), should) << "at " << x << "," << y;
    }
    // Without a reference picture the error number and the set of drawn rows are all that is
    // checked.
    if (c.reference == nullptr) return;
    auto ref = read_png(dir + "/html/" + c.reference + ".png");
    ASSERT_TRUE(ref.has_value()) << c.reference;
    // The sizes must agree before the loop below, which uses one pair of coordinates for both
    // pictures.
    ASSERT_EQ(ref->width, img.width);
    ASSERT_EQ(ref->height, img.height);
    // Differences are counted instead of asserted one by one, so a wrong palette gives a single
    // line with the total and not one failure per pixel. Only drawn rows are compared: for
    // shortfile.bmp that is the bottom 13 rows of pal1.
    int wrong = 0;
    for (int y = img.height - expected_rows; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) wrong += !(img.at(x, y) == ref->at(x, y));
    EXPECT_EQ(wrong, 0) << "pixels that differ from " << c.reference;
}

// Each entry here expects no error and all rows. Several files share one reference, for example
// pal8.bmp and pal8rle.bmp, which ties the compressed and the uncompressed path to the same
// pixels.
TEST(BmpSuite, FilesTakenDecodeToTheirReferencePictures) {
    std::string dir = bmpsuite_dir();
    for (Case const& c : taken) check(c, dir);
}

// These entries expect an error and a partial picture together, so a decoder that discarded its
// rows on failure would fail here even with the right error number.
TEST(BmpSuite, FilesStoppedPartWayKeepTheRowsBefore) {
    std::string dir = bmpsuite_dir();
    for (Case const& c : stopped) check(c, dir);
}

// With rows at 0, check() requires every pixel of whatever image comes back to be undrawn.
TEST(BmpSuite, FilesRefusedDrawNothing) {
    std::string dir = bmpsuite_dir();
    for (Case const& c : refused) check(c, dir);
    // The lenient entry is the opposite case, no error and every row drawn. It has no reference,
    // so the colour of the out-of-range pixels is not compared here.
    for (Case const& c : lenient) check(c, dir);
}

// Guards the tables themselves. It decodes nothing; it only compares the names listed with the
// names on disk.
TEST(BmpSuite, EveryFileOfTheSuiteHasAnExpectedOutcome) {
    namespace fs = std::filesystem;
    std::string dir = bmpsuite_dir();
    // Keys have the form folder/name, as in the tables. The insert reports a name that is already
    // present, which catches a file listed twice, within one table or across two.
    std::set<std::string> known;
    for (auto const* list : {&taken, &stopped, &refused, &lenient})
        for (Case const& c : *list) EXPECT_TRUE(known.insert(c.file).second) << c.file << " listed twice";
    int files = 0;
    for (char const* sub : {"g", "q", "b", "x"})
        for (auto const& e : fs::directory_iterator(fs::path(dir) / sub)) {
            // Joined with a plain slash and not as a path, so the key matches the tables whatever
            // separator the platform prefers.
            std::string name = std::string(sub) + "/" + e.path().filename().string();
            EXPECT_TRUE(known.count(name)) << name << " has no expected outcome";
            ++files;
        }
    // The loop above finds files without an entry; this finds entries without a file. Once every
    // file on disk is known, equal counts mean that no listed name is missing.
    EXPECT_EQ(files, static_cast<int>(known.size()));
}

// The same files through a FILE, read in blocks, give what the bytes in memory give.
TEST(BmpSuite, ReadingFromAFileEqualsReadingFromMemory) {
    // The four files take different routes: run-length data, 24-bit rows without a table, pixel
    // data at an offset, and a file that ends early. The last one shows that the error and the
    // partial picture also agree.
    std::string dir = bmpsuite_dir();
    for (char const* name : {"g/pal8rle.bmp", "g/rgb24.bmp", "q/pal8offs.bmp", "b/shortfile.bmp"}) {
        SCOPED_TRACE(name);
        auto bytes = read_file(dir + "/" + name);
        Decoded mem = decode_whole(bytes);
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        BmpInput in(f);
        bmp::Header h;
        bmp::Error e = bmp::read_header(in, h);
        ASSERT_EQ(e, bmp::Error::none);
        // The sink takes its size from the header, so the header has to be read first. The same
        // input then goes on to draw_bitmap, which continues from it.
        RgbSink sink(h, h.width, h.height);
        // A display row of -1 puts the first image row on row 0, since drawing begins one row
        // below the row given. The request covers the whole image without skipping.
        e = bmp::draw_bitmap(in, h, bmp::LoadRequest{0, -1, 0, 0, h.width, h.height, 0, 0, 0}, bmp::LoadRules{}, sink);
        std::fclose(f);
        EXPECT_EQ(e, mem.error);
        // The pixels and the drawn flags are both compared, so a pixel left undrawn on one route
        // cannot pass for one drawn with the same colour on the other.
        EXPECT_TRUE(sink.image.px == mem.image.px);
        EXPECT_TRUE(sink.image.drawn == mem.image.drawn);
    }
}

}  // namespace
