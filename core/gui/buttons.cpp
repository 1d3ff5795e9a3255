// CBUTTON and BUTTON: the button table. Drawing (DOS) or the control (Windows) is the
// flavour's; the slot bookkeeping and the operands are shared.
#include "core/builtins/scratch.h"
#include "core/console/coordinates.h"
#include "core/gui/gui.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"

GuiState& gui_of(Runtime& rt) { return rt.gui; }

int button_slot_of(Runtime& rt, int key) {
    GuiState& g = gui_of(rt);
    for (int i = 0; i < button_slots; ++i)
        if (g.mybuttons[i].buttontype != 0 && g.mybuttons[i].kbchar == key) return i;
    return -1;
}

int button_key_word(int kbchar) { return kbchar < 1000 ? kbchar : (kbchar - 1000) * 256; }

void rtcbutton(Runtime& rt, uint8_t opcode) {
    GuiState& g = gui_of(rt);
    ScratchText text(rt);
    eval_string(rt, opcode, *text);
    int16_t v[10];
    for (auto& n : v) n = eval_int(rt, opcode);
    // Type 0 marks a free slot: such a button could never be found or removed again, and
    // counting it would leave buttoncount above the slots in use, so it is not made.
    if (v[2] == 0) return;
    int slot = -1;
    for (int i = 0; i < button_slots && slot < 0; ++i)
        if (g.mybuttons[i].buttontype == 0) slot = i;
    if (slot < 0) {
        displayrterror(rt, gui_error::no_button_slot);
        return;
    }
    buttonlayout& b = g.mybuttons[slot];
    b = buttonlayout{};
    // Texts longer than the slot's 39 characters are cut.
    b.set_text(std::string(reinterpret_cast<char const*>(text->chars), text->len));
    b.kbchar = v[0];
    b.buttontype = static_cast<uint16_t>(v[2]);
    bool graphics = rt.gfx.screenmode > 0;
    int offset = menu_offset(rt).in_units_of(graphics);
    b.leftx = static_cast<uint16_t>(v[4] - rt.leftcol);
    b.topy = static_cast<uint16_t>(v[5] + offset - rt.toprow);
    if (rt.gfx.screenmode >= 1 && rt.gfx.screenmode <= 999) {
        ++b.leftx;
        ++b.topy;
    }
    b.sizex = static_cast<uint16_t>(v[6]);
    b.sizey = static_cast<uint16_t>(v[7]);
    b.forecolor = v[8];
    b.backcolor = v[9];
    if (b.forecolor == b.backcolor) {
        // Equal colours ask for the inverse of the current ones.
        b.backcolor = static_cast<int16_t>(rt.forergb);
        b.forecolor = static_cast<int16_t>(rt.backrgb);
    }
    rt.backend->wrtcbutton(rt, slot, 999);
    ++g.buttoncount;
}

void rtbutton(Runtime& rt, uint8_t opcode) {
    int key = eval_int(rt, opcode);
    int slot = button_slot_of(rt, key);
    if (slot < 0) return;
    GuiState& g = gui_of(rt);
    rt.backend->buttonstuff(rt, slot, opcode);
    if (opcode == op::BUTTON12) {
        g.mybuttons[slot].buttontype = 0;
        --g.buttoncount;
    } else if (g.mybuttons[slot].buttontype == 2 || g.mybuttons[slot].buttontype == 4) {
        g.mybuttons[slot].buttonstatus = opcode == op::BUTTON13 ? 1 : 0;
    }
}

void remove_all_buttons(Runtime& rt) {
    GuiState& g = gui_of(rt);
    if (g.buttoncount <= 0) return;
    for (int i = 0; i < button_slots; ++i) {
        if (g.mybuttons[i].buttontype == 0) continue;
        rt.backend->buttonstuff(rt, i, 12);
        g.mybuttons[i].buttontype = 0;
        --g.buttoncount;
    }
    g.buttoncount = 0;
}
