// dkqrun and its window end to end, under a virtual X server the test starts itself: keys
// typed into the window reach INKEY$, the close button ends the run as Ctrl-Break does, and
// without a display a window that is needed ends the run with one clear line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/e2e/console_support.h"
#include "tests/e2e/gui_support.h"
#include "core/graphics/rom_fonts.h"
#include "tests/support/png_reader.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a key with INKEY$ and prints it; a second key ends the run.
std::string const print_one_key = "wait:\n"
                                  "    LET {: INKEY$()}, $1\n"
                                  "    IF {(= f 0 LEN($1) #0) : t%0}, got\n"
                                  "    GOTO wait\n"
                                  "got:\n"
                                  "    PRINTSEMI $1\n"
                                  "again:\n"
                                  "    LET {: INKEY$()}, $1\n"
                                  "    IF {(= f 0 LEN($1) #0) : t%0}, done\n"
                                  "    GOTO again\n"
                                  "done:\n"
                                  "    END\n";

// Mode 12: a blue screen with a yellow line, a red circle and a white corner, then the same
// key wait; the key is printed after SCREEN 0.
std::string const draw_then_key = "    SCREEN #12, #0, #0, #0\n"
                                  "    LINE 0, #0, #0, 0, #639, #479, #1, 2, #0\n"
                                  "    LINE 0, #10, #10, 0, #600, #400, #14, 0, #0\n"
                                  "    CIRCLE 0, #320, #240, #100, #12, #!32001, #!32001, #!32001\n"
                                  "    PSET 0, #639, #479, #15\n"
                                  "wait:\n"
                                  "    LET {: INKEY$()}, $1\n"
                                  "    IF {(= f 0 LEN($1) #0) : t%0}, got\n"
                                  "    GOTO wait\n"
                                  "got:\n"
                                  "    SCREEN #0, #0, #0, #0\n"
                                  "    PRINTSEMI $1\n"
                                  "    END\n";

std::vector<std::string> const no_display = {"DISPLAY", "WAYLAND_DISPLAY"};

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_server.start(error)) << "no X server for the window tests: " << error;
        m_dir = make_temp_dir();
        write_program(print_one_key, m_dir);
        write_program(draw_then_key, m_dir, "DRAW.EXE");
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            wait_exit(m_pid);
        }
    }

    // Starts dkqrun in the window; returns the window, 0 when none shows within 10 s.
    unsigned long start(std::vector<std::string> args, std::string const& program = "PROG.EXE") {
        args.push_back(program);
        std::vector<std::string> env{"DISPLAY=" + m_server.display(), "WAYLAND_DISPLAY"};
        for (auto const& e : window_leak_env()) env.push_back(e);
        m_pid = start_dkqrun(args, m_dir, m_dir + "/.stdout", m_dir + "/.stderr", env);
        if (m_pid < 0) return 0;
        m_x = std::make_unique<XClient>(m_server.display());
        return m_x->wait_window_of(m_pid, 10000);
    }

    // The exit code, or -1 when the run has not ended within 10 s.
    int finish() {
        auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    Xvfb m_server;
    std::string m_dir;
    pid_t m_pid = -1;
    std::unique_ptr<XClient> m_x;
};

