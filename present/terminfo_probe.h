#pragma once
// The terminfo questions the terminal presenter asks. They live apart because the
// terminfo header defines macros (columns, lines, tab) that collide with ordinary names.
#include <string>

struct TerminalAbilities {
    bool usable = false;  // described well enough for curses
    bool mouse = false;   // reports mouse events
};
// What the terminal on standard output can do, by its terminfo entry.
[[nodiscard]] TerminalAbilities probe_terminal();

// The sequences that put the terminal back (attributes off, cursor shown, keypad mode and
// the alternate screen left), for a signal handler that can only write. Needs curses to be
// running.
[[nodiscard]] std::string terminal_reset_sequence();
