// LOADBITMAP's drawing: where rows and columns land, stretching and thinning, clipping to
// the image and to the target, colour matching, and the errors with what stays drawn.
#include <gtest/gtest.h>

#include <numeric>

#include "core/bitmaps/bmp_load.h"
#include "tests/unit/bitmaps/bitmaps_support.h"

namespace {

using namespace bmptest;
using bmp::Error;
using Rows = std::vector<std::vector<uint8_t>>;

// An 8-bit file whose table is the 16 standard colours; pixel (x, y) from the top has the
// value f(x, y).
std::vector<uint8_t> indexed_file(int w, int h, uint8_t (*f)(int, int), int bits = 8) {
    // The rows are built with the top one first, which is how the tests think of a picture;
    // pack_rows turns them into the file's row data.
    Rows rows(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = f(x, y);
    FileSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.table = standard_table();
    // Sixteen table entries of 4 bytes follow the 54 bytes of headers, so the pixel data of these
    // files begins at byte 118. The header and offset tests below rely on that number.
    s.clr_used = 16;
    s.data = pack_rows(rows, bits);
    return make_file(s);
}

// The error together with the target as the load left it. Both are kept because many tests check
// what stays drawn after a failure.
struct Drawn {
    Error error = Error::none;
    Framebuffer fb;
};

// The fill value of the target. The tests expect colour numbers from 0 to 15, so 200 marks a pixel
// that the load did not write. Filling with 0 would hide a stray black pixel.
constexpr uint8_t untouched = 200;

// Loads a file held in memory onto a fresh target filled with the marker, so no test sees pixels
// of another. The default request rules and mode are the DOS ones; tests of the Windows behaviour
// pass their own rules.
Drawn load(std::vector<uint8_t> const& file, bmp::LoadRequest q, bmp::LoadRules rules = {}, int w = 64, int h = 64,
           bmp::ModeColours mode = dos_mode()) {
    Drawn d;
    d.fb.resize(w, h);
    d.fb.fill(untouched);
    BmpInput in(file);
    d.error = bmp::load_onto(in, q, rules, mode, d.fb);
    return d;
}

// A request for w by h pixels from the image's top left corner, without skipping. The seventh
// value turns conversion on, so the file's values land unmatched and a test can predict them from
// its pixel function. The first row lands at y + 1, which is why most tests pass -1 to begin at
// the top of the target.
bmp::LoadRequest whole(int x, int y, int w, int h) { return bmp::LoadRequest{x, y, 0, 0, w, h, 1, 0, 0}; }

// Each row has one value, so a pixel tells which image row it came from. The remainder keeps the
// value inside the 16-entry table.
uint8_t by_row(int, int y) { return static_cast<uint8_t>(y % 16); }
// The same for columns, used where columns are stretched or dropped.
uint8_t by_column(int x, int) { return static_cast<uint8_t>(x % 16); }

TEST(LoadBitmap, TenRowsAtDisplayRow100CoverRows101To110) {
    // The display row names the row above the picture, not its first row. Columns have no such
    // shift: 8 columns at x 3 cover 3 to 10.
    auto file = indexed_file(8, 10, by_row);
    Drawn d = load(file, whole(3, 100, 8, 10), {}, 20, 120);
    ASSERT_EQ(d.error, Error::none);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 20; ++x) {
            // Rows 100 and 111 both lie outside, so an error of one row in either direction fails.
            bool inside = y >= 101 && y <= 110 && x >= 3 && x < 11;
            EXPECT_EQ(d.fb.pixel(x, y), inside ? (y - 101) : untouched) << x << "," << y;
        }
}

// The offset is added on top of the usual one row: -1 + 1 + 14 puts image row 0 on target row 14,
// and the three rows end on row 16.
TEST(LoadBitmap, TheMenuBarRowsShiftEveryRowDown) {
    auto file = indexed_file(4, 3, by_row);
    bmp::LoadRules rules;
    rules.y_offset = 14;
    Drawn d = load(file, whole(0, -1, 4, 3), rules, 8, 40);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(d.fb.pixel(0, y), (y >= 14 && y < 17) ? y - 14 : untouched) << y;
}

TEST(LoadBitmap, ARectangleOfTheImageCountedFromItsTopLeft) {
    // The factor 3 on y makes neighbouring rows and columns differ in different ways, so swapped
    // or shifted axes show up. Target pixel (2, 1) must show image pixel (7, 5), which has the
    // value (7 + 15) % 16 = 6.
    auto file = indexed_file(16, 12, [](int x, int y) { return static_cast<uint8_t>((x + 3 * y) % 16); });
    bmp::LoadRequest q{0, -1, 5, 4, 6, 3, 1, 0, 0};  // columns 5..10, rows 4..6
    Drawn d = load(file, q, {}, 16, 16);
    ASSERT_EQ(d.error, Error::none);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(d.fb.pixel(x, y), (x < 6 && y < 3) ? (x + 5 + 3 * (y + 4)) % 16 : untouched) << x << "," << y;
}

// A length that is too large is no error, and neither is a start just past the last column or row:
// those cases draw nothing and still return none.
TEST(LoadBitmap, LengthsPastTheImageAreCutAtItsEdges) {
    struct Case {
        int xstart, ystart, xlen, ylen;
        int columns, rows;  // what is drawn
    };
    // Each expected count is the smaller of the length asked for and what remains after the start.
    // From column 4 of 10, a length of 100 leaves 6 columns; from (9, 5) only the corner pixel is
    // left.
    std::vector<Case> const cases = {
        {0, 0, 100, 100, 10, 6}, {4, 0, 100, 6, 6, 6}, {0, 2, 10, 100, 10, 4},
        {9, 5, 5, 5, 1, 1},      {10, 0, 5, 6, 0, 0},  {0, 6, 10, 3, 0, 0},
    };
    // Values run from 1 to 15, so 0 is never expected and an unset or black pixel cannot pass for
    // image data.
    auto file = indexed_file(10, 6, [](int x, int y) { return static_cast<uint8_t>(1 + (x + y) % 15); });
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xstart << "," << c.ystart << " " << c.xlen << "x" << c.ylen);
        Drawn d = load(file, bmp::LoadRequest{0, -1, c.xstart, c.ystart, c.xlen, c.ylen, 1, 0, 0}, {}, 20, 20);
        EXPECT_EQ(d.error, Error::none);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                bool inside = x < c.columns && y < c.rows;
                ASSERT_EQ(d.fb.pixel(x, y), inside ? 1 + (x + c.xstart + y + c.ystart) % 15 : untouched)
                    << x << "," << y;
            }
    }
}

