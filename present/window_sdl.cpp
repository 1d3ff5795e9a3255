/*
 * Reaches SDL2 through function pointers filled in at run time, draws a picture at a whole scale
 * and maps input back to it. SdlVideo::load must succeed before an SdlWindow is used, since its
 * methods call through that table. SdlWindow::show records the picture's size, sizes the window
 * and uploads the pixels; present then draws the texture where picture() places it, and
 * image_point inverts the same placement, so drawing and mouse agree. key_for_sdl stands apart and
 * keeps no state.
 */
#include "present/window_sdl.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

// Room left for the title bar and the frame the desktop adds around the window.
constexpr int decoration_allowance = 40;

// F is deduced from the pointer being filled, so the cast takes its type from the SdlVideo member.
// Nothing checks that `name` matches that type; the two must be kept in step by hand.
template <typename F>
bool find(void* lib, F& f, char const* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

}  // namespace

bool SdlVideo::load() {
    // RTLD_NOW resolves the library's symbols here, so an unusable library fails at this call and
    // not in the middle of drawing.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    // The chain stops at the first missing name and leaves the later pointers null, so the table
    // is usable only after true.
    return find(lib, init, "SDL_InitSubSystem") && find(lib, quit, "SDL_QuitSubSystem") &&
           find(lib, get_error, "SDL_GetError") && find(lib, set_hint, "SDL_SetHint") &&
           find(lib, create_window, "SDL_CreateWindow") && find(lib, destroy_window, "SDL_DestroyWindow") &&
           find(lib, set_window_size, "SDL_SetWindowSize") && find(lib, show_window, "SDL_ShowWindow") &&
           find(lib, set_window_position, "SDL_SetWindowPosition") &&
           find(lib, window_display, "SDL_GetWindowDisplayIndex") && find(lib, window_size, "SDL_GetWindowSize") &&
           find(lib, usable_bounds, "SDL_GetDisplayUsableBounds") &&
           find(lib, create_renderer, "SDL_CreateRenderer") && find(lib, destroy_renderer, "SDL_DestroyRenderer") &&
           find(lib, output_size, "SDL_GetRendererOutputSize") && find(lib, create_texture, "SDL_CreateTexture") &&
           find(lib, destroy_texture, "SDL_DestroyTexture") && find(lib, update_texture, "SDL_UpdateTexture") &&
           find(lib, set_draw_color, "SDL_SetRenderDrawColor") && find(lib, render_clear, "SDL_RenderClear") &&
           find(lib, render_copy, "SDL_RenderCopy") && find(lib, render_present, "SDL_RenderPresent") &&
           find(lib, poll_event, "SDL_PollEvent") && find(lib, wait_event, "SDL_WaitEventTimeout") &&
           find(lib, push_event, "SDL_PushEvent") && find(lib, start_text_input, "SDL_StartTextInput");
}

int display_height_of(int height) {
    if (height == 200) return 400;
    if (height == 350) return 480;
    return height;
}

// The order of the tests matters: named keys first, then function keys, then Ctrl or Alt with a
// character. What falls through is left to the text event.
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
    // The offset from F1 carries over, so f1 to f10 must be consecutive in NamedKey.
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return {static_cast<NamedKey>(int(NamedKey::f1) + (sym - SDLK_F1)), 0, mods};
    if (sym == SDLK_F11 || sym == SDLK_F12) return {sym == SDLK_F11 ? NamedKey::f11 : NamedKey::f12, 0, mods};
    if (sym < 128 && (mods & (key_mod::ctrl | key_mod::alt))) {
        auto ch = static_cast<uint8_t>(sym);
        // Alt is tested before Ctrl, so Ctrl-Alt-A counts as Alt-A; Shift and Ctrl are dropped.
        if (mods & key_mod::alt) return {NamedKey::none, ch, key_mod::alt};
        // Ctrl with a letter becomes its control character: for C, 'c' - 'a' + 1 = 3.
        if (ch >= 'a' && ch <= 'z') return {NamedKey::none, static_cast<uint8_t>(ch - 'a' + 1), 0};
    }
    return {};
}

