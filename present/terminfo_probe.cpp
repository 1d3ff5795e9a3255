#include "present/terminfo_probe.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

bool has_string(char const* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

}  // namespace

TerminalAbilities probe_terminal() {
    int err = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return {};
    TerminalAbilities a;
    // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
    a.usable = has_string("cup");
    // kmous: the sequence a mouse report starts with; XM: how to switch reporting on.
    a.mouse = has_string("kmous") || has_string("XM");
    del_curterm(cur_term);
    set_curterm(saved);
    return a;
}

std::string terminal_reset_sequence() {
    std::string out;
    for (char const* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        if (has_string(name)) out += tigetstr(const_cast<char*>(name));
    }
    return out;
}
