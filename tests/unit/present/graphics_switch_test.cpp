// The DOS flavour when SCREEN switches modes: a headless run draws into memory and its
// screenshot is the graphics screen (or the text screen again after SCREEN 0); a run that
// needs a window where there is no display ends with one line that names what is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "present/presenter.h"
#include "present/switching_presenter.h"
#include "tests/support/in_process.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_support.h"

namespace {

// Unsets an environment variable for the test's length.
class WithoutEnv {
public:
    explicit WithoutEnv(char const* name) : m_name(name) {
        if (char const* v = std::getenv(name)) m_saved = v;
        unsetenv(name);
    }
    ~WithoutEnv() {
        if (m_saved) setenv(m_name, m_saved->c_str(), 1);
    }

private:
    char const* m_name;
    std::optional<std::string> m_saved;
};

TEST(GraphicsSwitch, NoDisplayEndsTheRunWithOneLineAndExit2) {
    WithoutEnv no_x("DISPLAY"), no_wayland("WAYLAND_DISPLAY");
    volatile std::sig_atomic_t attention = 0;
    InProcess p;
    p.dos.set_presenter(make_switching_presenter(make_headless_presenter(""), BitmapFont{}, &attention));
    ASSERT_TRUE(p.load_listing("    SCREEN #0, #0, #0, #0\n    PRINT \"text needs no window\"\n"
                               "    SCREEN #12, #0, #0, #0\n    END\n"));
    EXPECT_EQ(p.run(), RunEnd::abort);
    EXPECT_EQ(p.number, 2u);
    EXPECT_EQ(p.note.find('\n'), std::string::npos) << p.note;
    for (char const* word : {"DISPLAY", "WAYLAND_DISPLAY", "--headless"})
        EXPECT_NE(p.note.find(word), std::string::npos) << p.note;
}

TEST(GraphicsSwitch, ScreenshotOfTheGraphicsScreenAndOfTextAgain) {
    std::string dir = make_temp_dir();
    std::array<uint8_t, 256 * 16> font{};
    font['X' * 16 + 3] = 0x81;
    struct Case {
        std::string program;
        int width, height;
    };
    Case const cases[] = {
        {"    SCREEN #9, #0, #0, #0\n    LINE 0, #0, #0, 0, #639, #349, #4, 2, #0\n    PSET 0, #5, #7, #14\n",
         640, 350},
        {"    SCREEN #12, #0, #0, #0\n    PSET 0, #5, #7, #14\n    SCREEN #0, #0, #0, #0\n    PRINTSEMI \"X\"\n",
         640, 400},
    };
    for (auto const& c : cases) {
        InProcess p;
        p.dos.set_screenshot(dir + "/shot.png", BitmapFont{8, 16, font.data()});
        ASSERT_EQ(p.run_listing(c.program + "    END\n"), RunEnd::normal) << c.program;
        p.dos.cleanup(p.rt);
        EXPECT_TRUE(p.rt.write_failures.empty());
        ScreenImage shot = read_png(dir + "/shot.png");
        ASSERT_EQ(shot.width, c.width) << c.program;
        ASSERT_EQ(shot.height, c.height) << c.program;
        if (c.height == 350) {
            // Every pixel the colour its number shows, the point differing from the box.
            Framebuffer const& frame = p.rt.gfx.screen;
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) {
                    Rgb rgb = p.rt.gfx.palette[frame.pixel(x, y)];
                    ASSERT_EQ(shot.at(x, y), static_cast<uint32_t>(rgb.r << 16 | rgb.g << 8 | rgb.b)) << x << "," << y;
                }
            EXPECT_NE(shot.at(5, 7), shot.at(6, 7));
            EXPECT_NE(shot.at(639, 349), 0u);
        } else {
            EXPECT_EQ(shot.at(0, 3), 0xC0C0C0u);  // the glyph's row 3 in grey on black
            EXPECT_EQ(shot.at(1, 3), 0u);
            EXPECT_EQ(shot.at(7, 3), 0xC0C0C0u);
            EXPECT_EQ(shot.at(5, 7), 0u);  // not the graphics screen's pixel
        }
    }
}

}  // namespace
