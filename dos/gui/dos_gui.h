#pragma once
// The DOS build's own buttons, menus and dialogs, drawn on the text screen and driven by
// the keyboard and the mouse it polls.
#include <cstdint>

struct Runtime;
struct DialogRequest;
class DosFlavour;

namespace dos_gui {

// The text attribute of a colour pair, as rtcolormax folds it; rt.attribute is left alone.
[[nodiscard]] uint8_t pair_attribute(Runtime& rt, int fore, int back);

// Buttons.
void wrtcbutton(Runtime& rt, DosFlavour& dos, int slot, int highlight);
void buttonstuff(Runtime& rt, DosFlavour& dos, int slot, int opcode);
// a 0: the key word of a newly clicked button (0 when none); a 1: re-arms the click edge.
[[nodiscard]] int buttoncheck(Runtime& rt, DosFlavour& dos, int a);
// The mark of an option or check button as BUTTON 13 (on) or 14 (off) draws it.
void draw_mark(Runtime& rt, DosFlavour& dos, int slot, bool on);

// Menus.
void redrawmainmenu(Runtime& rt, DosFlavour& dos);
// The mouse on the menu: 1 with the menu (1-based) and item of a new press on a title or,
// when `current` is an open menu, on one of its items; -1 for another new press; 0 when
// there is no new press. Reads the driver state as it is (the caller polled).
[[nodiscard]] int menumouse(Runtime& rt, DosFlavour& dos, int& menu, int& item, int current);
// The pull-down loop on menu `menu` (0: the first); the chosen item's key word, 0 when
// cancelled.
[[nodiscard]] int domenu(Runtime& rt, DosFlavour& dos, int menu);
// Whether key value `value` opens the menu.
[[nodiscard]] bool is_menu_key(Runtime& rt, int value);

// Graphics: waits for the line editor's next key (getonechar) with the cell at (row, col)
// drawn inverted as the input cursor, and puts the cell back afterwards.
[[nodiscard]] int key_at_inverted_cell(Runtime& rt, DosFlavour& dos, int row, int col);

// Dialogs.
void rundialog(Runtime& rt, DosFlavour& dos, DialogRequest const& request);

}  // namespace dos_gui
