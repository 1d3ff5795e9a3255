#pragma once
// The presenter dkqrun's options ask for: --headless; a window for everything with --window;
// else the stream mode with --stdio or when standard output is no terminal, or the
// terminal, either with a window for the graphics modes. A window's close button sets
// `attention` to Ctrl-Break; `font` draws text mode in a window. Throws OptionsError when
// --window is asked for and no window can open.
#include <csignal>
#include <memory>

#include "core/graphics/glyphs.h"
#include "present/presenter.h"

struct DkqOptions;

[[nodiscard]] std::unique_ptr<Presenter> make_presenter(DkqOptions const& options, volatile std::sig_atomic_t* attention,
                                                        BitmapFont font);