// The window owns the handles it was given. The texture goes first because it belongs to the
// renderer, which in turn draws into the window.
SdlWindow::~SdlWindow() {
    if (m_texture) m_sdl.destroy_texture(m_texture);
    m_sdl.destroy_renderer(m_renderer);
    m_sdl.destroy_window(m_window);
}

void SdlWindow::show(ScreenImage const& image, int display_height) {
    // A display height that changes alone also counts, because the window's size depends on it.
    if (image.width != m_width || image.height != m_height || display_height != m_display_height) {
        if (m_texture) m_sdl.destroy_texture(m_texture);
        m_texture = m_sdl.create_texture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                         image.height);
        m_width = image.width;
        m_height = image.height;
        m_display_height = display_height;
        fit_to_desktop();
    }
    // The window is first shown only after it has been sized and placed.
    if (!m_visible) {
        m_sdl.show_window(m_window);
        m_visible = true;
    }
    if (m_texture == nullptr) return;
    // The row pitch is width * 4: four bytes a pixel, with no padding between rows.
    m_sdl.update_texture(m_texture, nullptr, image.pixels.data(), image.width * 4);
    present();
}

void SdlWindow::present() {
    if (m_texture == nullptr) return;
    int ow = 0, oh = 0;
    m_sdl.output_size(m_renderer, &ow, &oh);
    // The output size is asked for at every draw, so a resized window gets a new scale and
    // centring.
    SDL_Rect to = picture(ow, oh);
    m_sdl.set_draw_color(m_renderer, 0, 0, 0, 255);
    m_sdl.render_clear(m_renderer);
    m_sdl.render_copy(m_renderer, m_texture, nullptr, &to);
    m_sdl.render_present(m_renderer);
}

SDL_Rect SdlWindow::picture(int output_w, int output_h) const {
    // A 640x400 picture in a 1300x850 output gets scale min(2, 2) = 2 and lies at 10, 25 with size
    // 1280x800. Scale never drops below 1, so in a smaller output the offsets turn negative and
    // the edges are cut. The sizes must not be zero, which the callers ensure by checking for a
    // texture first.
    int scale = std::max(1, std::min(output_w / m_width, output_h / m_display_height));
    return {(output_w - m_width * scale) / 2, (output_h - m_display_height * scale) / 2, m_width * scale,
            m_display_height * scale};
}

bool SdlWindow::image_point(int window_x, int window_y, int& x, int& y) const {
    if (m_texture == nullptr) return false;
    int ow = 0, oh = 0, ww = 0, wh = 0;
    m_sdl.output_size(m_renderer, &ow, &oh);
    m_sdl.window_size(m_window, &ww, &wh);
    if (ww <= 0 || wh <= 0 || ow <= 0 || oh <= 0) return false;
    // Mouse positions come in window points, which a high-density desktop makes larger than
    // the output's pixels.
    long long const px = static_cast<long long>(window_x) * ow / ww, py = static_cast<long long>(window_y) * oh / wh;
    SDL_Rect to = picture(ow, oh);
    // Dividing by the shown size undoes scale and row doubling at once: with 200 rows shown 800
    // high from 25, output row 425 gives (425 - 25) * 200 / 800 = 100.
    x = static_cast<int>(std::clamp<long long>((px - to.x) * m_width / to.w, 0, m_width - 1));
    y = static_cast<int>(std::clamp<long long>((py - to.y) * m_height / to.h, 0, m_height - 1));
    return true;
}

void SdlWindow::fit_to_desktop() {
    // Starting from the picture's own size makes the scale come out as 1 when no display is known.
    SDL_Rect bounds{0, 0, m_width, m_display_height};
    int display = m_sdl.window_display(m_window);
    if (display >= 0) m_sdl.usable_bounds(display, &bounds);
    // With 1920x1040 usable, a 640x400 picture gets min(3, 1000 / 400 = 2) = 2, a 1280x800 window.
    int scale = std::max(1, std::min(bounds.w / m_width, (bounds.h - decoration_allowance) / m_display_height));
    m_sdl.set_window_size(m_window, m_width * scale, m_display_height * scale);
    m_sdl.set_window_position(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)));
}