TEST_F(WindowRun, KeyTypedIntoTheWindowReachesInkey) {
    unsigned long window = start({"--window", "--screen-dump", m_dir + "/.screen"});
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    m_x->focus(window);
    ASSERT_EQ(run_xdotool(m_server.display(), {"type", "k"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(run_xdotool(m_server.display(), {"key", "Return"}), 0);
    EXPECT_EQ(finish(), 0) << slurp(m_dir + "/.stderr");
    EXPECT_EQ(split_rows(slurp(m_dir + "/.screen")).at(0), "k");
}

TEST_F(WindowRun, ClosingTheWindowEndsTheRunWith130) {
    unsigned long window = start({"--window"});
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    m_x->close(window);
    EXPECT_EQ(finish(), 130);
}

// A close while the program waits in a note (not in a key read) ends the run at once: the
// wait watches the host's wake pipe, which the window's thread must wake as a signal does.
TEST_F(WindowRun, ClosingTheWindowEndsALongNoteAtOnce) {
    write_program("    SOUND #440, #32767\n    SOUND #440, #1\n    END\n", m_dir, "NOTE.EXE");
    unsigned long window = start({"--window", "--no-sound"}, "NOTE.EXE");
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the run is in the second note's wait
    auto closed = Clock::now();
    m_x->close(window);
    EXPECT_EQ(finish(), 130) << slurp(m_dir + "/.stderr");
    EXPECT_LT(Clock::now() - closed, std::chrono::seconds(2));
}

// True when the window shows the image at a whole scale, every screen pixel a square.
bool shows(XPixels const& got, ScreenImage const& expected) {
    if (expected.width == 0 || got.width % expected.width != 0 || got.width == 0) return false;
    int scale = got.width / expected.width;
    if (got.height != expected.height * scale) return false;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (got.at(x, y) != expected.at(x / scale, y / scale)) return false;
    return true;
}

TEST_F(WindowRun, Mode12WindowShowsTheFramebufferAndClosingEndsWith130) {
    // The window opens at SCREEN 12 (no --window); the screenshot written at the end, after
    // the close, is the framebuffer the window showed.
    unsigned long window = start({"--screenshot", m_dir + "/shot.png"}, "DRAW.EXE");
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    XPixels shown;
    for (int i = 0; i < 50; ++i) {  // until the drawing has reached the window
        shown = m_x->pixels(window);
        if (shown.width > 0 && shown.at(shown.width - 1, shown.height - 1) == 0xFFFFFF) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_x->close(window);
    EXPECT_EQ(finish(), 130);
    ScreenImage shot = read_png(m_dir + "/shot.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_EQ(shot.at(0, 0), 0x0000C0u);
    EXPECT_EQ(shot.at(639, 479), 0xFFFFFFu);
    EXPECT_TRUE(shows(shown, shot)) << "the window is " << shown.width << "x" << shown.height;
}

TEST_F(WindowRun, KeyTypedIntoTheGraphicsWindowReachesInkey) {
    unsigned long window = start({"--screen-dump", m_dir + "/.screen"}, "DRAW.EXE");
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    m_x->focus(window);
    ASSERT_EQ(run_xdotool(m_server.display(), {"type", "g"}), 0);
    EXPECT_EQ(finish(), 0) << slurp(m_dir + "/.stderr");
    EXPECT_EQ(split_rows(slurp(m_dir + "/.screen")).at(0), "g");
}

// A click into the window reaches a button and the mouse functions, in the mouse driver's
// coordinates whatever the window's scale and the stretch of the 200- and 350-line screens:
// pixels in graphics, 8 units per cell in text mode (MOUSEX/MOUSEY count 1-based cells there).
TEST_F(WindowRun, ClickReachesAButtonAndTheMouseFunctions) {
    struct Case {
        int mode;                  // 0: text mode, shown with --window
        int width, height, shown;  // the picture and the rows the window shows it on
        int x, y;                  // the pixel of the picture clicked
        char const* mousex;
        char const* mousey;
    };
    Case const cases[] = {
        {0, 640, 400, 400, 12 * 8 + 4, 5 * 16 + 8, " 13", " 6"},  // cell column 12, row 5 (0-based)
        {12, 640, 480, 480, 150, 75, " 150", " 75"},
        {9, 640, 350, 480, 101, 98, " 101", " 98"},
        {2, 640, 200, 400, 179, 60, " 179", " 60"},
    };
    for (Case const& c : cases) {
        // The button covers cells 9..14 x 4..6 in text mode, pixels 100..179 x 60..99 in
        // graphics. Then a mark the test waits for, so that the click comes when the program
        // has its button: a grey cell at the top left in text mode (the results follow on the
        // rows below), a white pixel at the bottom right in graphics (the results come on the
        // text screen after SCREEN 0).
        std::string const mode = "#" + std::to_string(c.mode) + ", #0, #0, #0\n";
        int const first_row = c.mode ? 0 : 1, mark_x = c.mode ? c.width - 1 : 0, mark_y = c.mode ? c.height - 1 : 0;
        std::string const mark = c.mode ? "    PSET 0, #" + std::to_string(mark_x) + ", #" + std::to_string(mark_y) + ", #15\n"
                                        : "    COLOR2 #0, #7\n    PRINT \" \"\n    COLOR2 #7, #0\n";
        std::string listing = (c.mode ? "    SCREEN " + mode : "") + mouse_on +
                              (c.mode ? cbutton("Go", 71, 1, 100, 60, 80, 40) : cbutton("Go", 71, 1, 10, 5, 6, 3)) +
                              mark +
                              "wait_key:\n"
                              "    LET {: INKEY$()}, $1\n"
                              "    IF {(> f 0 LEN($1) #0) : t%0}, wait_key\n"
                              "    LET {: MOUSEX()}, !7\n"
                              "    LET {: MOUSEY()}, !8\n" +
                              (c.mode ? "    SCREEN #0, #0, #0, #0\n" : "") +
                              "    PRINT ASC($1)\n    PRINT !7\n    PRINT !8\n    END\n";
        write_program(listing, m_dir, "CLICK.EXE");
        std::remove((m_dir + "/.screen").c_str());
        unsigned long window = start({"--window", "--screen-dump", m_dir + "/.screen"}, "CLICK.EXE");
        ASSERT_NE(window, 0u) << c.mode << ": " << slurp(m_dir + "/.stderr");
        // The window point in the middle of a picture pixel, at a whole scale and with the
        // 200- and 350-line screens stretched.
        int scale = 0;
        auto window_x = [&](int x) { return (2 * x + 1) * scale / 2; };
        auto window_y = [&](int y) { return (2 * y + 1) * c.shown * scale / (2 * c.height); };
        XPixels shown;
        auto ready = [&] {
            if (shown.width < c.width) return false;
            scale = shown.width / c.width;
            return shown.height == c.shown * scale && shown.at(window_x(mark_x), window_y(mark_y)) != 0;
        };
        for (int i = 0; i < 100 && !ready(); ++i) {
            shown = m_x->pixels(window);
            if (!ready()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(ready()) << c.mode << ": the window is " << shown.width << "x" << shown.height;
        ASSERT_GE(scale, 2) << "a whole scale above 1 is what the click must undo";
        std::string const id = std::to_string(window);
        ASSERT_EQ(run_xdotool(m_server.display(), {"mousemove", "--window", id, std::to_string(window_x(c.x)),
                                                   std::to_string(window_y(c.y))}),
                  0);
        ASSERT_EQ(run_xdotool(m_server.display(), {"click", "1"}), 0);
        EXPECT_EQ(finish(), 0) << c.mode << ": " << slurp(m_dir + "/.stderr");
        auto rows = split_rows(slurp(m_dir + "/.screen"));
        ASSERT_GE(rows.size(), first_row + 3u) << c.mode;
        EXPECT_EQ(rows[first_row], " 71") << c.mode;
        EXPECT_EQ(rows[first_row + 1], c.mousex) << c.mode;
        EXPECT_EQ(rows[first_row + 2], c.mousey) << c.mode;
    }
}

TEST_F(WindowRun, GraphicsPointerIsAnArrowInTheWindowOnly) {
    // A blue screen and the mouse on: the window shows the arrow (its tip where the pointer
    // is, the centre unless the window's own mouse moved it), the screenshot does not.
    write_program("    SCREEN #12, #0, #0, #0\n"
                  "    LINE 0, #0, #0, 0, #639, #479, #1, 2, #0\n"
                  "    LET {: MOUSEON()}, !1\n"
                  "wait:\n"
                  "    LET {: INKEY$()}, $1\n"
                  "    IF {(> f 0 LEN($1) #0) : t%0}, wait\n"
                  "    END\n",
                  m_dir, "PTR.EXE");
    unsigned long window = start({"--screenshot", m_dir + "/shot.png"}, "PTR.EXE");
    ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
    auto first_other = [](XPixels const& px, int& x0, int& y0) {
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (px.at(x, y) != 0x0000C0u) {
                    x0 = x, y0 = y;
                    return true;
                }
        return false;
    };
    XPixels shown;
    int tip_x = -1, tip_y = -1;
    for (int i = 0; i < 150; ++i) {  // until the blue screen with the arrow has reached the window (a loaded machine takes seconds)
        shown = m_x->pixels(window);
        if (shown.width >= 640 && shown.at(0, 0) == 0x0000C0u && first_other(shown, tip_x, tip_y)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_x->close(window);
    EXPECT_EQ(finish(), 130);
    ASSERT_GE(shown.width, 640);
    int const scale = shown.width / 640;
    ASSERT_GE(tip_x, 0) << "no pointer in the window";
    // The first pixel that is not the screen's is the arrow's tip, black, with the black
    // outline going down from it and white inside it two rows down.
    int const px = tip_x / scale, py = tip_y / scale;
    EXPECT_EQ(shown.at(tip_x, tip_y), 0u);
    if (py + 2 < 480 && px + 1 < 640) {
        EXPECT_EQ(shown.at(px * scale, (py + 2) * scale), 0u);
        EXPECT_EQ(shown.at((px + 1) * scale, (py + 2) * scale), 0xFFFFFFu);
    }
    ScreenImage shot = read_png(m_dir + "/shot.png");
    ASSERT_EQ(shot.width, 640);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(shot.at(x, y), 0x0000C0u) << x << "," << y;
}

// A program that draws without end in the window: the time limit and SIGTERM end it at once,
// whatever the window's thread is drawing.
TEST_F(WindowRun, StopsEndADrawingRunAtOnce) {
    write_program("    SCREEN #12, #0, #0, #0\n"
                  "spin:\n"
                  "    PSET 0, #100, #100, #14\n"
                  "    PSET 0, #100, #100, #1\n"
                  "    GOTO spin\n",
                  m_dir, "SPIN.EXE");
    struct Case {
        std::vector<std::string> args;
        int signal;  // sent once the window shows, 0: none
        int exit_code;
    };
    for (Case const& c : {Case{{"--time-limit", "1"}, 0, 124}, Case{{}, SIGTERM, 143}}) {
        auto started = Clock::now();
        unsigned long window = start(c.args, "SPIN.EXE");
        ASSERT_NE(window, 0u) << slurp(m_dir + "/.stderr");
        if (c.signal) kill(m_pid, c.signal);
        EXPECT_EQ(finish(), c.exit_code) << slurp(m_dir + "/.stderr");
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(4)) << c.exit_code;
    }
}

TEST(WindowWithoutDisplay, OneLineNamingWhatIsMissingAndExit2) {
    std::string dir = make_temp_dir();
    write_program(print_one_key, dir);
    RunOptions o;
    o.workdir = dir;
    o.env = no_display;
    RunResult r = run_dkqrun({"--window", "PROG.EXE"}, o);
    EXPECT_EQ(r.exit_code, 2);
    ASSERT_FALSE(r.stderr_text.empty());
    EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << r.stderr_text;
    for (char const* word : {"DISPLAY", "WAYLAND_DISPLAY", "--headless"})
        EXPECT_NE(r.stderr_text.find(word), std::string::npos) << r.stderr_text;
}

TEST(WindowWithoutDisplay, GraphicsModeWithoutDisplayEndsWithOneLineAndExit2) {
    std::string dir = make_temp_dir();
    write_program(draw_then_key, dir);
    RunOptions o;
    o.workdir = dir;
    o.env = no_display;
    RunResult r = run_dkqrun({"PROG.EXE"}, o);  // stream mode: standard output is a file
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1) << r.stderr_text;
    for (char const* word : {"DISPLAY", "WAYLAND_DISPLAY", "--headless"})
        EXPECT_NE(r.stderr_text.find(word), std::string::npos) << r.stderr_text;
}

TEST(Screenshot, ThatCannotBeWrittenFailsTheRun) {
    RunOptions o;
    o.extra_args = {"--screenshot", "/nonexistent-dir/shot.png"};
    RunResult r = run_dkqrun_listing("    PRINT \"x\"\n    END\n", o);
    EXPECT_EQ(r.exit_code, 74);
    EXPECT_NE(r.stderr_text.find("cannot write the screenshot /nonexistent-dir/shot.png"), std::string::npos)
        << r.stderr_text;
}

TEST(Screenshot, TextScreenIsItsCellsInTheRomFont) {
    std::string dir = make_temp_dir();
    RunOptions o;
    o.workdir = dir;
    o.extra_args = {"--screenshot", dir + "/shot.png"};
    // Yellow on blue, then the same letter in the default grey on black.
    RunResult r = run_dkqrun_listing("    COLOR2 #14, #1\n    PRINTSEMI \"A\"\n    COLOR2 #7, #0\n    PRINT \"A\"\n    END\n", o);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    ScreenImage shot = read_png(dir + "/shot.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    BitmapFont font = rom_font_8x16();
    struct Cell {
        int col;
        uint32_t fg, bg;
    };
    for (Cell c : {Cell{0, 0xFFFF00, 0x0000C0}, Cell{1, 0xC0C0C0, 0}})
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = font.glyph('A')[y] & (0x80 >> x);
                ASSERT_EQ(shot.at(c.col * 8 + x, y), on ? c.fg : c.bg) << c.col << ": " << x << "," << y;
            }
}

}  // namespace