// The cases put the picture over each edge and also wholly outside. At (-4, -5) the target's first
// pixel shows image column 4, row 4. At (0, 7) the first row would be row 8 of a target of 8, so
// nothing appears, and that is no error.
TEST(LoadBitmap, RowsAndColumnsOutsideTheTargetAreNotDrawn) {
    auto file = indexed_file(10, 10, [](int x, int y) { return static_cast<uint8_t>((x + y) % 16); });
    struct Case {
        int displayx, displayy;
    };
    for (Case c : std::vector<Case>{{-4, -5}, {5, 3}, {-20, 0}, {0, 7}, {9, -1}, {0, -12}}) {
        SCOPED_TRACE(testing::Message() << c.displayx << "," << c.displayy);
        Drawn d = load(file, whole(c.displayx, c.displayy, 10, 10), {}, 12, 8);
        EXPECT_EQ(d.error, Error::none);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                // Maps a target pixel back to the image. The extra 1 is the shift between the
                // display row and the first row drawn.
                int sx = x - c.displayx, sy = y - c.displayy - 1;
                bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 10;
                ASSERT_EQ(d.fb.pixel(x, y), inside ? (sx + sy) % 16 : untouched) << x << "," << y;
            }
    }
}

// The part before the image still takes up room in the target. Columns -2 to 3 are asked for, and
// the existing columns 0 to 3 land at x 2 to 5. Rows -3 to 2 are asked for, and rows 0 to 2 land
// at y 3 to 5.
TEST(LoadBitmap, ANegativeStartDrawsOnlyWhatTheImageHas) {
    auto file = indexed_file(6, 6, [](int x, int y) { return static_cast<uint8_t>(1 + (x + 2 * y) % 15); });
    Drawn d = load(file, bmp::LoadRequest{0, -1, -2, -3, 6, 6, 1, 0, 0}, {}, 10, 10);
    EXPECT_EQ(d.error, Error::none);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            int sx = x - 2, sy = y - 3;
            bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
            ASSERT_EQ(d.fb.pixel(x, y), inside ? 1 + (sx + 2 * sy) % 15 : untouched) << x << "," << y;
        }
}

