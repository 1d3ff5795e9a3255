// The terminal presenter: the 80 x 25 text screen drawn with ncursesw, code page 437 shown as
// Unicode, the 16 text colours with intensity and blink, the cursor at the BIOS cursor; keys
// from the terminal become BIOS key words. Curses is started on first use, so that a program
// that fails to load leaves the terminal alone, and it is always given back.
#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"
#include "present/screen_dump.h"
#include "present/terminfo_probe.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <curses.h>  // last: its macros must not reach the headers above

namespace {

using Clock = std::chrono::steady_clock;

// While output streams, the screen is drawn at most this often.
constexpr auto frame_interval = std::chrono::milliseconds(40);

// The PC's colour numbers (blue = 1, red = 4) in curses' order (red = 1, blue = 4).
constexpr std::array<short, 8> curses_colour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct ModifiedKey {
    char const* sequence;  // as xterm and tmux send it
    NamedKey key;          // with Ctrl
};
// Control-modified cursor keys, which terminfo often does not name.
constexpr ModifiedKey ctrl_keys[] = {{"\x1b[1;5D", NamedKey::left}, {"\x1b[1;5C", NamedKey::right},
                                     {"\x1b[1;5F", NamedKey::end},  {"\x1b[6;5~", NamedKey::pgdn},
                                     {"\x1b[1;5H", NamedKey::home}, {"\x1b[5;5~", NamedKey::pgup},
                                     {"\x1b[1;5A", NamedKey::up},   {"\x1b[1;5B", NamedKey::down}};

constexpr KeyEvent no_key{};
[[nodiscard]] bool is_key(KeyEvent k) { return k.key != NamedKey::none || k.ch != 0; }

// The key event of a curses function-key code; no_key when the key means nothing to a PC.
KeyEvent key_for_curses_code(int code) {
    switch (code) {
    case KEY_UP: return {NamedKey::up, 0, 0};
    case KEY_DOWN: return {NamedKey::down, 0, 0};
    case KEY_LEFT: return {NamedKey::left, 0, 0};
    case KEY_RIGHT: return {NamedKey::right, 0, 0};
    case KEY_HOME: return {NamedKey::home, 0, 0};
    case KEY_END: return {NamedKey::end, 0, 0};
    case KEY_PPAGE: return {NamedKey::pgup, 0, 0};
    case KEY_NPAGE: return {NamedKey::pgdn, 0, 0};
    case KEY_IC: return {NamedKey::ins, 0, 0};
    case KEY_DC: return {NamedKey::del, 0, 0};
    case KEY_B2: return {NamedKey::center, 0, 0};
    case KEY_BTAB: return {NamedKey::tab, 0, key_mod::shift};
    case KEY_BACKSPACE: return key_of_char(8);
    case KEY_ENTER: return key_of_char(13);
    default: break;
    }
    if (code < KEY_F0 || code > KEY_F(63)) return no_key;
    int n = code - KEY_F0;  // xterm numbering: +12 Shift, +24 Ctrl, +48 Alt
    int group = (n - 1) / 12, within = (n - 1) % 12;
    // Ctrl and Shift together (group 3) mean nothing to a PC.
    static constexpr int mods_of_group[] = {0, key_mod::shift, key_mod::ctrl, -1, key_mod::alt};
    if (n < 1 || group > 4 || mods_of_group[group] < 0) return no_key;
    NamedKey const key = within < 10 ? static_cast<NamedKey>(int(NamedKey::f1) + within)
                                     : within == 10 ? NamedKey::f11 : NamedKey::f12;
    return {key, 0, static_cast<uint8_t>(mods_of_group[group])};
}

// Ends the mouse reporting that start() switched on.
constexpr char const* mouse_reporting_off = "\033[?1006l\033[?1000l";

class TerminalPresenter : public Presenter {
public:
    TerminalPresenter(std::string const& keys, bool mouse) : m_mouse(mouse) { m_queue.add(parse_keys(keys)); }
    ~TerminalPresenter() override { restore(); }

    // Output that keeps coming is drawn a frame at a time, measured from the first change
    // not drawn yet; output that comes to rest is drawn at once (at_rest).
    void changed(TextScreen const& screen) override {
        if (m_finished) return;
        auto now = Clock::now();
        if (!m_pending) {
            m_pending = true;
            m_first_pending = now;
        } else if (now - m_first_pending >= frame_interval) {
            draw(screen);
        }
    }

