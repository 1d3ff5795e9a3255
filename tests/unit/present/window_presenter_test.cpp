// The window presenter under a virtual X server of the test's own: what the server holds in
// the window equals the framebuffer (every screen pixel a whole square, 200-line rows shown
// twice), keys typed into the window become BIOS key words, and the close button asks for
// Ctrl-Break.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "core/interp/interp_state.h"
#include "dos/text/bios_keys.h"
#include "dos/text/key_buffer.h"
#include "present/framebuffer_source.h"
#include "present/window_presenter.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fixture that drives one presenter from the test's own thread while a second X connection looks
// at the window from outside. The X server is shared by the suite; presenter, client, queues and
// text screen are new for each test. The tests call wait_input through the helpers, and after each
// call take_keys sorts the reported events into key words and mouse events.
class WindowPresenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new Xvfb;
        // A failed start leaves its reason in s_error, and SetUp then fails each test with that
        // text.
        if (!s_server->start(s_error)) return;
        // Both variables have to be in place before SetUp opens a presenter, since otherwise the
        // window could appear on the desktop of whoever runs the tests.
        setenv("DISPLAY", s_server->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_error.empty()) << "no X server for the window tests: " << s_error;
        std::string why;
        // The font rows and the attention flag are passed by address. Both members are declared
        // before m_presenter and so are destroyed after it; keep that order.
        m_presenter = open_window_presenter("", BitmapFont{8, 16, m_font.data()}, &m_attention, why);
        ASSERT_TRUE(m_presenter) << why;
        m_x = std::make_unique<XClient>(s_server->display());
        ASSERT_TRUE(m_x->connected());
    }

    // Lets the presenter draw and read events until `done` holds, for at most 5 seconds.
    bool pump_until(std::function<bool()> const& done) {
        auto until = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < until) {
            // The condition is tested after a round of drawing and reading, so even one that
            // already holds costs one round. Events are drained each time, which lets conditions
            // look at m_keys and m_mouse directly.
            m_presenter->wait_input(m_screen, m_events, 20), take_keys();
            if (done()) return true;
        }
        return false;
    }

    unsigned long shown_window() {
        // One round gives the presenter the chance to put its window up before the search by
        // process id begins. Callers treat a result of 0 as no window found.
        m_presenter->wait_input(m_screen, m_events, 1), take_keys();
        return m_x->wait_window_of(getpid(), 5000);
    }

    // True when the window shows `expected` (display_height rows tall) at a whole scale.
    static bool shows(XPixels const& got, ScreenImage const& expected, int display_height) {
        // A window without a size fails the first comparison, and anything but a whole multiple of
        // the picture's width fails the second.
        if (got.width < expected.width || got.width % expected.width != 0) return false;
        int scale = got.width / expected.width;
        if (got.height != display_height * scale) return false;
        // Columns are divided by the scale, rows by the ratio of the heights. A 640x200 picture in
        // a 1280x800 window has scale 2, and window rows 0 to 3 all map to picture row 0, row 4 to
        // row 1.
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x)
                if (got.at(x, y) != expected.at(x / scale, y * expected.height / got.height)) return false;
        return true;
    }

    LibraryLeaksIgnored m_library_leaks;  // first: it outlives the presenter
    static inline Xvfb* s_server = nullptr;
    static inline std::string s_error;
    std::array<uint8_t, 256 * 16> m_font = [] {
        std::array<uint8_t, 256 * 16> rows{};
        for (int i = 0; i < 256 * 16; ++i) rows[i] = static_cast<uint8_t>((i / 16) ^ (i % 16 * 17));
        return rows;
    }();
    volatile std::sig_atomic_t m_attention = 0;
    std::unique_ptr<Presenter> m_presenter;
    std::unique_ptr<XClient> m_x;
    TextScreen m_screen;
    // The window reports key events; the DOS flavour reads them as BIOS key words.
    void take_keys() {
        while (auto e = m_events.pop()) {
            if (e->kind == InputEvent::Kind::key)
                if (uint16_t w = bios_key::word_of(e->key); w != 0) m_keys.push(w);
            if (e->kind == InputEvent::Kind::mouse) m_mouse.push_back(e->mouse);
        }
    }
    std::vector<MouseEvent> m_mouse;
    InputQueue m_events;
    KeyBuffer m_keys;
};

