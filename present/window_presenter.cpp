// The window presenter runs in two halves. The run's side copies the screen when the window
// is ready for a new picture and takes the events the window has reported; the window's own
// thread owns everything SDL: it opens the window, draws the pictures it is handed, answers
// the desktop (uncovering, resizing, closing) and turns keys and the mouse into events. So a
// picture that takes a display frame or more to reach the screen (a virtual X server without
// a GPU takes 10-20 ms) never holds the program up.
#include "present/window_presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "core/interp/interp_state.h"
#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"
#include "present/window_sdl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KQ_LEAK_CHECKED 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

// At most one picture per display frame: a desktop shows no more, and a program drawing
// flat out would otherwise keep the display and the copy busy for nothing.
constexpr auto frame_interval = std::chrono::milliseconds(16);

// What the program's mouse driver counts per text cell, across and down.
constexpr int mouse_units_per_cell = 8;

// A picture handed from the run to the window's thread: the graphics screen's colour numbers
// with the colours they show, or a copy of the text screen.
struct FrameCopy {
    bool graphics = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::array<uint32_t, 256> palette{};
    TextScreen text;

    void copy_graphics(IndexedPixels const& from) {
        graphics = true;
        width = from.width;
        height = from.height;
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, from.pixels + y * from.stride,
                        static_cast<std::size_t>(width));
        std::memcpy(palette.data(), from.palette, sizeof palette);
    }
    void copy_text(TextScreen const& screen) {
        graphics = false;
        text = screen;
    }
};

// What the run and the window's thread share. `lock` guards everything but the atomics.
struct Mailbox {
    std::mutex lock;
    FrameCopy frame;  // the next picture, while `frame_pending`
    bool frame_pending = false;
    bool sdl_up = false;  // SDL's event queue takes wake-ups
    bool quit = false;
    std::deque<InputEvent> input;  // what the window reported, oldest first
    bool last_is_motion = false;   // the newest of `input` is a mouse move, which the next may replace
    std::atomic<bool> has_input{false};
    std::atomic<bool> wants_frame{false};  // the thread is idle and a display frame has passed
};

// The window's thread: opens the window, then draws and listens until told to quit.
class WindowThread {
public:
    WindowThread(Mailbox& mail, BitmapFont font, volatile std::sig_atomic_t* attention, int wake_run)
        : m_mail(mail), m_font(font), m_attention(attention), m_wake_run(wake_run) {}

    // The thread's body: `opened` receives "" once the window is there, or why it is not.
    void run(std::promise<std::string> opened);
    // From the run's thread, while the window is open: wakes the thread's wait for events.
    void wake() const {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        m_sdl.push_event(&e);
    }
    // The run's waits (a SLEEP, a note, the error report's pause) watch the host's wake pipe,
    // not this presenter's: a close must wake both.
    void wake_host_on_break(int write_fd) { m_wake_host.store(write_fd, std::memory_order_release); }

private:
    std::string open();
    void close();
    void loop();
    // Draws the pending picture if there is one; false when there is none.
    bool draw_pending();
    void take_event(SDL_Event const& e);
    void take_text(char const* utf8);
    void take_mouse(int window_x, int window_y, bool motion);
    void report(InputEvent const& e, bool motion);
    void request_break() {
        if (m_attention) *m_attention = attention_break;
        wake_waits(m_wake_host.load(std::memory_order_acquire));
        wake_run();
    }
    void wake_run() const {
        char b = 1;
        (void)!::write(m_wake_run, &b, 1);
    }

    Mailbox& m_mail;
    BitmapFont m_font;
    volatile std::sig_atomic_t* m_attention;
    int m_wake_run;
    std::atomic<int> m_wake_host{-1};
    SdlVideo m_sdl;
    bool m_video_started = false;
    std::unique_ptr<SdlWindow> m_window;
    FrameCopy m_drawing;
    ScreenImage m_image;
    bool m_shows_graphics = false;
    bool m_exposed = false;   // the desktop asks for the picture again
    bool m_text_is_key = false;  // the text of the last key press is taken already
    uint8_t m_buttons = 0;       // the mouse buttons held: 1 left, 2 right
};

