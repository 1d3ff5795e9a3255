#pragma once
// The SDL side of the window presenter: the SDL2 video calls (looked up when the first
// window opens), one window showing one picture at a whole scale, and the translation of
// SDL's key presses and mouse positions into what the program sees. Everything here runs on
// the window's own thread.
#include <SDL2/SDL.h>

#include "core/platform/input_queue.h"
#include "present/screen_image.h"

// The SDL calls the window needs: linking SDL2 would load it and its fifty-odd libraries at
// every start, for the many runs that only ever show text in a terminal.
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
    decltype(&SDL_GetWindowSize) window_size = nullptr;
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
    decltype(&SDL_PushEvent) push_event = nullptr;
    decltype(&SDL_StartTextInput) start_text_input = nullptr;

    // False when the library or one of its calls cannot be found. The library stays loaded
    // once opened: SDL may leave threads behind, and unloading the code they run would crash
    // the process at exit.
    bool load();
};

// How tall the screen is shown: a monitor drew a 200-line screen with every line twice and
// stretched a 350-line screen to the same 4:3 picture as a 480-line one.
[[nodiscard]] int display_height_of(int height);

// The key event of an SDL key press, or a key of NamedKey::none and character 0 when the key
// types text (the text event brings it) or means nothing to the program.
[[nodiscard]] KeyEvent key_for_sdl(SDL_Keycode sym, Uint16 mod);

// One window showing one ScreenImage at a time, scaled by a whole number and centred.
class SdlWindow {
public:
    SdlWindow(SdlVideo const& sdl, SDL_Window* window, SDL_Renderer* renderer)
        : m_sdl(sdl), m_window(window), m_renderer(renderer) {}
    ~SdlWindow();
    SdlWindow(SdlWindow const&) = delete;
    SdlWindow& operator=(SdlWindow const&) = delete;

    // Shows the image `display_height` rows tall. A new size also sizes the window anew.
    void show(ScreenImage const& image, int display_height);
    // Draws the last image again (the window was uncovered or resized).
    void present();
    // The pixel of the last image under a point of the window (a point outside the picture:
    // the nearest pixel on its edge); false before the first image.
    bool image_point(int window_x, int window_y, int& x, int& y) const;

private:
    void fit_to_desktop();
    // Where the picture lies in the window's output, in output pixels.
    [[nodiscard]] SDL_Rect picture(int output_w, int output_h) const;

    SdlVideo const& m_sdl;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0, m_display_height = 0;
    bool m_visible = false;
};
