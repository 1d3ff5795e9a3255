// Each program of golden/ drawn in every graphics mode and compared, pixel by pixel in the
// colours the screen shows, with the picture golden/NAME_MODE.png that the same program made
// when it was last looked at. KQ_UPDATE_GOLDEN=1 writes the pictures anew instead (look at
// them before keeping them). In mode 2 the programs' COLOR lines are left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <png.h>
#include <sstream>

#include "present/framebuffer_source.h"
#include "present/png_writer.h"
#include "tests/support/in_process.h"

namespace {

std::string const golden_dir = std::string(KQ_SOURCE_DIR) + "/tests/e2e/golden/";

bool read_png(std::string const& path, ScreenImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(rgb.size() / 3);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

std::string program_of(std::string const& name, int mode) {
    std::ifstream in(golden_dir + name + ".kqa");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The programs are written for mode 12; the test runs them in each mode.
    std::string const mark = "SCREEN #12,";
    text.replace(text.find(mark), mark.size(), "SCREEN #" + std::to_string(mode) + ",");
    if (mode != 2) return text;
    // COLOR is an error in the 2-colour mode: those lines are left out there.
    std::string kept, line;
    std::istringstream lines(text);
    while (std::getline(lines, line))
        if (line.find("COLOR") == std::string::npos) kept += line + "\n";
    return kept;
}

TEST(GraphicsGolden, EveryPrimitiveInEveryMode) {
    bool const update = std::getenv("KQ_UPDATE_GOLDEN") != nullptr;
    for (char const* name : {"lines", "boxes", "circles", "paint", "text", "images"}) {
        for (int mode : {2, 8, 9, 12, 1000}) {
            std::string const what = std::string(name) + "_" + std::to_string(mode);
            InProcess p;
            ASSERT_TRUE(p.load_listing(program_of(name, mode))) << what;
            ASSERT_EQ(p.run(), RunEnd::normal) << what << " " << p.number;
            FramebufferSource const source(p.rt.gfx.screen, p.rt.gfx.palette);
            ScreenImage shown;
            render_indexed(source.view(), shown);
            std::string const png = golden_dir + what + ".png";
            if (update) {
                std::string error;
                ASSERT_TRUE(write_png(png, shown, error)) << error;
                continue;
            }
            ScreenImage golden;
            ASSERT_TRUE(read_png(png, golden)) << png;
            ASSERT_EQ(golden.width, shown.width) << what;
            ASSERT_EQ(golden.height, shown.height) << what;
            int differ = 0;
            for (size_t i = 0; i < shown.pixels.size(); ++i) differ += shown.pixels[i] != golden.pixels[i];
            EXPECT_EQ(differ, 0) << what << ": pixels that differ from the golden picture";
        }
    }
}

}  // namespace
