#include "present/window_presenter.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/interp/interp_state.h"
#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's events are read at most this often while the program runs (about one display
// frame); waiting for a key reads them as they come.
constexpr auto frame_interval = std::chrono::milliseconds(16);

// While the program draws, a redraw waits at least this many times as long as the last one
// took, so that showing the screen never takes more than a small part of the interpreter's
// time, however slow the display (a virtual X server without a GPU takes 10-20 ms a frame).
constexpr int redraw_spacing = 15;

// Room left for the title bar and the frame the desktop adds around the window.
constexpr int decoration_allowance = 40;

// The SDL video calls the window needs, looked up when the first window opens: linking SDL2
// would load it and its fifty-odd libraries at every start, for the many runs that only
// ever show text in a terminal.
struct SdlVideo {
    decltype(&SDL_InitSubSystem) init = nullptr;
    decltype(&SDL_QuitSubSystem) quit = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_CreateWindow) create_window = nullptr;
    decltype(&SDL_DestroyWindow) destroy_window = nullptr;
    decltype(&SDL_SetWindowSize) set_window_size = nullptr;
    decltype(&SDL_ShowWindow) show_window = nullptr;
    decltype(&SDL_SetWindowPosition) set_window_position = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) window_display = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) usable_bounds = nullptr;
    decltype(&SDL_CreateRenderer) create_renderer = nullptr;
    decltype(&SDL_DestroyRenderer) destroy_renderer = nullptr;
    decltype(&SDL_GetRendererOutputSize) output_size = nullptr;
    decltype(&SDL_CreateTexture) create_texture = nullptr;
    decltype(&SDL_DestroyTexture) destroy_texture = nullptr;
    decltype(&SDL_UpdateTexture) update_texture = nullptr;
    decltype(&SDL_SetRenderDrawColor) set_draw_color = nullptr;
    decltype(&SDL_RenderClear) render_clear = nullptr;
    decltype(&SDL_RenderCopy) render_copy = nullptr;
    decltype(&SDL_RenderPresent) render_present = nullptr;
    decltype(&SDL_PollEvent) poll_event = nullptr;
    decltype(&SDL_WaitEventTimeout) wait_event = nullptr;
    decltype(&SDL_StartTextInput) start_text_input = nullptr;

    // The library stays loaded once opened: SDL may leave threads behind, and unloading the
    // code they run would crash the process at exit.
    bool load() {
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) return false;
        return find(lib, init, "SDL_InitSubSystem") && find(lib, quit, "SDL_QuitSubSystem") &&
               find(lib, get_error, "SDL_GetError") && find(lib, set_hint, "SDL_SetHint") &&
               find(lib, create_window, "SDL_CreateWindow") && find(lib, destroy_window, "SDL_DestroyWindow") &&
               find(lib, set_window_size, "SDL_SetWindowSize") && find(lib, show_window, "SDL_ShowWindow") &&
               find(lib, set_window_position, "SDL_SetWindowPosition") &&
               find(lib, window_display, "SDL_GetWindowDisplayIndex") &&
               find(lib, usable_bounds, "SDL_GetDisplayUsableBounds") &&
               find(lib, create_renderer, "SDL_CreateRenderer") &&
               find(lib, destroy_renderer, "SDL_DestroyRenderer") &&
               find(lib, output_size, "SDL_GetRendererOutputSize") &&
               find(lib, create_texture, "SDL_CreateTexture") && find(lib, destroy_texture, "SDL_DestroyTexture") &&
               find(lib, update_texture, "SDL_UpdateTexture") &&
               find(lib, set_draw_color, "SDL_SetRenderDrawColor") && find(lib, render_clear, "SDL_RenderClear") &&
               find(lib, render_copy, "SDL_RenderCopy") && find(lib, render_present, "SDL_RenderPresent") &&
               find(lib, poll_event, "SDL_PollEvent") && find(lib, wait_event, "SDL_WaitEventTimeout") &&
               find(lib, start_text_input, "SDL_StartTextInput");
    }

private:
    template <typename F>
    static bool find(void* lib, F& f, char const* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        return f != nullptr;
    }
};

// How tall the screen is shown: a monitor drew a 200-line screen with every line twice and
// stretched a 350-line screen to the same 4:3 picture as a 480-line one.
int display_height_of(int height) {
    if (height == 200) return 400;
    if (height == 350) return 480;
    return height;
}