void WindowThread::run(std::promise<std::string> opened) {
    // The stop signals belong to the run's thread: there they break its blocking calls
    // (EINTR). SDL's own threads, started from this one, inherit the mask.
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
#ifdef KQ_LEAK_CHECKED
    // SDL, the X libraries and the GL driver keep a few hundred bytes of state they never
    // free; a leak-checked build must not count them as the run-time's. This thread holds
    // nothing of its own that outlives it.
    __lsan_disable();
#endif
    std::string why = open();
    bool const ok = why.empty();
    if (ok) {
        std::lock_guard lock(m_mail.lock);
        m_mail.sdl_up = true;
    }
    opened.set_value(std::move(why));
    if (ok) loop();
    close();
}

std::string WindowThread::open() {
    if (!m_sdl.load()) return "cannot load the SDL2 library (libSDL2-2.0.so.0) for the window";
    m_sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The window must not stop the desktop's screen saver or grab keys it does not own.
    m_sdl.set_hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (m_sdl.init(SDL_INIT_VIDEO) != 0) return std::string("cannot open a window: ") + m_sdl.get_error();
    m_video_started = true;
    SDL_Window* window = m_sdl.create_window("dkqrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400,
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? m_sdl.create_renderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = m_sdl.create_renderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        std::string why = std::string("cannot open a window: ") + m_sdl.get_error();
        if (window) m_sdl.destroy_window(window);
        return why;
    }
    m_window = std::make_unique<SdlWindow>(m_sdl, window, renderer);
    m_sdl.start_text_input();
    return {};
}

void WindowThread::close() {
    {
        std::lock_guard lock(m_mail.lock);
        m_mail.sdl_up = false;
    }
    m_window.reset();
    if (m_video_started) m_sdl.quit(SDL_INIT_VIDEO);
    m_video_started = false;
}

void WindowThread::loop() {
    Clock::time_point next_frame{};  // the earliest start of the next picture
    for (;;) {
        auto now = Clock::now();
        if (now >= next_frame) m_mail.wants_frame.store(true, std::memory_order_release);
        // Events (and the run's wake-up for a new picture) end the wait; a picture handed
        // over before its display frame is due is drawn when it is.
        int timeout_ms = now >= next_frame
                             ? 100
                             : 1 + static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        next_frame - now).count());
        SDL_Event e;
        if (m_sdl.wait_event(&e, timeout_ms)) {
            take_event(e);
            while (m_sdl.poll_event(&e)) take_event(e);
        }
        {
            std::lock_guard lock(m_mail.lock);
            if (m_mail.quit) return;
        }
        auto started = Clock::now();
        if (started >= next_frame && draw_pending()) {
            next_frame = started + frame_interval;
            m_exposed = false;
        } else if (m_exposed) {
            m_window->present();
            m_exposed = false;
        }
    }
}

bool WindowThread::draw_pending() {
    {
        std::lock_guard lock(m_mail.lock);
        if (!m_mail.frame_pending) return false;
        std::swap(m_drawing, m_mail.frame);
        m_mail.frame_pending = false;
        m_mail.wants_frame.store(false, std::memory_order_relaxed);
    }
    m_shows_graphics = m_drawing.graphics;
    if (m_drawing.graphics)
        render_indexed({m_drawing.pixels.data(), m_drawing.width, m_drawing.height, m_drawing.width,
                        m_drawing.palette.data()},
                       m_image);
    else
        render_text(m_drawing.text, m_font, true, m_image);
    if (m_image.width > 0 && m_image.height > 0) m_window->show(m_image, display_height_of(m_image.height));
    return true;
}

