/*
 * Redraws the menu bar after screen changes and, while the mouse is on, repeats MOUSEON's reset.
 */
#include "core/gui/screen_hooks.h"

#include "core/gui/gui.h"
#include "core/runtime.h"
#include "core/store/values.h"

void gui_after_screen(Runtime& rt) { rt.backend->redrawmainmenu(rt); }

void gui_after_mode_change(Runtime& rt) {
    gui_after_screen(rt);
    if (gui_of(rt).mousestate != 1) return;
    FnResult ignored;
    rtfmouseon(rt, 28, ignored);
}