// The BIOS key word of an SDL key press that is no plain typed character, 0 for none.
// The key event of a key press, or a key of NamedKey::none and character 0 when the key
// types text (the text event brings it) or means nothing to the program.
KeyEvent key_for_sdl(SDL_Keycode sym, Uint16 mod) {
    uint8_t mods = 0;
    if (mod & KMOD_SHIFT) mods |= key_mod::shift;
    if (mod & KMOD_CTRL) mods |= key_mod::ctrl;
    if (mod & KMOD_LALT) mods |= key_mod::alt;
    struct Named {
        SDL_Keycode sym;
        NamedKey key;
    };
    static constexpr Named named[] = {
        {SDLK_UP, NamedKey::up},         {SDLK_DOWN, NamedKey::down},       {SDLK_LEFT, NamedKey::left},
        {SDLK_RIGHT, NamedKey::right},   {SDLK_HOME, NamedKey::home},       {SDLK_END, NamedKey::end},
        {SDLK_PAGEUP, NamedKey::pgup},   {SDLK_PAGEDOWN, NamedKey::pgdn},   {SDLK_INSERT, NamedKey::ins},
        {SDLK_DELETE, NamedKey::del},    {SDLK_RETURN, NamedKey::enter},    {SDLK_KP_ENTER, NamedKey::enter},
        {SDLK_ESCAPE, NamedKey::esc},    {SDLK_BACKSPACE, NamedKey::backspace}, {SDLK_TAB, NamedKey::tab},
    };
    for (auto const& k : named)
        if (k.sym == sym) {
            // Enter, Esc and Backspace are the same key with any modifier; Tab keeps Shift.
            bool const plain = k.key == NamedKey::enter || k.key == NamedKey::esc || k.key == NamedKey::backspace;
            uint8_t const kept = plain ? 0 : k.key == NamedKey::tab ? uint8_t(mods & key_mod::shift) : mods;
            return {k.key, 0, kept};
        }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return {static_cast<NamedKey>(int(NamedKey::f1) + (sym - SDLK_F1)), 0, mods};
    if (sym == SDLK_F11 || sym == SDLK_F12) return {sym == SDLK_F11 ? NamedKey::f11 : NamedKey::f12, 0, mods};
    if (sym < 128 && (mods & (key_mod::ctrl | key_mod::alt))) {
        auto ch = static_cast<uint8_t>(sym);
        if (mods & key_mod::alt) return {NamedKey::none, ch, key_mod::alt};
        if (ch >= 'a' && ch <= 'z') return {NamedKey::none, static_cast<uint8_t>(ch - 'a' + 1), 0};
    }
    return {};
}

// One window showing one ScreenImage at a time, scaled by a whole number.
class SdlWindow {
public:
    SdlWindow(SdlVideo const& sdl, SDL_Window* window, SDL_Renderer* renderer)
        : m_sdl(sdl), m_window(window), m_renderer(renderer) {}
    ~SdlWindow() {
        if (m_texture) m_sdl.destroy_texture(m_texture);
        m_sdl.destroy_renderer(m_renderer);
        m_sdl.destroy_window(m_window);
    }
    SdlWindow(SdlWindow const&) = delete;
    SdlWindow& operator=(SdlWindow const&) = delete;

    // Shows the image `display_height` rows tall. A new size also sizes the window anew.
    void show(ScreenImage const& image, int display_height) {
        if (image.width != m_width || image.height != m_height || display_height != m_display_height) {
            if (m_texture) m_sdl.destroy_texture(m_texture);
            m_texture = m_sdl.create_texture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             image.width, image.height);
            m_width = image.width;
            m_height = image.height;
            m_display_height = display_height;
            fit_to_desktop();
        }
        if (!m_visible) {
            m_sdl.show_window(m_window);
            m_visible = true;
        }
        if (m_texture == nullptr) return;
        m_sdl.update_texture(m_texture, nullptr, image.pixels.data(), image.width * 4);
        present();
    }

    // Draws the last image again (the window was uncovered or resized).
    void present() {
        if (m_texture == nullptr) return;
        int ow = 0, oh = 0;
        m_sdl.output_size(m_renderer, &ow, &oh);
        int scale = std::max(1, std::min(ow / m_width, oh / m_display_height));
        SDL_Rect to{(ow - m_width * scale) / 2, (oh - m_display_height * scale) / 2, m_width * scale,
                    m_display_height * scale};
        m_sdl.set_draw_color(m_renderer, 0, 0, 0, 255);
        m_sdl.render_clear(m_renderer);
        m_sdl.render_copy(m_renderer, m_texture, nullptr, &to);
        m_sdl.render_present(m_renderer);
    }

private:
    void fit_to_desktop() {
        SDL_Rect bounds{0, 0, m_width, m_display_height};
        int display = m_sdl.window_display(m_window);
        if (display >= 0) m_sdl.usable_bounds(display, &bounds);
        int scale = std::max(1, std::min(bounds.w / m_width, (bounds.h - decoration_allowance) / m_display_height));
        m_sdl.set_window_size(m_window, m_width * scale, m_display_height * scale);
        m_sdl.set_window_position(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)));
    }

    SdlVideo const& m_sdl;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0, m_display_height = 0;
    bool m_visible = false;
};

class WindowPresenter : public Presenter {
public:
    WindowPresenter(std::string const& keys, BitmapFont font, volatile std::sig_atomic_t* attention)
        : m_font(font), m_attention(attention) {
        m_queue.add(parse_keys(keys));
    }
    ~WindowPresenter() override { restore(); }

    // Loads SDL, opens the window (not shown until the first frame is drawn).
    bool open(std::string& why);