// A positive factor repeats rows and a negative one drops them. The 16-row target is taller than
// the 12 stretched rows, so a row too many would show.
TEST(LoadBitmap, YskipTwoDrawsEveryRowTwiceAndMinusTwoEveryOtherRow) {
    auto file = indexed_file(4, 6, by_row);
    Drawn twice = load(file, bmp::LoadRequest{0, -1, 0, 0, 4, 6, 1, 0, 2}, {}, 4, 16);
    ASSERT_EQ(twice.error, Error::none);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(twice.fb.pixel(0, y), y < 12 ? y / 2 : untouched) << y;
    // Thinning keeps the first row drawn (the bottom one) and every second row above it.
    Drawn half = load(file, bmp::LoadRequest{0, -1, 0, 0, 4, 6, 1, 0, -2}, {}, 4, 16);
    ASSERT_EQ(half.error, Error::none);
    // Six rows give 6 / 2 = 3. Starting from the bottom, rows 5, 3 and 1 are kept, and they close
    // up with row 1 at the top of the target.
    std::vector<int> expect = {1, 3, 5};
    for (int y = 0; y < 16; ++y) EXPECT_EQ(half.fb.pixel(0, y), y < 3 ? expect[y] : untouched) << y;
}

// Thinning by n keeps the last column of each group of n, not the first: with -2 the result begins
// at column 1. Factors 1 and -1 change nothing.
TEST(LoadBitmap, XskipStretchesAndThinsColumns) {
    struct Case {
        int xskip;
        std::vector<int> columns;  // source column of each output column
    };
    std::vector<Case> const cases = {
        {2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
        {3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6}},  // cut at the target's 20
        {-2, {1, 3, 5, 7, 9}},
        {-3, {2, 5}},  // 10 / 3 = 3 columns, one fewer for an odd factor
        {-4, {3, 7}},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    // The image has two rows so that both can be checked against one list; the column mapping must
    // not depend on the row.
    auto file = indexed_file(10, 2, by_column);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.xskip);
        Drawn d = load(file, bmp::LoadRequest{0, -1, 0, 0, 10, 2, 1, c.xskip, 0}, {}, 20, 4);
        ASSERT_EQ(d.error, Error::none);
        for (int x = 0; x < 20; ++x) {
            // Past the end of the list the marker is expected, so a column drawn in excess fails
            // as well as a wrong one.
            int expect = x < static_cast<int>(c.columns.size()) ? c.columns[static_cast<size_t>(x)] : untouched;
            EXPECT_EQ(d.fb.pixel(x, 0), expect) << x;
            EXPECT_EQ(d.fb.pixel(x, 1), expect) << x;
        }
    }
    // The Windows rule keeps the column an odd factor drops.
    bmp::LoadRules windows;
    // With this rule off, 10 / 3 = 3 columns are drawn, and the third comes from 2 * 3 + 2 = 8.
    // The DOS result above stops after columns 2 and 5.
    windows.odd_thinning_one_less = false;
    Drawn d = load(file, bmp::LoadRequest{0, -1, 0, 0, 10, 2, 1, -3, 0}, windows, 20, 4);
    EXPECT_EQ(d.fb.pixel(2, 0), 8);
    EXPECT_EQ(d.fb.pixel(3, 0), untouched);
}

TEST(LoadBitmap, ThinningFromAStartColumn) {
    // The image is 16 wide and the start plus the length gives 14, so the image edge does not
    // limit the result. Only the subtraction of the start explains 3 columns where 10 / 2 would
    // give 5.
    auto file = indexed_file(16, 1, by_column);
    // xstart 4, xlen 10: (10 - 4) / 2 = 3 columns, taken from 4 + 1, 4 + 3, 4 + 5.
    Drawn d = load(file, bmp::LoadRequest{0, -1, 4, 0, 10, 1, 1, -2, 0}, {}, 20, 2);
    // The fourth entry checks that drawing stops after three columns.
    std::vector<int> expect = {5, 7, 9, untouched};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.fb.pixel(x, 0), expect[static_cast<size_t>(x)]) << x;
}