    void at_rest(TextScreen const& screen) override {
        if (m_pending && !m_finished && Clock::now() - m_last_draw >= frame_interval) draw(screen);
    }

    void poll_input(TextScreen const& screen, InputQueue& events) override {
        if (!m_finished) {
            if (!m_started) start();
            if (Clock::now() - m_last_draw >= frame_interval) draw(screen);
            read_keys();
        }
        m_queue.feed(events);
    }

    bool wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) override {
        m_queue.feed(events);
        if (!events.empty()) return true;
        if (m_finished) return false;
        draw(screen);
        read_keys();
        if (m_queue.empty()) {
            short revents = 0;
            if (wait_fd_or_stop(m_stop, STDIN_FILENO, POLLIN, timeout_ms, &revents) == WaitResult::ready &&
                (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN))
                return false;  // the terminal has gone
            read_keys();
            if (m_resized) draw(screen);
        }
        m_queue.feed(events);
        return true;
    }

    void suspend() override {
        if (!m_started || m_finished || m_suspended) return;
        m_suspended = true;
        def_prog_mode();
        endwin();
    }

    void resume(TextScreen const& screen) override {
        if (!m_suspended) return;
        m_suspended = false;
        reset_prog_mode();
        m_resized = true;  // whatever the child wrote is on the screen now
        draw(screen);
    }

    void bell() override {
        if (m_started && !m_finished) ::beep();
    }

    // The screen of a DOS program stays after it ends; the alternate screen does not, so its
    // text is written once more to the normal screen, below what was there before the run.
    void finish(TextScreen const& screen) override {
        bool shown = m_started && !m_finished;
        if (shown) draw(screen);
        m_finished = true;
        restore();
        if (shown) {
            std::string text = screen_text(screen);
            while (text.size() >= 2 && text[text.size() - 2] == '\n') text.pop_back();
            if (text != "\n") {
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fflush(stdout);
            }
        }
    }

    void restore() noexcept override {
        if (!m_started || m_restored) return;
        m_restored = true;
        m_finished = true;
        if (m_mouse) {
            std::fputs(mouse_reporting_off, stdout);
            std::fflush(stdout);
        }
        endwin();
        if (m_screen) {
            delscreen(m_screen);
            m_screen = nullptr;
        }
    }

    void emergency_restore() noexcept override {
        if (!m_started || m_restored) return;
        if (m_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &m_saved_termios);
        if (m_mouse) {
            ssize_t off = ::write(STDOUT_FILENO, mouse_reporting_off, std::strlen(mouse_reporting_off));
            (void)off;
        }
        if (m_reset_length > 0) {
            ssize_t ignored = ::write(STDOUT_FILENO, m_reset, m_reset_length);
            (void)ignored;
        }
    }

    [[nodiscard]] bool is_terminal() const override { return m_started && !m_finished; }
    [[nodiscard]] bool reports_mouse() const override { return m_mouse; }

private:
    void start();
    void setup_colours();
    void remember_reset_sequence();
    void draw(TextScreen const& screen);
    void draw_too_small();
    void read_keys();
    void take_char(wint_t ch);
    // A mouse report in the SGR form: ESC [ < button ; column ; row, then M (press or
    // motion) or m (release).
    [[nodiscard]] bool take_mouse_char(wint_t ch);
    void finish_mouse_report(bool press);
    [[nodiscard]] attr_t attributes_of(uint8_t attribute, short& pair) const;

    KeyQueue m_queue;
    bool m_mouse;  // the terminal reports mouse events
    SCREEN* m_screen = nullptr;
    bool m_started = false, m_finished = false, m_restored = false, m_suspended = false;
    bool m_colours16 = false, m_colours8 = false;
    bool m_resized = true;  // everything must be drawn
    bool m_escape_pending = false;
    int m_report_state = 0;  // 1 after ESC [, 2 inside a mouse report
    std::string m_report;
    uint8_t m_mouse_held = 0;
    std::array<uint16_t, TextScreen::columns * TextScreen::rows> m_shown{};
    bool m_shown_visible = true;  // curses starts with the cursor shown
    uint64_t m_drawn_generation = ~uint64_t{0};
    Clock::time_point m_last_draw{};
    Clock::time_point m_first_pending{};
    bool m_pending = false;
    std::array<int, std::size(ctrl_keys)> m_ctrl_codes{};
    termios m_saved_termios{};
    bool m_have_termios = false;
    char m_reset[256]{};
    std::size_t m_reset_length = 0;
};

