// The image builder writes every field where the loader reads it, and parse_image reads a
// file back field by field, also when it is cut short.
#include <gtest/gtest.h>

#include "tests/unit/tools/tools_support.h"

namespace {

using kqimage::prefix_size;

// Checks the byte layout of a program file from both sides. The first tests fill a ProgramImage,
// call build and read fixed positions through field_at; the later ones pass built or shortened
// files to parse_image and compare the fields, then build again to see that no byte was lost. The
// last test covers how constant slots turn into numbers. Fields are big-endian and their offsets
// count from the end of the prefix, so the caller of field_at must stay at least four bytes before
// the end of the file.
uint32_t field_at(std::vector<uint8_t> const& f, std::size_t image_offset) {
    std::size_t p = prefix_size + image_offset;
    return uint32_t{f[p]} << 24 | uint32_t{f[p + 1]} << 16 | uint32_t{f[p + 2]} << 8 | f[p + 3];
}

TEST(ImageBuilder, FixedFieldsSitAtTheirOffsets) {
    kqimage::ProgramImage im;
    im.set_cell(8, 14);
    im.leftcol = 2;
    im.toprow = 3;
    im.rightcol = 79;
    im.bottomrow = 24;
    im.set_title("Title");
    im.endcomint = 4;
    im.endcomlong = 5;
    im.endcomfloat = 6;
    im.endcomarray = 7;
    im.endcomstring = 8;
    im.nint = 9;
    im.nlong = 10;
    im.nsingle = 11;
    im.reserved = 12;
    im.nstring = 13;
    auto f = im.build();
    // CI is the four-byte field at 90, so the fixed part is 94 bytes. With empty pools only six
    // more four-byte fields follow: CL, CF, LT, LP, the first DATA offset and LC.
    ASSERT_EQ(f.size(), prefix_size + 94 + 6 * 4); // the fixed part ends with CI
    // The cell size is two 16-bit halves in one field, the first argument in the high half.
    EXPECT_EQ(field_at(f, 0), 8u << 16 | 14u);
    std::vector<std::pair<std::size_t, uint32_t>> fields = {{4, 2},   {8, 3},   {12, 79}, {16, 24}, {50, 4},
                                                            {54, 5},  {58, 6},  {62, 7},  {66, 8},  {70, 9},
                                                            {74, 10}, {78, 11}, {82, 12}, {86, 13}, {90, 0}};
    for (auto [offset, value] : fields)
        EXPECT_EQ(field_at(f, offset), value) << offset;
    EXPECT_EQ(std::string(f.begin() + prefix_size + 20, f.begin() + prefix_size + 25), "Title");
    // The title starts at 20 and its five letters end at 24, so this is the zero that ends it.
    EXPECT_EQ(f[prefix_size + 25], 0);
}

TEST(ImageBuilder, TablesFollowTheirCountsInOrder) {
    kqimage::ProgramImage im;
    // The add calls return the index of the entry in its own pool, which is why each pool starts
    // again at 0.
    EXPECT_EQ(im.add_int("40000"), 0);
    EXPECT_EQ(im.add_long("-7"), 0);
    EXPECT_EQ(im.add_single("0.1"), 0);
    EXPECT_EQ(im.add_literal("AB"), 0);
    EXPECT_EQ(im.add_literal("C"), 1);
    im.firstdata = 5;
    im.code = {0, 1, 2};
    auto f = im.build();
    // From here p is an absolute position that moves over one table at a time, while field_at
    // wants an offset without the prefix, hence the subtraction. Each step is the count's four
    // bytes plus the contents: 4 + 15 for the long slot, 4 + 13 for the single one.
    std::size_t p = prefix_size + 94;
    EXPECT_EQ(field_at(f, 90), 1u);
    // Slots have a fixed width and are filled up with spaces on the right: 10 characters for an
    // integer, 15 for a long, 13 for a single.
    EXPECT_EQ(std::string(f.begin() + p, f.begin() + p + 10), "40000     ");
    p += 10;
    EXPECT_EQ(field_at(f, p - prefix_size), 1u);
    EXPECT_EQ(std::string(f.begin() + p + 4, f.begin() + p + 19), "-7             ");
    p += 19;
    EXPECT_EQ(field_at(f, p - prefix_size), 1u);
    EXPECT_EQ(std::string(f.begin() + p + 4, f.begin() + p + 17), "0.1          ");
    p += 17;
    EXPECT_EQ(field_at(f, p - prefix_size), 3u); // LT
    EXPECT_EQ(std::string(f.begin() + p + 4, f.begin() + p + 7), "ABC");
    p += 7;
    EXPECT_EQ(field_at(f, p - prefix_size), 12u); // LP
    // Each descriptor takes six bytes. The first says offset 0, length 2 for "AB"; the second says
    // offset 2, length 1 for "C", because the texts are joined without a separator.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + p + 4, f.begin() + p + 16),
              bytes({0, 0, 0, 0, 0, 2, 0, 0, 2, 0, 0, 1}));
    p += 16;
    EXPECT_EQ(field_at(f, p - prefix_size), 5u);     // first DATA
    EXPECT_EQ(field_at(f, p + 4 - prefix_size), 3u); // LC
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + p + 8, f.end()), bytes({0, 1, 2}));
}