// The 16 colours of a file matched to the mode's colours; an exact colour maps to itself,
// the others to the nearest by the sum of the three differences.
TEST(LoadBitmap, ColoursMatchTheNearestModeColourUnlessConverted) {
    std::vector<Rgb> table = {{0, 0, 0},       {250, 250, 250}, {10, 10, 180}, {200, 20, 20},
                              {100, 100, 100}, {255, 0, 0},     {0, 0, 0},     {0, 0, 0}};
    // The expected colour number for each column, in the order of the pixel data. The last two
    // belong to indexes 9 and 15, which have no entry in the 8-colour table and therefore match as
    // black.
    std::vector<int> nearest = {0, 15, 1, 4, 8, 12, 0, 0};
    FileSpec s;
    s.width = 8;
    s.height = 1;
    s.bits = 4;
    s.table = table;
    s.clr_used = 8;
    s.data = pack_rows({{0, 1, 2, 3, 4, 5, 9, 15}}, 4);  // 9 and 15: past the table, so black
    auto file = make_file(s);
    // The two loads differ only in the conversion flag: 0 matches each table colour to the mode, 1
    // takes the file's values as they are.
    Drawn matched = load(file, bmp::LoadRequest{0, -1, 0, 0, 8, 1, 0, 0, 0}, {}, 8, 1);
    Drawn converted = load(file, bmp::LoadRequest{0, -1, 0, 0, 8, 1, 1, 0, 0}, {}, 8, 1);
    // Converted values do not consult the table, so 9 and 15 come through even though the table
    // ends at 7.
    std::vector<int> raw = {0, 1, 2, 3, 4, 5, 9, 15};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(matched.fb.pixel(x, 0), nearest[static_cast<size_t>(x)]) << x;
        EXPECT_EQ(converted.fb.pixel(x, 0), raw[static_cast<size_t>(x)]) << x;
    }
}

// The result is the remainder by 16: 17 gives 1, 200 gives 8, and 31 and 255 both give 15.
TEST(LoadBitmap, ConvertedEightBitValuesWrapAtSixteenInTheDosBuild) {
    FileSpec s;
    s.width = 4;
    s.height = 1;
    s.bits = 8;
    // A full table of 256 entries, so none of the four indexes lies past its end and only the
    // wrapping is tested.
    s.table.assign(256, Rgb{});
    s.data = pack_rows({{17, 31, 200, 255}}, 8);
    Drawn d = load(make_file(s), bmp::LoadRequest{0, -1, 0, 0, 4, 1, 1, 0, 0}, {}, 4, 1);
    std::vector<int> expect = {1, 15, 8, 15};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d.fb.pixel(x, 0), expect[static_cast<size_t>(x)]);
}

TEST(LoadBitmap, EquallyNearColoursGoToTheLowerNumberInDosAndTheHigherInWindows) {
    // Mode colours 3 and 5 are both 20 away from (100, 100, 100); 1 is farther.
    std::vector<Rgb> mode = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {110, 100, 110}, {0, 0, 0}, {90, 100, 90}};
    // Both modes have the same colours, so the tie rule is what makes the two answers differ. For
    // colour 3 the distance is 10 + 0 + 10, for colour 5 the same, while black is 300 away.
    bmp::ModeColours dos{mode, bmp::TieRule::lowest_wins, 16};
    bmp::ModeColours windows{mode, bmp::TieRule::highest_wins, 256};
    EXPECT_EQ(bmp::nearest_colour(Rgb{100, 100, 100}, dos), 3);
    EXPECT_EQ(bmp::nearest_colour(Rgb{100, 100, 100}, windows), 5);
    // Black ties between 1, 2 and 4.
    EXPECT_EQ(bmp::nearest_colour(Rgb{0, 0, 0}, dos), 1);
    // An exact match is a tie too when several entries are equal: with distance 0 at 1, 2 and 4,
    // the highest number must win here.
    EXPECT_EQ(bmp::nearest_colour(Rgb{0, 0, 0}, windows), 4);
}

// There is no table to translate, so each pixel is matched by its own colour. The file stores blue
// first: 255, 0, 0 is pure blue and gives 9, not the red 12.
TEST(LoadBitmap, TwentyFourBitColoursAreMatchedOneByOne) {
    FileSpec s;
    s.width = 3;
    s.height = 1;
    s.bits = 24;
    // blue, green, red per pixel
    s.data = {255, 0, 0, 10, 250, 10, 100, 100, 100, 0, 0, 0};
    Drawn d = load(make_file(s), bmp::LoadRequest{0, -1, 0, 0, 3, 1, 0, 0, 0}, {}, 3, 1);
    ASSERT_EQ(d.error, Error::none);
    // Three pixels take 9 bytes, and the three zeros at the end of the data pad the row to 12.
    EXPECT_EQ(d.fb.pixel(0, 0), 9);
    EXPECT_EQ(d.fb.pixel(1, 0), 10);
    EXPECT_EQ(d.fb.pixel(2, 0), 8);
}