void TerminalPresenter::start() {
    m_started = true;
    m_have_termios = tcgetattr(STDIN_FILENO, &m_saved_termios) == 0;
    // Only the character type: number formatting and everything else stays in the C locale.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    m_screen = newterm(nullptr, stdout, stdin);
    if (m_screen == nullptr) {
        m_finished = m_restored = true;
        return;
    }
    set_term(m_screen);
    cbreak();  // Ctrl-C still interrupts: it is the Ctrl-Break of this machine
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    leaveok(stdscr, FALSE);
    setup_colours();
    for (std::size_t i = 0; i < std::size(ctrl_keys); ++i) {
        int code = key_defined(ctrl_keys[i].sequence);
        if (code <= 0) {
            code = KEY_MAX + 1 + static_cast<int>(i);
            define_key(ctrl_keys[i].sequence, code);
        }
        m_ctrl_codes[i] = code;
    }
    remember_reset_sequence();
    // Button presses and releases reported as SGR sequences, where the terminal can.
    if (m_mouse) {
        std::fputs("\033[?1000h\033[?1006h", stdout);
        std::fflush(stdout);
    }
    m_resized = true;
}

void TerminalPresenter::setup_colours() {
    if (!has_colors()) return;
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        m_colours16 = true;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(1 + bg * 16 + fg),
                          static_cast<short>(curses_colour[fg & 7] + (fg & 8)), curses_colour[bg]);
    } else if (COLOR_PAIRS > 64) {
        m_colours8 = true;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                init_pair(static_cast<short>(1 + bg * 8 + fg), curses_colour[fg], curses_colour[bg]);
    }
}

// What endwin would send, kept so that a signal handler can send it with write alone.
void TerminalPresenter::remember_reset_sequence() {
    std::string reset = terminal_reset_sequence();
    m_reset_length = std::min(reset.size(), sizeof m_reset);
    std::memcpy(m_reset, reset.data(), m_reset_length);
}

attr_t TerminalPresenter::attributes_of(uint8_t attribute, short& pair) const {
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
    attr_t attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    if (m_colours16) {
        pair = static_cast<short>(1 + bg * 16 + fg);
    } else if (m_colours8) {
        pair = static_cast<short>(1 + bg * 8 + (fg & 7));
        if (fg & 8) attrs |= A_BOLD;
    } else {
        pair = 0;
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
    }
    return attrs;
}

void TerminalPresenter::draw_too_small() {
    erase();
    std::string size = "Terminal too small: " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
    mvaddnstr(0, 0, size.c_str(), COLS);
    if (LINES > 1) mvaddnstr(1, 0, "The screen needs 80 x 25.", COLS);
    curs_set(0);
    m_shown_visible = false;
    refresh();
}

void TerminalPresenter::draw(TextScreen const& screen) {
    if (!m_started) start();
    if (m_finished || m_suspended) return;
    m_last_draw = Clock::now();
    m_pending = false;
    read_keys();  // also notices a resize
    if (LINES < TextScreen::rows || COLS < TextScreen::columns) {
        draw_too_small();
        m_resized = true;
        return;
    }
    if (m_resized) {
        clear();
        m_shown.fill(0xFFFF);
        m_drawn_generation = ~uint64_t{0};
        m_resized = false;
    }
    if (screen.generation() == m_drawn_generation) return;
    m_drawn_generation = screen.generation();
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int col = 0; col < TextScreen::columns; ++col) {
            uint16_t cell = screen.cell(row, col);
            uint16_t& shown = m_shown[row * TextScreen::columns + col];
            if (cell == shown) continue;
            shown = cell;
            wchar_t text[2] = {static_cast<wchar_t>(cp437::to_unicode(cell & 0xFF)), 0};
            short pair = 0;
            attr_t attrs = attributes_of(static_cast<uint8_t>(cell >> 8), pair);
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            mvadd_wch(row, col, &cc);
        }
    }
    bool visible = screen.cursor_visible() && TextScreen::on_screen(screen.cursor_row(), screen.cursor_col());
    if (visible) move(screen.cursor_row(), screen.cursor_col());
    if (visible != m_shown_visible) {
        curs_set(visible ? 1 : 0);
        m_shown_visible = visible;
    }
    refresh();
}