TEST(ImageBuilder, OverridesWriteCountsThatDoNotFit) {
    kqimage::ProgramImage im;
    im.add_int("1");
    // The override changes only the number written. One slot of 10 bytes is still all that
    // follows, so CL lands at 94 + 10 = 104.
    im.int_count = 3;
    im.literal_text_length = 0xFFFF;
    im.code = {0};
    im.code_length = 0x8000;
    auto f = im.build();
    EXPECT_EQ(field_at(f, 90), 3u);
    EXPECT_EQ(field_at(f, 104), 0u);                             // CL right after the single slot
    EXPECT_EQ(field_at(f, 112), 0xFFFFu);                        // LT after CL and CF
    // One code byte ends the file and LC takes the four before it, so LC starts five bytes from
    // the end.
    EXPECT_EQ(field_at(f, f.size() - prefix_size - 5), 0x8000u); // LC before the one code byte
    // This limit counts from the start of the file, prefix included.
    im.truncate_at = 100;
    EXPECT_EQ(im.build().size(), 100u);
}

TEST(ImageBuilder, ParseGivesBackWhatWasBuilt) {
    kqimage::ProgramImage im;
    im.prefix[5] = 9;
    im.set_cell(8, 8);
    im.set_title("T");
    im.nint = 4;
    im.add_int("12");
    im.add_long("70000");
    im.add_single("2.5");
    im.add_literal("hello");
    im.literals.push_back({1, 2, 3, 4});
    im.firstdata = 1;
    im.code = {223, 'a', 0, 0, 0, 0, 0, 0};
    im.tail = {9, 9};
    auto p = kqimage::parse_image(im.build());
    EXPECT_TRUE(p.complete);
    kqimage::ProgramImage const& b = p.image;
    EXPECT_EQ(b.prefix, im.prefix);
    EXPECT_EQ(b.cell, im.cell);
    EXPECT_EQ(b.title, im.title);
    EXPECT_EQ(b.nint, 4u);
    EXPECT_EQ(b.int_slots, std::vector<std::string>{kqimage::slot_bytes("12", 10)});
    EXPECT_EQ(b.long_slots, std::vector<std::string>{kqimage::slot_bytes("70000", 15)});
    EXPECT_EQ(b.single_slots, std::vector<std::string>{kqimage::slot_bytes("2.5", 13)});
    EXPECT_EQ(b.literal_text, im.literal_text);
    EXPECT_EQ(b.literals, im.literals);
    EXPECT_EQ(b.firstdata, 1u);
    EXPECT_EQ(b.code, im.code);
    EXPECT_EQ(b.tail, im.tail);
    // The overrides stay unset when the counts agree with the contents; they are needed only for a
    // file whose numbers do not fit.
    EXPECT_FALSE(b.int_count || b.long_count || b.single_count || b.literal_text_length ||
                 b.descriptor_length || b.code_length);
    EXPECT_EQ(b.build(), im.build());
}