// A 2-colour screen holds 0 and 1: whatever colour number a pixel matches or converts to,
// only 0 stays 0. Paletted files go through the translation table, 24-bit ones one by one.
TEST(LoadBitmap, OnATwoColourScreenEveryColourButZeroLandsAsOne) {
    // The flag is set on the usual 16 colours, so matching still finds numbers up to 15 before
    // they are reduced to 0 or 1.
    bmp::ModeColours two = dos_mode();
    two.two_colours = true;
    FileSpec paletted;
    paletted.width = 4;
    paletted.height = 1;
    paletted.bits = 8;
    paletted.table = standard_table();
    paletted.clr_used = 16;
    // Value 12 is the telling one: its lowest bit is 0, so keeping just that bit would give 0,
    // while the rule asks for 1.
    paletted.data = pack_rows({{0, 1, 12, 15}}, 8);
    FileSpec direct;
    direct.width = 4;
    direct.height = 1;
    direct.bits = 24;
    direct.data = {0, 0, 0, 192, 0, 0, 0, 0, 255, 255, 255, 255};  // black, blue, red, white
    // The spec is held by reference, so both specs are declared before the loop and outlive its
    // cases.
    struct Case {
        char const* what;
        FileSpec const& spec;
        int colorconvert;
    };
    for (Case c : {Case{"8 bits, matched", paletted, 0}, Case{"8 bits, converted", paletted, 1},
                   Case{"24 bits", direct, 0}}) {
        SCOPED_TRACE(c.what);
        Drawn d = load(make_file(c.spec), bmp::LoadRequest{0, -1, 0, 0, 4, 1, c.colorconvert, 0, 0}, {}, 4, 1, two);
        ASSERT_EQ(d.error, Error::none);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(d.fb.pixel(x, 0), x == 0 ? 0 : 1) << x;
    }
}

// The mode is the same as in the other tests, so the rule alone causes the refusal. It is reported
// as a header error, and nothing is drawn.
TEST(LoadBitmap, WindowsRefusesAFileWithoutColourTableInAFewColourMode) {
    FileSpec s;
    s.width = 1;
    s.height = 1;
    s.bits = 24;
    s.data = {1, 2, 3, 0};
    bmp::LoadRules rules;
    rules.refuse_without_table = true;
    Drawn d = load(make_file(s), whole(0, -1, 1, 1), rules, 2, 2);
    EXPECT_EQ(d.error, Error::bad_header);
    EXPECT_EQ(d.fb.pixel(0, 0), untouched);
}

// Uncompressed rows of a file cut short: complete rows are drawn, then 1035.
TEST(LoadBitmap, AShortFileEndsWith1035AfterTheCompleteRows) {
    // The data is 6 rows of 8 bytes, 48 in all, with the bottom row first. Bytes cut from the end
    // are therefore missing at the top of the picture.
    auto full = indexed_file(8, 6, by_row);  // rows of 8 bytes
    struct Case {
        std::size_t cut;  // bytes removed from the end
        int rows_drawn;   // bottom rows
    };
    // Cutting 1 byte or 8 costs the same single row, since a row without all its pixels is not
    // drawn. Cutting 9 leaves 39 bytes, which hold 4 complete rows.
    for (Case c : std::vector<Case>{{1, 5}, {8, 5}, {9, 4}, {47, 0}, {48, 0}}) {
        SCOPED_TRACE(c.cut);
        std::vector<uint8_t> file(full.begin(), full.end() - static_cast<std::ptrdiff_t>(c.cut));
        Drawn d = load(file, whole(0, -1, 8, 6), {}, 8, 6);
        EXPECT_EQ(d.error, Error::file_ends);
        // The value of a row is its number from the top, so this also shows that the rows drawn
        // keep their places and do not move up or down.
        for (int y = 0; y < 6; ++y) EXPECT_EQ(d.fb.pixel(0, y), y >= 6 - c.rows_drawn ? y : untouched) << y;
    }
}

TEST(LoadBitmap, ARowWithoutItsPaddingStillCounts) {
    auto full = indexed_file(5, 2, by_row);  // rows of 5 bytes padded to 8
    // Removes the three padding bytes of the last row stored, which is the top one. Its 5 pixels
    // are all present, so the file counts as complete. The padding of a run-length literal is
    // treated differently, as a case further down shows.
    std::vector<uint8_t> file(full.begin(), full.end() - 3);
    Drawn d = load(file, whole(0, -1, 5, 2), {}, 5, 2);
    EXPECT_EQ(d.error, Error::none);
    EXPECT_EQ(d.fb.pixel(4, 0), 0);
    EXPECT_EQ(d.fb.pixel(4, 1), 1);
}

