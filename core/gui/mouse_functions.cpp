// MOUSEON, MOUSEX, MOUSEY and MOUSEB. The flavour reads its mouse and gives the position in
// the program's terms.
#include <ctime>

#include "core/builtins/function_rules.h"
#include "core/gui/gui.h"
#include "core/runtime.h"
#include "core/store/values.h"

// Converts the host's local time, so the count follows the host clock instead of a running
// counter.
int32_t bios_tick_count(Runtime& rt) {
    std::tm local{};
    long microseconds = 0;
    rt.host->local_time(local, microseconds);
    return bios_ticks(local, microseconds);
}

// Gives -1 on success and 0 when the reset fails; a failure leaves mousestate as it was.
void rtfmouseon(Runtime& rt, uint16_t, FnResult& result) {
    GuiState& g = gui_of(rt);
    result.number = 0;
    if (!rt.backend->mouse_reset(rt)) return;
    g.mousestate = 1;
    g.mousebuttons = 2;
    result.number = -1;
}

// Gives -1 until a MOUSEON has succeeded; the backend is not polled before that.
void rtfmousex(Runtime& rt, uint16_t, FnResult& result) {
    result.number = -1;
    if (gui_of(rt).mousestate == 0) return;
    result.number = rt.backend->mouse_poll(rt).x;
}

void rtfmousey(Runtime& rt, uint16_t, FnResult& result) {
    result.number = -1;
    if (gui_of(rt).mousestate == 0) return;
    result.number = rt.backend->mouse_poll(rt).y;
}

// Without an active mouse the answer is 0, no buttons held, where the position functions give -1.
void rtfmouseb(Runtime& rt, uint16_t, FnResult& result) {
    result.number = 0;
    if (gui_of(rt).mousestate == 0) return;
    result.number = rt.backend->mouse_poll(rt).buttons;
}
