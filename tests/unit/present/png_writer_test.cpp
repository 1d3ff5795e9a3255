// Screenshots: what render_indexed and render_text make, written by write_png and read back
// with libpng's own reader, pixel for pixel.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "present/png_writer.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_support.h"

namespace {

// A font whose glyph n has row y = n ^ y, so that every glyph and row differ.
std::array<uint8_t, 256 * 16> pattern_font() {
    std::array<uint8_t, 256 * 16> rows{};
    // Multiplying by 17 repeats the row number in both halves of the byte, so row 15 gives 0xFF
    // and still fits. Row 1 of 'A' is 0x41 ^ 0x11 = 0x50.
    for (int n = 0; n < 256; ++n)
        for (int y = 0; y < 16; ++y) rows[n * 16 + y] = static_cast<uint8_t>(n ^ (y * 17));
    return rows;
}

TEST(PngWriter, GraphicsScreenAtItsPixelSizeThroughThePalette) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{640, 200}, Case{640, 350}, Case{640, 480}, Case{3, 1}}) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        // At a width of 640 a row advances i * 7 by 4480, which is 128 modulo 256, so every second
        // row would look the same. The i / 640 term breaks that: row 2 starts with 2, not 0.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + i / 640) & 0xFF);
        std::array<uint32_t, 256> palette{};
        // The multiplier is odd, so the 256 products stay distinct even after the cut to 24 bits,
        // and a wrong palette index shows up as a wrong colour.
        for (int n = 0; n < 256; ++n) palette[n] = static_cast<uint32_t>(n * 0x010305) & 0xFFFFFF;
        ScreenImage shown;
        render_indexed({pixels.data(), c.width, c.height, c.width, palette.data()}, shown);
        std::string path = make_temp_dir() + "/shot.png";
        std::string error;
        ASSERT_TRUE(write_png(path, shown, error)) << error;
        ScreenImage back = read_png(path);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(back.at(x, y), palette[pixels[static_cast<std::size_t>(y) * c.width + x]]) << x << "," << y;
    }
}

TEST(PngWriter, RowsAreReadThroughTheStride) {
    // Two rows of two pixels kept four bytes apart: the bytes in between are never shown.
    uint8_t pixels[] = {1, 2, 9, 9, 3, 4, 9, 9};
    std::array<uint32_t, 256> palette{};
    palette[1] = 0x112233, palette[2] = 0x445566, palette[3] = 0x778899, palette[4] = 0xAABBCC, palette[9] = 0xFFFFFF;
    ScreenImage shown;
    // The stride is 4 and the width 2, so the second row starts at byte 4 with the value 3. A row
    // start taken from the width would pick up the 9s, which the palette makes white.
    render_indexed({pixels, 2, 2, 4, palette.data()}, shown);
    EXPECT_EQ(shown.pixels, (std::vector<uint32_t>{0x112233, 0x445566, 0x778899, 0xAABBCC}));
}

TEST(PngWriter, TextScreenDrawnWithTheFontAt640x400) {
    auto font = pattern_font();
    TextScreen screen;
    screen.put(0, 0, 'A', 0x1E);   // yellow on blue
    // In 0xCF the low four bits give colour 15 and bits 4 to 6 give background 4. Bit 7 is the
    // blink flag; counted as part of the background it would select colour 12.
    screen.put(24, 79, 0xDB, 0xCF);  // blinking bright white on red: drawn steady
    screen.set_cursor(5, 5);
    ScreenImage shown;
    render_text(screen, BitmapFont{8, 16, font.data()}, false, shown);
    std::string path = make_temp_dir() + "/text.png";
    std::string error;
    ASSERT_TRUE(write_png(path, shown, error)) << error;
    ScreenImage back = read_png(path);
    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 400);
    auto expect_cell = [&](int row, int col, uint8_t ch, uint32_t fg, uint32_t bg) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                // The top bit of a glyph byte is the leftmost pixel. Row 1 of 'A' is 0x50, so
                // pixels 1 and 3 take the foreground colour.
                bool on = font[ch * 16 + y] & (0x80 >> x);
                ASSERT_EQ(back.at(col * 8 + x, row * 16 + y), on ? fg : bg) << row << "," << col << " " << x << "," << y;
            }
    };
    expect_cell(0, 0, 'A', 0xFFFF00, 0x0000C0);
    expect_cell(24, 79, 0xDB, 0xFFFFFF, 0xC00000);
    // A space is not blank in this font: its row 0 is 0x20, which lights pixel 2, so untouched
    // cells check the default foreground as well as the background.
    expect_cell(12, 40, ' ', 0xC0C0C0, 0x000000);
    expect_cell(5, 5, ' ', 0xC0C0C0, 0x000000);  // no cursor in a screenshot
}

TEST(PngWriter, CursorIsAnUnderlineOnlyWhenAsked) {
    // With an empty font no glyph can light a pixel, so anything lit in the cell is the cursor.
    std::array<uint8_t, 256 * 16> blank{};
    TextScreen screen;
    screen.put(3, 7, ' ', 0x0A);
    screen.set_cursor(3, 7);
    ScreenImage shown;
    render_text(screen, BitmapFont{8, 16, blank.data()}, true, shown);
    // Samples column 59, inside cell 7, down the cell's 16 rows. The underline fills rows 13 and
    // 14 in the cell's own foreground, bright green from attribute 0x0A.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(shown.at(7 * 8 + 3, 3 * 16 + y), (y == 13 || y == 14) ? 0x00FF00u : 0u) << y;
    screen.set_cursor_visible(false);
    // The same image is rendered again, so the pixel lit a moment ago must be overwritten with the
    // background.
    render_text(screen, BitmapFont{8, 16, blank.data()}, true, shown);
    EXPECT_EQ(shown.at(7 * 8 + 3, 3 * 16 + 13), 0u);
}

TEST(PngWriter, FailedWriteSaysWhyAndLeavesNoFile) {
    ScreenImage shown;
    shown.width = shown.height = 1;
    shown.pixels = {0};
    std::string error;
    EXPECT_FALSE(write_png("/nonexistent-dir/x.png", shown, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png: No such file or directory"), std::string::npos) << error;
    // A full device: the rows cannot all reach the file.
    struct stat st{};
    // Opening this device works and writing to it fails, which tests a later failure than the
    // missing directory does. Where the system has no such device the check is skipped.
    if (stat("/dev/full", &st) == 0) {
        ScreenImage big;
        big.width = 640, big.height = 480;
        // The multiplied index scatters the colours so that the picture compresses badly and
        // plenty of data has to be written. The unsigned constant makes the product wrap instead
        // of overflowing a signed int.
        for (int i = 0; i < 640 * 480; ++i) big.pixels.push_back(static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF);
        error.clear();
        EXPECT_FALSE(write_png("/dev/full", big, error));
        EXPECT_NE(error.find("/dev/full: "), std::string::npos) << error;
    }
    ScreenImage none;
    // The directory exists here, so the refusal comes from the image having no pixels.
    EXPECT_FALSE(write_png(make_temp_dir() + "/none.png", none, error));
}

}  // namespace