// Every case starts from one valid file and damages one place or cuts the end, so the error can be
// traced to that change.
TEST(LoadBitmap, HeaderErrorsInTheOrderTheyAreChecked) {
    auto good = indexed_file(4, 4, by_row);
    struct Case {
        char const* what;
        std::vector<uint8_t> file;
        Error error;
    };
    // Overwrites bytes in a copy and leaves the valid file as it was. The offsets are those of the
    // BMP headers: 14 header size, 18 width, 22 height, 28 bit count, 30 compression, 46 colours
    // used. Three bytes written at 28 cover the bit count and the first byte of the compression.
    auto with = [&](std::size_t at, std::vector<uint8_t> bytes) {
        auto f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        return f;
    };
    // Width 65540 is 65536 + 4, so a reader that kept only 16 bits would take it for the valid
    // width 4. A table of 200 colours needs 800 bytes, while the whole file has 118 + 16 = 134. A
    // cut at 60 falls 6 bytes into the table.
    std::vector<Case> const cases = {
        {"empty", {}, Error::not_bmp},
        {"one byte", {'B'}, Error::not_bmp},
        {"BA", with(0, {'B', 'A'}), Error::not_bmp},
        {"signature only", {'B', 'M'}, Error::bad_header},
        {"cut in the info header", std::vector<uint8_t>(good.begin(), good.begin() + 40), Error::bad_header},
        {"info header of 12", with(14, {12, 0, 0, 0}), Error::bad_header},
        {"info header of 124 and bad compression", with(14, {124, 0, 0, 0, 0}), Error::bad_header},
        {"compression 3", with(30, {3}), Error::compression},
        {"compression 3, 16 bits", with(28, {16, 0, 3}), Error::compression},
        {"16 bits", with(28, {16}), Error::compression},
        {"32 bits", with(28, {32}), Error::compression},
        {"2 bits", with(28, {2}), Error::compression},
        {"RLE8 of 4 bits", with(28, {4, 0, 1}), Error::compression},
        {"RLE4 of 8 bits", with(28, {8, 0, 2}), Error::compression},
        {"width 0", with(18, {0, 0, 0, 0}), Error::bad_header},
        {"width -4", with(18, {0xFC, 0xFF, 0xFF, 0xFF}), Error::bad_header},
        {"width 65540", with(18, {4, 0, 1, 0}), Error::bad_header},
        {"height -4 (top-down)", with(22, {0xFC, 0xFF, 0xFF, 0xFF}), Error::bad_header},
        {"height 32768", with(22, {0, 0x80, 0, 0}), Error::bad_header},
        {"table cut", std::vector<uint8_t>(good.begin(), good.begin() + 60), Error::file_ends},
        {"table of 200 in a short file", with(46, {200}), Error::file_ends},
        {"no pixels", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 64), Error::file_ends},
    };
    for (auto const& c : cases) {
        Drawn d = load(c.file, whole(0, -1, 4, 4), {}, 4, 4);
        EXPECT_EQ(bmp::number(d.error), bmp::number(c.error)) << c.what;
        // An early end may follow rows already drawn, so those cases are left out. For the other
        // errors the bottom left pixel, in the row drawn first, must still hold the marker.
        if (c.error != Error::file_ends) {
            EXPECT_EQ(d.fb.pixel(0, 3), untouched) << c.what;
        }
    }
}

TEST(LoadBitmap, PixelDataStartsAtTheFileHeadersOffsetOnlyWhenItLiesBeyondTheTable) {
    auto rows = pack_rows({{1, 2, 3, 4}}, 8);
    struct Case {
        // The offset to write in the file header, or none to keep the one the file builder
        // chooses.
        std::optional<uint32_t> off_bits;
        int first;  // colour of the first pixel drawn
    };
    // With no gap written, an offset inside the table or past the file is not followed.
    for (auto c : std::vector<Case>{{std::nullopt, 1}, {54 + 64 + 6, 1}, {20, 1}, {100000, 1}}) {
        FileSpec s;
        s.width = 4;
        s.height = 1;
        s.table = standard_table();
        s.clr_used = 16;
        s.data = rows;
        s.off_bits = c.off_bits;
        auto file = make_file(s);
        // The gap of 6 bytes is kept only for offset 124, where it must be skipped. In the other
        // files the 4 pixel bytes are brought directly behind the table, at byte 118, which is
        // where the reader has to look when it does not follow the offset.
        if (c.off_bits && *c.off_bits != 54 + 64 + 6) {
            // make_file wrote no gap for these: the data follows the table directly
            file.erase(file.begin() + 54 + 64, file.end() - static_cast<std::ptrdiff_t>(rows.size()));
        }
        Drawn d = load(file, whole(0, -1, 4, 1), {}, 4, 1);
        EXPECT_EQ(d.error, Error::none);
        EXPECT_EQ(d.fb.pixel(0, 0), c.first);
        // The last pixel is checked too, so data read from a few bytes too early or too late
        // cannot pass by chance.
        EXPECT_EQ(d.fb.pixel(3, 0), 4);
    }
}

