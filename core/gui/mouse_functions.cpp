// MOUSEON, MOUSEX, MOUSEY and MOUSEB. The DOS build reads the driver (text mode: its
// virtual 640 x 200 screen, 8 units per cell); the Windows build the last recorded client
// position.
#include <algorithm>
#include <ctime>

#include "core/builtins/function_rules.h"
#include "core/gui/gui.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

bool text_mode(Runtime const& rt) { return rt.gfx.screenmode == 0; }

}  // namespace

int32_t bios_tick_count(Runtime& rt) {
    std::tm local{};
    long microseconds = 0;
    rt.host->local_time(local, microseconds);
    return bios_ticks(local, microseconds);
}

void rtfmouseon(Runtime& rt, uint16_t, FnResult& result) {
    GuiState& g = gui_of(rt);
    result.number = 0;
    if (!rt.backend->mouse_reset(rt)) return;
    g.mousestate = 1;
    g.mousebuttons = 2;
    result.number = -1;
    if (rt.flavour == FlavourKind::dos) rt.text->setcursor(rt, 1);  // the normal cursor shape again
}

void rtfmousex(Runtime& rt, uint16_t, FnResult& result) {
    result.number = -1;
    if (gui_of(rt).mousestate == 0) return;
    MouseReading m = rt.backend->mouse_poll(rt);
    int cell = std::max<int>(rt.charxsize, 1);
    if (rt.flavour == FlavourKind::windows)
        result.number = (text_mode(rt) ? m.x / cell + 1 : m.x) + rt.leftcol - 1;
    else
        result.number = text_mode(rt) ? m.x / 8 + 1 : m.x;
}

void rtfmousey(Runtime& rt, uint16_t, FnResult& result) {
    result.number = -1;
    if (gui_of(rt).mousestate == 0) return;
    MouseReading m = rt.backend->mouse_poll(rt);
    int cell = std::max<int>(rt.charysize, 1);
    if (rt.flavour == FlavourKind::windows)
        result.number = (text_mode(rt) ? m.y / cell + 1 : m.y) + rt.toprow - 1;
    else
        result.number = text_mode(rt) ? m.y / 8 - rt.menuoffsety + 1 : m.y - rt.menuoffsetybits;
}

void rtfmouseb(Runtime& rt, uint16_t, FnResult& result) {
    result.number = 0;
    if (gui_of(rt).mousestate == 0) return;
    result.number = rt.backend->mouse_poll(rt).buttons;
}