// Sixteen colours of the standard table and a pattern that gives neighbours different ones.
void fill_test_screen(Framebuffer& fb, Palette& palette) {
    // Red rises by 16 for each entry, so the sixteen colours are all different. The pattern below
    // is taken modulo 16 and stays within these entries.
    for (int n = 0; n < 16; ++n)
        palette.set(static_cast<uint8_t>(n), {static_cast<uint8_t>(n * 16), static_cast<uint8_t>(255 - n * 8),
                                              static_cast<uint8_t>(n * 5)});
    for (int y = 0; y < fb.height(); ++y)
        for (int x = 0; x < fb.width(); ++x) fb.row(y)[x] = static_cast<uint8_t>((x / 3 + y * 7 + x * y) % 16);
    // The rows were written through raw pointers and not through set_pixel, so the change is
    // announced by hand.
    fb.mark_changed();
}

TEST_F(WindowPresenterTest, GraphicsScreenShownPixelExactAtAWholeScale) {
    struct Case {
        int width, height, display_height;
    };
    // The first mode shows each row once. The second has 200 rows but a display height of 400, so
    // each row must appear twice as tall.
    for (Case c : {Case{640, 480, 480}, Case{640, 200, 400}}) {
        Framebuffer fb(c.width, c.height);
        Palette palette;
        fill_test_screen(fb, palette);
        FramebufferSource source(fb, palette);
        std::string why;
        ASSERT_TRUE(m_presenter->show_graphics(&source, why));
        unsigned long window = shown_window();
        ASSERT_NE(window, 0u);
        ScreenImage expected;
        render_indexed(source.view(), expected);
        XPixels got;
        // The window reaches its new size and content some time after the call, so the comparison
        // is repeated until it holds. The last picture is kept outside the lambda for the failure
        // message.
        EXPECT_TRUE(pump_until([&] {
            got = m_x->pixels(window);
            return shows(got, expected, c.display_height);
        })) << c.width << "x" << c.height << ": the window is " << got.width << "x" << got.height;
        EXPECT_GE(got.width, c.width);

        // A change is shown; a palette change alone is too.
        fb.set_pixel(0, 0, 15);
        // Pixel (0, 0) held colour 0 until now. It must come out as 0x010203, and so must the
        // other pixels of colour 15, which were not written again.
        palette.set(15, {1, 2, 3});
        render_indexed(source.view(), expected);
        EXPECT_TRUE(pump_until([&] { return shows(m_x->pixels(window), expected, c.display_height); }));
    }
    std::string why;
    m_presenter->show_graphics(nullptr, why);
}

TEST_F(WindowPresenterTest, TextScreenShownWithTheFont) {
    m_screen.put(0, 0, 'A', 0x1E);
    m_screen.put(24, 79, 0xC4, 0x4F);
    m_screen.set_cursor(10, 10);
    unsigned long window = shown_window();
    ASSERT_NE(window, 0u);
    ScreenImage expected;
    // The cursor is asked for here, because the window shows it where a screenshot leaves it out.
    render_text(m_screen, BitmapFont{8, 16, m_font.data()}, true, expected);
    EXPECT_TRUE(pump_until([&] { return shows(m_x->pixels(window), expected, 400); }));
}

TEST_F(WindowPresenterTest, TypedKeysBecomeBiosKeyWords) {
    unsigned long window = shown_window();
    ASSERT_NE(window, 0u);
    // Typed keys go to the window that has the keyboard focus, so it is set before any key is
    // sent.
    m_x->focus(window);
    using namespace bios_key;
    struct Case {
        std::vector<std::string> xdotool;
        uint16_t key;
    };
    // Keys with a character pair a scan code with it, as Return does with 13; extended keys have a
    // scan code alone. Shift+F2 is the code after shift+F1, and ctrl+a is character 1.
    Case const cases[] = {
        {{"type", "a"}, for_char('a')},           {{"type", "Z"}, for_char('Z')},
        {{"key", "Return"}, word(enter, 13)},     {{"key", "Escape"}, word(esc, 27)},
        {{"key", "BackSpace"}, word(backspace, 8)}, {{"key", "F1"}, extended(f1)},
        {{"key", "shift+F2"}, extended(shift_f1 + 1)}, {{"key", "F12"}, extended(f12)},
        {{"key", "Up"}, extended(up)},            {{"key", "ctrl+Left"}, extended(115)},
        {{"key", "Delete"}, extended(del)},       {{"key", "ctrl+a"}, for_char(1)},
        {{"key", "alt+x"}, alt_of('x')},
    };
    for (auto const& c : cases) {
        ASSERT_EQ(run_xdotool(s_server->display(), c.xdotool), 0) << c.xdotool.back();
        EXPECT_TRUE(pump_until([&] { return !m_keys.empty(); })) << c.xdotool.back();
        EXPECT_EQ(m_keys.pop(), c.key) << c.xdotool.back();
        // One press must give one word; a key taken both as a key press and as typed text would
        // leave a second one behind.
        EXPECT_TRUE(m_keys.empty()) << c.xdotool.back() << " gave more than one key";
        m_keys.clear();
    }
    EXPECT_EQ(m_attention, 0);
}