bool TerminalPresenter::take_mouse_char(wint_t ch) {
    if (m_report_state == 2) {
        if (ch == 'M' || ch == 'm') {
            m_report_state = 0;
            finish_mouse_report(ch == 'M');
            return true;
        }
        if ((ch >= '0' && ch <= '9') || ch == ';') {
            if (m_report.size() < 32) m_report += static_cast<char>(ch);
            return true;
        }
        m_report_state = 0;  // not a report after all: what came so far is dropped
        return false;
    }
    if (m_report_state == 1) {
        m_report_state = 0;
        if (ch == '<') {
            m_report_state = 2;
            m_report.clear();
            return true;
        }
        m_queue.add(key_of_char(27));
        m_queue.add(key_of_char('['));
    }
    return false;
}

void TerminalPresenter::finish_mouse_report(bool press) {
    int n[3] = {0, 0, 0};
    std::size_t k = 0;
    for (char c : m_report) {
        if (c == ';') {
            if (++k >= 3) return;
        } else {
            n[k] = std::min(n[k] * 10 + (c - '0'), 100000);
        }
    }
    if (k != 2 || n[1] < 1 || n[2] < 1) return;
    int code = n[0];
    if (code & 64) return;  // the wheel
    static constexpr uint8_t bit_of[4] = {1, 4, 2, 0};
    uint8_t bit = bit_of[code & 3];
    if ((code & 32) == 0) m_mouse_held = static_cast<uint8_t>(press ? m_mouse_held | bit : m_mouse_held & ~bit);
    // Cells of the screen in the driver's units of the text screen, 8 per cell.
    m_queue.add(MouseEvent{(n[1] - 1) * 8, (n[2] - 1) * 8, m_mouse_held});
}

void TerminalPresenter::take_char(wint_t ch) {
    if (take_mouse_char(ch)) return;
    if (m_escape_pending) {
        m_escape_pending = false;
        if (ch == '[') {
            m_report_state = 1;
            return;
        }
        // Esc and a letter or digit at once: the terminal's way of saying Alt and that key.
        if (ch < 128 && std::isalnum(static_cast<int>(ch))) {
            m_queue.add(KeyEvent{NamedKey::none, static_cast<uint8_t>(ch), key_mod::alt});
            return;
        }
        m_queue.add(key_of_char(27));
    }
    switch (ch) {
    case 27: m_escape_pending = true; return;
    case '\r':
    case '\n': m_queue.add(key_of_char(13)); return;
    case 8:
    case 127: m_queue.add(key_of_char(8)); return;
    default: break;
    }
    if (ch < 32) {
        m_queue.add(key_of_char(static_cast<uint8_t>(ch)));
        return;
    }
    int b = cp437::from_unicode(static_cast<char32_t>(ch));
    if (b > 0) m_queue.add(key_of_char(static_cast<uint8_t>(b)));
}

void TerminalPresenter::read_keys() {
    if (!m_started || m_finished || m_suspended) return;
    wint_t ch;
    int got;
    while ((got = get_wch(&ch)) != ERR) {
        if (got == KEY_CODE_YES) {
            if (m_escape_pending) {
                m_escape_pending = false;
                m_queue.add(key_of_char(27));
            }
            if (ch == KEY_RESIZE) {
                m_resized = true;
                continue;
            }
            KeyEvent key = key_for_curses_code(static_cast<int>(ch));
            for (std::size_t i = 0; i < std::size(ctrl_keys) && !is_key(key); ++i)
                if (m_ctrl_codes[i] > 0 && static_cast<int>(ch) == m_ctrl_codes[i])
                    key = KeyEvent{ctrl_keys[i].key, 0, key_mod::ctrl};
            if (is_key(key)) m_queue.add(key);
        } else {
            take_char(ch);
        }
    }
    if (m_report_state == 1) {
        m_report_state = 0;
        m_queue.add(key_of_char(27));
        m_queue.add(key_of_char('['));
    }
    // A lone Esc: curses has already waited for the rest of a sequence that did not come.
    if (m_escape_pending) {
        m_escape_pending = false;
        m_queue.add(key_of_char(27));
    }
}

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter(std::string const& keys) {
    // Check that the terminal is known before taking it over.
    TerminalAbilities abilities = probe_terminal();
    if (!abilities.usable) return nullptr;
    return std::make_unique<TerminalPresenter>(keys, abilities.mouse);
}
