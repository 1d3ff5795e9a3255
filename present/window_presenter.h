#pragma once
// The window presenter: the screen in a window on the desktop (SDL2, loaded when the first
// window opens, so that a run that never opens one pays nothing for it), pixel-exact at the
// largest whole multiple that fits the desktop, 200-line screens with every row shown twice
// as a monitor showed them. The window is drawn and listened to on a thread of its own, so
// the program never waits for a picture to reach the screen. Keys typed into the window
// become the BIOS key words the terminal presenter makes, the mouse becomes mouse events in
// the mouse driver's coordinates; closing the window is Ctrl-Break.
#include <csignal>
#include <memory>
#include <string>

#include "present/screen_image.h"

class Presenter;

// Why no window can be opened here, or empty when one can be tried: names what is missing.
[[nodiscard]] std::string window_unavailable_reason();

// Opens a window presenter, which shows text mode too (cells drawn with the 8x16 `font`)
// and the graphics screen it is given. `attention` receives attention_break when the window
// is closed or Ctrl-C / Ctrl-Break is typed into it. Null, with the one-line reason in
// `why`, when no window can be opened.
[[nodiscard]] std::unique_ptr<Presenter> open_window_presenter(std::string const& keys, BitmapFont font,
                                                               volatile std::sig_atomic_t* attention,
                                                               std::string& why);