TEST(ImageBuilder, ParseOfACutFileNamesTheFieldAndRebuildsTheSameBytes) {
    kqimage::ProgramImage im;
    im.add_int("1");
    im.add_int("2");
    im.code = {0, 0, 0};
    auto f = im.build();
    struct Cut {
        std::size_t size;
        char const* field;
    };
    // Each size falls inside the named field. The title covers 20 to 49, so 30 cuts it; the
    // integer slots start at 94, so 100 ends within the first of them.
    std::vector<Cut> cuts = {{10, "the prefix"},
                             {prefix_size + 2, "the cell size field"},
                             {prefix_size + 30, "the title"},
                             {prefix_size + 92, "the integer constant count"},
                             {prefix_size + 100, "the integer constants"},
                             {f.size() - 1, "the code"}};
    for (auto const& c : cuts) {
        SCOPED_TRACE(c.field);
        std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(c.size));
        auto p = kqimage::parse_image(cut);
        EXPECT_FALSE(p.complete);
        EXPECT_EQ(p.problem, std::string("the file ends inside ") + c.field);
        // A partly read image must keep the cut as well as the fields, or build would fill the
        // file up to full length.
        EXPECT_EQ(p.image.build(), cut);
    }
}

TEST(ImageBuilder, ANegativeCodeLengthReadsNoCodeButTheTextLengthIsUnsigned) {
    kqimage::ProgramImage im;
    // 32768 is the smallest value with the sign bit of a 16-bit number set, so it reads as -32768.
    // The bytes after it must then appear in the tail, not vanish.
    im.code_length = 32768;
    im.tail = {200, 1};
    auto p = kqimage::parse_image(im.build());
    EXPECT_TRUE(p.code_length_negative);
    EXPECT_TRUE(p.image.code.empty());
    EXPECT_EQ(p.image.tail, bytes({200, 1}));

    kqimage::ProgramImage text;
    // 40000 is above 32767, so a signed reading of this length would be negative and lose both the
    // text and the code after it.
    text.literal_text.assign(40000, 'x');
    text.code = {0};
    auto q = kqimage::parse_image(text.build());
    EXPECT_TRUE(q.complete);
    EXPECT_EQ(q.image.literal_text.size(), 40000u);
    EXPECT_EQ(q.image.code, bytes({0}));
}

TEST(SlotConversions, AsTheLoaderReadsThem) {
    struct IntCase {
        char const* slot;
        int16_t value;
    };
    // Leading spaces and a sign are accepted, reading stops at the first other character, and the
    // low 16 bits are kept as a signed number: 40000 becomes 40000 - 65536 = -25536, and 65536
    // becomes 0.
    for (auto c : std::vector<IntCase>{{"40000", -25536},
                                       {"  12abc", 12},
                                       {"-7", -7},
                                       {"", 0},
                                       {"65536", 0},
                                       {"+3", 3},
                                       {"9 9", 9},
                                       {"1234567890123", 722}})
        EXPECT_EQ(kqimage::int_constant_value(c.slot), c.value) << c.slot; // 1234567890 (cut at 10) & 0xFFFF
    EXPECT_EQ(kqimage::long_constant_value("70000"), 70000);
    // 4294967297 is 2^32 + 1, so keeping 32 bits leaves 1.
    EXPECT_EQ(kqimage::long_constant_value("4294967297"), 1);
    EXPECT_EQ(kqimage::single_constant_value("0.1"), 0.1f);
    // Shows that the result has been rounded to single precision: widened again, it no longer
    // equals the double 0.1.
    EXPECT_NE(static_cast<double>(kqimage::single_constant_value("0.1")), 0.1);
    EXPECT_EQ(kqimage::single_constant_value("1e3xyz"), 1000.0f);
    EXPECT_EQ(kqimage::single_constant_value("inf"), 0.0f); // the loader's atof knows no inf, nan or hex
    EXPECT_EQ(kqimage::single_constant_value("0x10"), 0.0f);
    EXPECT_EQ(kqimage::single_constant_value(" -2.5e-1"), -0.25f);
    EXPECT_EQ(kqimage::single_constant_value("1234567890123.5"), 1234567890123.0f); // cut at 13
}

} // namespace