// --- run-length encoded data

std::vector<uint8_t> rle_file(int w, int h, int bits, std::vector<uint8_t> data) {
    FileSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    // Compression 1 is RLE8 and 2 is RLE4, and each goes with its own bit count. The data is
    // written as given, without an end marker being added, so tests can leave it incomplete.
    s.compression = bits == 8 ? 1 : 2;
    s.table = standard_table();
    s.clr_used = 16;
    s.data = std::move(data);
    return make_file(s);
}

// Returns the row as int and not as bytes, so that a failed comparison prints numbers instead of
// characters.
std::vector<int> row_of(Framebuffer const& fb, int y) {
    std::vector<int> r;
    for (int x = 0; x < fb.width(); ++x) r.push_back(fb.pixel(x, y));
    return r;
}

TEST(LoadBitmap, Rle4LiteralsOfOddLengthDecodeAsTheUncompressedForm) {
    // Both rows have an odd width of 9, so in the packed form half of each row's last pixel byte
    // is unused.
    Rows rows = {{1, 2, 3, 4, 5, 5, 5, 5, 6}, {7, 8, 9, 7, 8, 9, 7, 10, 11}};
    FileSpec s;
    s.width = 9;
    s.height = 2;
    s.bits = 4;
    s.table = standard_table();
    s.clr_used = 16;
    s.data = pack_rows(rows, 4);
    auto plain = make_file(s);
    // bottom row: literal of 9 nibbles (5 bytes, padded to 6); top row: literal 5, run 3, run 1
    std::vector<uint8_t> data = {0, 9, 0x78, 0x97, 0x89, 0x7A, 0xB0, 0, 0, 0,  //
                                 0, 5, 0x12, 0x34, 0x50, 0, 3, 0x55, 1, 0x66, 0, 1};
    Drawn a = load(plain, whole(0, -1, 9, 2), {}, 9, 2);
    // The same request on both files, so the uncompressed load serves as the expected result of
    // the compressed one.
    Drawn b = load(rle_file(9, 2, 4, data), whole(0, -1, 9, 2), {}, 9, 2);
    ASSERT_EQ(a.error, Error::none);
    ASSERT_EQ(b.error, Error::none);
    for (int y = 0; y < 2; ++y) EXPECT_EQ(row_of(a.fb, y), row_of(b.fb, y)) << y;
    // Also compared with fixed numbers, so the test does not pass merely because both loads are
    // wrong in the same way.
    EXPECT_EQ(row_of(b.fb, 0), (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 6}));
}

TEST(LoadBitmap, Rle8RunsLiteralsAndPadding) {
    // The literal of 3 bytes is followed by a zero that fills it up to an even length. A reader
    // that did not skip it would take 0, 1 as the end of the bitmap and lose the 9.
    std::vector<uint8_t> data = {3, 7, 0, 3, 1, 2, 3, 0, 1, 9, 0, 0,  // 7 7 7 1 2 3 9
                                 0, 1};
    Drawn d = load(rle_file(8, 2, 8, data), whole(0, -1, 8, 2), {}, 8, 2);
    ASSERT_EQ(d.error, Error::none);
    // The codes give 7 pixels for a row of 8, and the missing one becomes 0 instead of staying
    // untouched.
    EXPECT_EQ(row_of(d.fb, 1), (std::vector<int>{7, 7, 7, 1, 2, 3, 9, 0}));
    EXPECT_EQ(row_of(d.fb, 0), (std::vector<int>(8, 0)));  // after the end of the bitmap
}

