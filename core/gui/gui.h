#pragma once
// Handlers of the GUI statements and functions: CBUTTON and BUTTON, the mouse functions,
// MAINMENU, ADDSUBMENU and MENUITEM, DIALOG and DIALOG$. The tables live in GuiState; the
// flavour draws (DOS) or makes controls (Windows).
#include <cstdint>
#include <string>

struct Runtime;
struct FnResult;
struct GuiState;

// The GUI state of a runtime.
[[nodiscard]] GuiState& gui_of(Runtime& rt);

// Error numbers of this subsystem.
namespace gui_error {
inline constexpr unsigned no_menu_memory = 527, no_button_slot = 1022, dialog_spec_short = 1043,
                          no_dialog_memory = 1044;
}

// CBUTTON (11) and BUTTON (12 remove, 13 mark, 14 clear).
void rtcbutton(Runtime& rt, uint8_t opcode);
void rtbutton(Runtime& rt, uint8_t opcode);
// CLS removes every button.
void remove_all_buttons(Runtime& rt);
// The slot carrying key value `key` among the slots in use, or -1.
[[nodiscard]] int button_slot_of(Runtime& rt, int key);
// The key value a slot delivers as the keyboard reader returns it: the character, or the
// scan code in the high byte for an extended key.
[[nodiscard]] int button_key_word(int kbchar);

// MOUSEON (28), MOUSEX (29), MOUSEY (30), MOUSEB (31).
void rtfmouseon(Runtime& rt, uint16_t code, FnResult& result);
void rtfmousex(Runtime& rt, uint16_t code, FnResult& result);
void rtfmousey(Runtime& rt, uint16_t code, FnResult& result);
void rtfmouseb(Runtime& rt, uint16_t code, FnResult& result);
// The BIOS tick count now (18.2 per second since midnight).
[[nodiscard]] int32_t bios_tick_count(Runtime& rt);

// MAINMENU (16), ADDSUBMENU (17), MENUITEM (18 grey, 19 enable).
void rtmainmenu(Runtime& rt, uint8_t opcode);
void rtaddsubmenu(Runtime& rt, uint8_t opcode);
void rtmenuitem(Runtime& rt, uint8_t opcode);

// DIALOG (42 with specifications, 45 file open, 46 file save) and DIALOG$ (119).
void rtdialog(Runtime& rt, uint8_t opcode);
void rtfdialog(Runtime& rt, uint16_t code, FnResult& result);
