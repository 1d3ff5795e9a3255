#include "present/terminfo_probe.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

bool terminal_is_known() {
    int err = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
    char* cup = tigetstr(const_cast<char*>("cup"));
    bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    set_curterm(saved);
    return usable;
}

std::string terminal_reset_sequence() {
    std::string out;
    for (char const* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        char* s = tigetstr(const_cast<char*>(name));
        if (s != nullptr && s != reinterpret_cast<char*>(-1)) out += s;
    }
    return out;
}
