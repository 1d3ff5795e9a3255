// PRINT USING pictures: field scanning and the text printuinteger prints.
#include <string>

#include <gtest/gtest.h>

#include "core/builtins/builtins_state.h"
#include "core/builtins/print_using.h"

namespace {

std::array<uint8_t, 256> picture(std::string const& text) {
    std::array<uint8_t, 256> using_{};
    set_using_picture(using_, reinterpret_cast<uint8_t const*>(text.data()), static_cast<uint32_t>(text.size()));
    return using_;
}

// The text of one number in the first field of a picture made only of that field.
std::string field_text(std::string const& layout, float value) {
    auto const using_ = picture(layout);
    UsingField const field = scan_field(using_, 0);
    char out[using_text_capacity];
    return std::string(out, using_number_text(value, field, out));
}

TEST(UsingField, LengthDecimalsAndCommas) {
    struct Case {
        char const* picture;
        uint32_t at;
        int l, d, c;
        uint32_t length;
    } const cases[] = {
        {"###.##", 0, 6, 2, 0, 6}, {"#,###", 0, 4, 0, 1, 5}, {"##", 0, 2, 0, 0, 2},
        {"x##.#y", 1, 4, 1, 0, 4}, {"#,###.##", 0, 7, 2, 1, 8}, {"##", 2, 0, 0, 0, 0},  // on the end mark
    };
    for (auto const& c : cases) {
        UsingField const f = scan_field(picture(c.picture), c.at);
        EXPECT_EQ(f.l, c.l) << c.picture;
        EXPECT_EQ(f.d, c.d) << c.picture;
        EXPECT_EQ(f.c, c.c) << c.picture;
        EXPECT_EQ(f.length, c.length) << c.picture;
    }
}

TEST(UsingNumber, FieldExamples) {
    struct Case {
        char const* layout;
        float value;
        char const* text;
    } const cases[] = {
        {"###.##", 3.14159f, "  3.14"},
        {"###.##", 2.006f, "  2.01"},
        {"#,###", 1234, "1,234"},
        {"#,###", 12, "   12"},  // the unused comma position is a blank
        {"##", 2.7f, " 2"},      // no rounding without decimals
        {"##", -2.7f, "-2"},
        {"##", 2.9999999f, " 3"},  // the six-decimal text has already rounded
        {"###.#", -9.96f, "-10.0"},
        {"#.##", 9.999f, "10.00"},  // a carry out of the leading digit widens the number
        {"##.####", 1.5f, " 1.5000"},
        {"#.########", 0.25f, "0.25000000"},  // more decimals than "%f" gives: zeros
        {"###.##", 0.005f, "  0.01"},
        {"###.##", 0.004f, "  0.00"},
        {"#,###,###", 1234567, "1,234,567"},
        {"#,###", -12, "  -12"},
        {"#####", 0, "    0"},
    };
    for (auto const& c : cases) EXPECT_EQ(field_text(c.layout, c.value), c.text) << c.layout << " " << c.value;
}

TEST(UsingNumber, WiderThanTheFieldShowsTheWholeNumber) {
    EXPECT_EQ(field_text("##", 123), "123");
    EXPECT_EQ(field_text("#,###", 12345), "12,345");
    EXPECT_EQ(field_text("#,###", -1234), "-1,234");
    EXPECT_EQ(field_text("#.#", -12.25f), "-12.3");
}

TEST(UsingNumber, EmptyFieldPrintsNothing) {
    UsingField const none;
    char out[using_text_capacity];
    EXPECT_EQ(using_number_text(5, none, out), 0u);
}

TEST(UsingPicture, LiteralTextAndLimits) {
    auto const using_ = picture("Total: ###");
    EXPECT_EQ(next_field_start(using_, 0), 7u);
    EXPECT_EQ(next_field_start(using_, 10), 10u);  // the end mark
    EXPECT_EQ(using_[10], using_end_mark);
    EXPECT_EQ(using_[11], 0);

    // Point and comma before any # are literal text.
    auto const lead = picture(".,x#");
    EXPECT_EQ(next_field_start(lead, 0), 3u);

    std::string const long_picture(300, '#');
    auto const cut = picture(long_picture);
    EXPECT_EQ(cut[253], '#');
    EXPECT_EQ(cut[254], using_end_mark);
    EXPECT_EQ(cut[255], 0);
    EXPECT_EQ(scan_field(cut, 0).l, 254);

    // A zero byte is literal text; only a '#' or the end mark ends it.
    auto const zero = picture(std::string("#\0x#", 4));
    EXPECT_EQ(next_field_start(zero, 1), 3u);
}

TEST(UsingPicture, EmptyStateIsTheEndMark) {
    std::array<uint8_t, 256> const cleared = BuiltinsState{}.using_;  // as the loader leaves it, too
    EXPECT_EQ(next_field_start(cleared, 0), 0u);
    EXPECT_EQ(scan_field(cleared, 0).length, 0u);
    std::array<uint8_t, 256> noise;
    noise.fill('x');
    EXPECT_EQ(next_field_start(noise, 0), 255u);  // never past the area
}

}  // namespace