    void changed(TextScreen const& screen) override {
        if (due()) frame(screen);
    }
    void at_rest(TextScreen const& screen) override {
        if (due()) frame(screen);
    }
    void poll_input(TextScreen const& screen, InputQueue& events) override {
        if (due()) frame(screen);
        m_queue.feed(events);
    }
    bool wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) override;
    bool show_graphics(GraphicsSource const* source, std::string&) override {
        m_graphics = source;
        m_stale = true;
        // The new screen shows at once, as the monitor switched: part of opening it, not of
        // the drawing that follows.
        if (m_graphics) draw(nullptr);
        return true;
    }
    void finish(TextScreen const&) override { restore(); }
    void restore() noexcept override;

private:
    [[nodiscard]] bool due() const { return m_window && Clock::now() - m_last_frame >= frame_interval; }
    // Reads the events that have come and redraws when the screen changed.
    void frame(TextScreen const& screen);
    // Draws the screen into the window (the graphics screen when there is one, else `screen`);
    // the next redraw while running is due after a pause proportional to how long this one
    // took.
    void draw(TextScreen const* screen);
    void take_event(SDL_Event const& e);
    void take_text(char const* utf8);
    void request_break() {
        if (m_attention) *m_attention = attention_break;
    }

    KeyQueue m_queue;
    BitmapFont m_font;
    volatile std::sig_atomic_t* m_attention;
    SdlVideo m_sdl;
    bool m_video_started = false;
    std::unique_ptr<SdlWindow> m_window;
    GraphicsSource const* m_graphics = nullptr;
    uint64_t m_shown_changes = 0;
    bool m_text_is_key = false;  // the text of the last key press is taken already
    bool m_stale = true;  // the window must be drawn whatever the change count says
    Clock::time_point m_last_frame{};
    Clock::time_point m_next_draw{};
    ScreenImage m_image;
};

bool WindowPresenter::open(std::string& why) {
    if (!m_sdl.load()) {
        why = "cannot load the SDL2 library (libSDL2-2.0.so.0) for the window";
        return false;
    }
    m_sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The window must not stop the desktop's screen saver or grab keys it does not own.
    m_sdl.set_hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (m_sdl.init(SDL_INIT_VIDEO) != 0) {
        why = std::string("cannot open a window: ") + m_sdl.get_error();
        return false;
    }
    m_video_started = true;
    SDL_Window* window = m_sdl.create_window("dkqrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400,
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? m_sdl.create_renderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = m_sdl.create_renderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        why = std::string("cannot open a window: ") + m_sdl.get_error();
        if (window) m_sdl.destroy_window(window);
        restore();
        return false;
    }
    m_window = std::make_unique<SdlWindow>(m_sdl, window, renderer);
    m_sdl.start_text_input();
    return true;
}

bool WindowPresenter::wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) {
    m_queue.feed(events);
    if (!events.empty()) return true;
    if (!m_window) return false;
    m_next_draw = {};  // the program waits: the screen as it is now, whatever the last draw took
    frame(screen);
    SDL_Event e;
    if (m_sdl.wait_event(&e, timeout_ms)) {
        take_event(e);
        while (m_sdl.poll_event(&e)) take_event(e);
        if (m_stale) draw(&screen);
    }
    m_queue.feed(events);
    return true;
}

void WindowPresenter::frame(TextScreen const& screen) {
    m_last_frame = Clock::now();
    SDL_Event e;
    while (m_sdl.poll_event(&e)) take_event(e);
    uint64_t changes = m_graphics ? m_graphics->changes() : screen.generation();
    if (m_stale || (changes != m_shown_changes && m_last_frame >= m_next_draw)) draw(&screen);
}

void WindowPresenter::draw(TextScreen const* screen) {
    if (!m_window) return;
    auto started = Clock::now();
    m_stale = false;
    if (m_graphics) {
        m_shown_changes = m_graphics->changes();
        render_indexed(m_graphics->view(), m_image);
    } else {
        if (screen == nullptr) return;
        m_shown_changes = screen->generation();
        render_text(*screen, m_font, true, m_image);
    }
    if (m_image.width == 0 || m_image.height == 0) return;
    m_window->show(m_image, display_height_of(m_image.height));
    auto now = Clock::now();
    m_next_draw = now + (now - started) * redraw_spacing;
}



void WindowPresenter::take_event(SDL_Event const& e) {
    switch (e.type) {
    case SDL_QUIT: request_break(); return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_break();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_window->present();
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
        if (KeyEvent key = key_for_sdl(sym, mod); key.key != NamedKey::none || key.ch != 0) m_queue.add(key);
        return;
    }
    default: return;
    }
}

void WindowPresenter::take_text(char const* utf8) {
    char const* end = utf8 + std::strlen(utf8);
    while (utf8 < end) {
        char32_t u;
        int used = cp437::decode_utf8(utf8, end, &u);
        if (used == 0) break;
        utf8 += used;
        int b = cp437::from_unicode(u);
        if (b > 0) m_queue.add(key_of_char(static_cast<uint8_t>(b)));
    }
}

void WindowPresenter::restore() noexcept {
    m_window.reset();
    if (m_video_started) {
        m_sdl.quit(SDL_INIT_VIDEO);
        m_video_started = false;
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
