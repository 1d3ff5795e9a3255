/*
 * Turns the options into one presenter: headless wins over a window, and without either a text
 * presenter is wrapped in the switching one.
 */
#include "dos/presenter_choice.h"

#include <unistd.h>

#include "dos/options.h"
#include "present/switching_presenter.h"
#include "present/window_presenter.h"

namespace {

std::unique_ptr<Presenter> make_text_presenter(DkqOptions const& options) {
    // Both ends must be terminals, so input piped from a file selects the stream presenter even
    // when output is a screen.
    if (!options.stdio && isatty(STDOUT_FILENO) && isatty(STDIN_FILENO)) {
        // A null result falls through to the stream presenter.
        if (auto terminal = make_terminal_presenter(options.keys)) return terminal;
    }
    return make_stdio_presenter(options.keys, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace

std::unique_ptr<Presenter> make_presenter(DkqOptions const& options, volatile std::sig_atomic_t* attention,
                                          BitmapFont font) {
    if (options.headless) return make_headless_presenter(options.keys);
    if (options.window) {
        std::string why;
        auto window = open_window_presenter(options.keys, font, attention, why);
        if (!window) throw OptionsError{"--window: " + why + "; run with --headless to run without one"};
        return window;
    }
    return make_switching_presenter(make_text_presenter(options), font, attention);
}