// The mouse over the text screen in the driver's units (8 per cell), the right button too;
// moves that nobody has read yet collapse into the last one.
TEST_F(WindowPresenterTest, MouseOverTheTextScreenInDriverUnits) {
    unsigned long window = shown_window();
    ASSERT_NE(window, 0u);
    XPixels got;
    // The scale is worked out from the window's width, so the window must have been drawn at least
    // 640 pixels wide first.
    ASSERT_TRUE(pump_until([&] { return (got = m_x->pixels(window)).width >= 640; }));
    int scale = got.width / 640;
    std::string const id = std::to_string(window);
    auto at = [&](int col, int row) {  // the middle of a cell of the 8x16 picture, in window pixels
        return std::vector<std::string>{"mousemove", "--window", id, std::to_string((col * 8 + 4) * scale),
                                        std::to_string((row * 16 + 8) * scale)};
    };
    ASSERT_EQ(run_xdotool(s_server->display(), at(3, 2)), 0);
    ASSERT_EQ(run_xdotool(s_server->display(), at(40, 20)), 0);
    ASSERT_EQ(run_xdotool(s_server->display(), at(79, 24)), 0);
    // The three moves may arrive singly or merged, so only the last position counts. The pointer
    // is at (636, 392) in the 640x400 picture, and the driver reports the cell's corner, 632 and
    // 192, because a 16-pixel row counts as 8 units.
    EXPECT_TRUE(pump_until([&] { return !m_mouse.empty() && m_mouse.back().x == 79 * 8; }));
    EXPECT_EQ(m_mouse.back().y, 24 * 8);
    EXPECT_EQ(m_mouse.back().buttons, 0);
    m_mouse.clear();
    ASSERT_EQ(run_xdotool(s_server->display(), at(10, 5)), 0);
    ASSERT_EQ(run_xdotool(s_server->display(), {"mousedown", "3"}), 0);
    ASSERT_EQ(run_xdotool(s_server->display(), {"mouseup", "3"}), 0);
    // The first move already has no button down, so the count is needed too; without it the wait
    // could end before the press arrives.
    ASSERT_TRUE(pump_until([&] { return !m_mouse.empty() && m_mouse.back().buttons == 0 && m_mouse.size() >= 3; }));
    ASSERT_EQ(m_mouse.size(), 3u) << "a move, the press and the release";
    struct Seen {
        int x, y, buttons;
    };
    // Cell (10, 5) is (80, 40) in driver units. X button 3 is the right one and appears as 2 in
    // the mask. The press and release stay separate events although the position does not change.
    Seen const expected[] = {{80, 40, 0}, {80, 40, 2}, {80, 40, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_mouse[i].x, expected[i].x) << i;
        EXPECT_EQ(m_mouse[i].y, expected[i].y) << i;
        EXPECT_EQ(m_mouse[i].buttons, expected[i].buttons) << i;
    }
}

TEST_F(WindowPresenterTest, CloseButtonAndCtrlCAskForCtrlBreak) {
    unsigned long window = shown_window();
    ASSERT_NE(window, 0u);
    m_x->close(window);
    EXPECT_TRUE(pump_until([&] { return m_attention == attention_break; }));
    EXPECT_TRUE(m_keys.empty());
    // The flag is cleared so that the second wait cannot succeed on the close button's request.
    m_attention = 0;
    m_x->focus(window);
    ASSERT_EQ(run_xdotool(s_server->display(), {"key", "ctrl+c"}), 0);
    EXPECT_TRUE(pump_until([&] { return m_attention == attention_break; }));
    // Ctrl+C is taken as a request and leaves no character 3 in the key buffer.
    EXPECT_TRUE(m_keys.empty());
}

}  // namespace