TEST(LoadBitmap, RleRunsPastTheRowEndStayInTheirRow) {
    // A run of 200 in a row of 4, a literal of 6 past the end, then the next row.
    std::vector<uint8_t> data8 = {200, 5, 0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 2, 9, 0, 1};
    // The target is two columns wider than the image, so pixels spilling over the row's end would
    // show there.
    Drawn d = load(rle_file(4, 2, 8, data8), whole(0, -1, 4, 2), {}, 6, 2);
    ASSERT_EQ(d.error, Error::none);
    EXPECT_EQ(row_of(d.fb, 1), (std::vector<int>{5, 5, 5, 5, untouched, untouched}));
    // The surplus literal bytes are read and dropped. If they were left in the stream they would
    // be taken for codes, and the 9s of the next row would not come out.
    EXPECT_EQ(row_of(d.fb, 0), (std::vector<int>{9, 9, 0, 0, untouched, untouched}));
    // A 4-bit run alternates the two halves of its byte: 255 pixels of 0x12 begin 1, 2, 1. The
    // literal of 7 takes 4 bytes, already an even number, so no padding follows.
    std::vector<uint8_t> data4 = {255, 0x12, 0, 0, 0, 7, 0x34, 0x56, 0x70, 0, 0, 1};
    Drawn e = load(rle_file(3, 2, 4, data4), whole(0, -1, 3, 2), {}, 3, 2);
    ASSERT_EQ(e.error, Error::none);
    EXPECT_EQ(row_of(e.fb, 1), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(row_of(e.fb, 0), (std::vector<int>{3, 4, 5}));
}

// A row reaches the target only when its end is read. The delta in the second row comes after one
// decoded pixel, yet that row must stay untouched.
TEST(LoadBitmap, RleErrorsKeepTheRowsDrawnBefore) {
    struct Case {
        char const* what;
        std::vector<uint8_t> data;
        Error error;
        int rows;  // bottom rows drawn
    };
    // With no end of row, six pixels for rows of two still draw nothing, because surplus pixels do
    // not begin a new row. A literal of 3 bytes without its padding byte counts as cut short.
    std::vector<Case> const cases = {
        {"delta in the second row", {2, 3, 0, 0, 1, 4, 0, 2, 1, 0}, Error::bad_header, 1},
        {"delta at once", {0, 2, 1, 1}, Error::bad_header, 0},
        {"ends inside a pair", {2, 3, 0, 0, 2}, Error::file_ends, 1},
        {"ends inside a literal", {2, 3, 0, 0, 0, 4, 1, 2}, Error::file_ends, 1},
        {"ends before the padding of a literal", {0, 3, 1, 2, 3}, Error::file_ends, 0},
        {"no end of row", {2, 3, 2, 3, 2, 3}, Error::file_ends, 0},
        {"nothing", {}, Error::file_ends, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn d = load(rle_file(2, 3, 8, c.data), whole(0, -1, 2, 3), {}, 2, 3);
        EXPECT_EQ(d.error, c.error);
        // Only whether the pixel was written is compared, not its value: the bottom c.rows rows
        // must have lost the marker and the others must still have it.
        for (int y = 0; y < 3; ++y) EXPECT_EQ(d.fb.pixel(0, y) != untouched, y >= 3 - c.rows) << y;
    }
}

}  // namespace

namespace {

// Through a FILE the cursor reads in blocks of 64 KiB: data past the first block, reached by
// the file header's offset, and rows that straddle two blocks.
TEST(LoadBitmap, AFileReadInBlocksGivesWhatTheBytesGive) {
    FileSpec s;
    s.width = 300;
    s.height = 250;
    s.table = standard_table();
    s.clr_used = 16;
    // The offset is larger than one block of 65536 bytes, so reaching the pixels means leaving the
    // first block.
    s.off_bits = 70001;  // odd, and in the second block
    // 300 by 250 pixels make 75000 bytes, more than one block, and 65536 is no multiple of the row
    // length of 300, so blocks do not line up with rows.
    Rows rows(250, std::vector<uint8_t>(300));
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<uint8_t>((x * 3 + y) % 16);
    s.data = pack_rows(rows, 8);
    auto file = make_file(s);
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
    // The position is at the end after writing, and C requires a repositioning before a stream
    // just written to is read.
    std::rewind(f);
    Framebuffer fb(300, 250);
    BmpInput in(f);
    EXPECT_EQ(bmp::load_onto(in, bmp::LoadRequest{0, -1, 0, 0, 300, 250, 1, 0, 0}, {}, dos_mode(), fb), Error::none);
    std::fclose(f);
    // Every pixel is compared, and the ASSERT stops at the first wrong one, since a slip at a
    // block boundary could spoil thousands after it.
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(fb.pixel(x, y), (x * 3 + y) % 16) << x << "," << y;
}

}  // namespace