void WindowThread::take_event(SDL_Event const& e) {
    switch (e.type) {
    case SDL_QUIT: request_break(); return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_break();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_exposed = true;
        return;
    case SDL_TEXTINPUT:
        // A letter typed with Ctrl or Alt has come as its key press already.
        if (!m_text_is_key) take_text(e.text.text);
        m_text_is_key = false;
        return;
    case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        Uint16 mod = e.key.keysym.mod;
        m_text_is_key = (mod & (KMOD_CTRL | KMOD_LALT)) != 0;
        // Ctrl-C is the Ctrl-Break of this machine, as in the terminal.
        if ((mod & KMOD_CTRL) && (sym == SDLK_c || sym == SDLK_PAUSE || sym == SDLK_CANCEL)) {
            request_break();
            return;
        }
        if (KeyEvent key = key_for_sdl(sym, mod); key.key != NamedKey::none || key.ch != 0)
            report(InputEvent::of(key), false);
        return;
    }
    case SDL_MOUSEMOTION: take_mouse(e.motion.x, e.motion.y, true); return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        uint8_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
        if (bit == 0) return;
        m_buttons = static_cast<uint8_t>(e.type == SDL_MOUSEBUTTONDOWN ? m_buttons | bit : m_buttons & ~bit);
        take_mouse(e.button.x, e.button.y, false);
        return;
    }
    default: return;
    }
}

void WindowThread::take_text(char const* utf8) {
    char const* end = utf8 + std::strlen(utf8);
    while (utf8 < end) {
        char32_t u;
        int used = cp437::decode_utf8(utf8, end, &u);
        if (used == 0) break;
        utf8 += used;
        int b = cp437::from_unicode(u);
        if (b > 0) report(InputEvent::of(key_of_char(static_cast<uint8_t>(b))), false);
    }
}

// The mouse driver counts pixels of the graphics screen, whatever the window's scale and the
// stretch of a 200- or 350-line screen; on the text screen 8 per cell across and down.
void WindowThread::take_mouse(int window_x, int window_y, bool motion) {
    int x = 0, y = 0;
    if (!m_window || !m_window->image_point(window_x, window_y, x, y)) return;
    if (!m_shows_graphics) {
        x = x / m_font.width * mouse_units_per_cell;
        y = y / m_font.height * mouse_units_per_cell;
    }
    report(InputEvent::of(MouseEvent{x, y, m_buttons}), motion);
}

void WindowThread::report(InputEvent const& e, bool motion) {
    {
        std::lock_guard lock(m_mail.lock);
        // Moves pile up while nobody looks at the mouse; only where it went counts.
        if (motion && m_mail.last_is_motion && !m_mail.input.empty())
            m_mail.input.back() = e;
        else
            m_mail.input.push_back(e);
        m_mail.last_is_motion = motion;
        m_mail.has_input.store(true, std::memory_order_release);
    }
    wake_run();
}

class WindowPresenter : public Presenter {
public:
    WindowPresenter(std::string const& keys, BitmapFont font, volatile std::sig_atomic_t* attention)
        : m_font(font), m_attention(attention) {
        m_queue.add(parse_keys(keys));
    }
    ~WindowPresenter() override { close(); }

    // Starts the window's thread and waits until the window is open (not shown until the
    // first picture is drawn) or cannot be.
    bool open(std::string& why);

    void changed(TextScreen const& screen) override { offer(&screen, false); }
    void at_rest(TextScreen const& screen) override { offer(&screen, false); }
    void poll_input(TextScreen const& screen, InputQueue& events) override {
        offer(&screen, false);
        m_queue.feed(events);
        take_input(events);
    }
    bool wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) override;
    bool show_graphics(GraphicsSource const* source, std::string&) override {
        m_graphics = source;
        m_stale = true;
        // The new screen shows at once, as the monitor switched.
        if (m_graphics) offer(nullptr, true);
        return true;
    }
    void finish(TextScreen const& screen) override;
    void restore() noexcept override { close(); }
    void set_stop(StopSource stop) override {
        Presenter::set_stop(stop);
        if (m_window) m_window->wake_host_on_break(stop.wake_write_fd);
    }

