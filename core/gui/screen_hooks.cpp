#include "core/gui/screen_hooks.h"

#include "core/runtime.h"

void gui_after_screen(Runtime& rt) {
    rt.backend->redrawmainmenu(rt);
    // FIXME: the mouse driver is to be set up again for the new screen here (and its pointer
    // shown again while the mouse is on), once it knows the graphics screens.
}
