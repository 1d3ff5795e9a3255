#pragma once
// The two terminfo questions the terminal presenter asks. They live apart because the
// terminfo header defines macros (columns, lines, tab) that collide with ordinary names.
#include <string>

// True when the terminal on standard output is described well enough for curses.
[[nodiscard]] bool terminal_is_known();

// The sequences that put the terminal back (attributes off, cursor shown, keypad mode and
// the alternate screen left), for a signal handler that can only write. Needs curses to be
// running.
[[nodiscard]] std::string terminal_reset_sequence();