private:
    // Hands the screen to the window's thread when it changed and the thread is ready for
    // it (`at_once`: even before then, to be drawn when its display frame comes).
    void offer(TextScreen const* screen, bool at_once);
    void take_input(InputQueue& events);
    [[nodiscard]] bool stop_pending() const { return (m_attention && *m_attention != 0) || m_stop.pending(); }
    void close() noexcept;

    KeyQueue m_queue;  // the --keys text
    BitmapFont m_font;
    volatile std::sig_atomic_t* m_attention;
    Mailbox m_mail;
    std::unique_ptr<WindowThread> m_window;
    std::thread m_thread;
    int m_wake_read = -1, m_wake_write = -1;  // the thread's events wake the run's waits
    GraphicsSource const* m_graphics = nullptr;
    uint64_t m_offered_changes = 0;
    bool m_stale = true;  // the screen must be offered whatever the change count says
};

bool WindowPresenter::open(std::string& why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        why = "cannot open a window: no pipe for its events";
        return false;
    }
    m_wake_read = fds[0];
    m_wake_write = fds[1];
    m_window = std::make_unique<WindowThread>(m_mail, m_font, m_attention, m_wake_write);
    m_window->wake_host_on_break(m_stop.wake_write_fd);
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    m_thread = std::thread(&WindowThread::run, m_window.get(), std::move(opened));
    why = result.get();
    if (why.empty()) return true;
    close();
    return false;
}

void WindowPresenter::offer(TextScreen const* screen, bool at_once) {
    if (!m_thread.joinable()) return;
    if (m_graphics == nullptr && screen == nullptr) return;
    uint64_t changes = m_graphics ? m_graphics->changes() : screen->generation();
    if (!m_stale && changes == m_offered_changes) return;
    if (!at_once && !m_stale && !m_mail.wants_frame.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(m_mail.lock);
        if (m_graphics)
            m_mail.frame.copy_graphics(m_graphics->view());
        else
            m_mail.frame.copy_text(*screen);
        m_mail.frame_pending = true;
        m_mail.wants_frame.store(false, std::memory_order_relaxed);
    }
    m_offered_changes = changes;
    m_stale = false;
    m_window->wake();
}

void WindowPresenter::take_input(InputQueue& events) {
    if (!m_mail.has_input.load(std::memory_order_acquire)) return;
    std::lock_guard lock(m_mail.lock);
    for (InputEvent const& e : m_mail.input) events.push(e);
    m_mail.input.clear();
    m_mail.last_is_motion = false;
    m_mail.has_input.store(false, std::memory_order_relaxed);
}

bool WindowPresenter::wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) {
    m_queue.feed(events);
    take_input(events);
    if (!events.empty()) return true;
    if (!m_thread.joinable()) return false;
    offer(&screen, true);  // the program waits: the screen as it is now
    (void)wait_fd_or_stop(m_stop, m_wake_read, POLLIN, timeout_ms);
    char drain[64];
    while (::read(m_wake_read, drain, sizeof drain) > 0) {
    }
    take_input(events);
    return true;
}

// The window closes with the run, so a last picture would be on the desktop for no longer
// than the close takes: the end does not wait a display frame for one.
void WindowPresenter::finish(TextScreen const&) { close(); }

void WindowPresenter::close() noexcept {
    if (m_thread.joinable()) {
        {
            // Under the lock: the thread cannot be shutting SDL down while the wake-up goes in.
            std::lock_guard lock(m_mail.lock);
            m_mail.quit = true;
            if (m_mail.sdl_up) m_window->wake();
        }
        m_thread.join();
    }
    m_window.reset();
    for (int* fd : {&m_wake_read, &m_wake_write})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

}  // namespace

std::string window_unavailable_reason() {
    char const* x = std::getenv("DISPLAY");
    char const* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland)) return {};
    return "no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

std::unique_ptr<Presenter> open_window_presenter(std::string const& keys, BitmapFont font,
                                                 volatile std::sig_atomic_t* attention, std::string& why) {
    why = window_unavailable_reason();
    if (!why.empty()) return nullptr;
    auto presenter = std::make_unique<WindowPresenter>(keys, font, attention);
    if (!presenter->open(why)) return nullptr;
    return presenter;
}
