#include "dos/presenter_choice.h"

#include <unistd.h>

#include "dos/options.h"

std::unique_ptr<Presenter> make_presenter(DkqOptions const& options) {
    if (options.headless) return make_headless_presenter(options.keys);
    if (!options.stdio && isatty(STDOUT_FILENO) && isatty(STDIN_FILENO)) {
        if (auto terminal = make_terminal_presenter(options.keys)) return terminal;
    }
    return make_stdio_presenter(options.keys, STDIN_FILENO, STDOUT_FILENO);
}
