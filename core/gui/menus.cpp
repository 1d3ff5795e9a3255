// MAINMENU, ADDSUBMENU and MENUITEM: the records of the menu bar. The flavour draws the bar
// and runs the pull-downs.
#include <string>

#include "core/builtins/scratch.h"
#include "core/gui/gui.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"

namespace {

// An operand with this value leaves the default colour or menu key as it is.
constexpr int16_t keep_value = 32001;

// A title or item text as the records keep it: without '&', at most 19 characters.
std::string menu_text(Text const& t) {
    std::string s;
    for (uint32_t i = 0; i < t.len; ++i)
        if (t.chars[i] != '&') s += static_cast<char>(t.chars[i]);
    // Cut after the '&' characters are gone, so they do not use up any of the 19 places.
    if (s.size() > menu_text_limit) s.resize(menu_text_limit);
    return s;
}

}  // namespace

// Resets the bar to its defaults first, then reads six titles, four settings and one last string
// in the order of the code stream. With six empty titles the bar stays off and both offsets stay
// 0.
void rtmainmenu(Runtime& rt, uint8_t opcode) {
    GuiState& g = gui_of(rt);
    g.dosmenubackcolor = 7;
    g.dosmenuforecolor = 4;
    g.dosmenugraycolor = 1;
    g.dosmenuonoff = 0;
    rt.menuoffsety = 0;
    rt.menuoffsetybits = 0;
    g.dosmenuchar = 1068;
    g.dosmenucount = 0;
    ScratchText text(rt);
    for (auto& m : g.dosmenu) {
        m.dosmitemcount = 0;
        m.dosmstartx = 0;
        m.dosmmaxitemsizex = 0;
        m.dosmxoffset = 0;
        for (auto& item : m.menuitems) {
            item.dosmgrayflag = 0;
            item.dosmshortcut = 0;
        }
        eval_string(rt, opcode, *text);
        // Counts titles that are not empty; an empty one still takes up its record.
        if (text->len > 0) ++g.dosmenucount;
        m.dosmmaintext = menu_text(*text);
        m.dosmmaintextsize = static_cast<int16_t>(m.dosmmaintext.size());
    }
    // This is the operand order: background, foreground, grey, menu key.
    int16_t* targets[] = {&g.dosmenubackcolor, &g.dosmenuforecolor, &g.dosmenugraycolor, &g.dosmenuchar};
    for (int16_t* t : targets) {
        int16_t v = eval_int(rt, opcode);
        if (v != keep_value) *t = v;
    }
    // Evaluated all the same, so that the code stream moves past the operand.
    eval_string(rt, opcode, *text);  // not used
    if (g.dosmenucount > 0) {
        g.dosmenuonoff = 1;
        rt.menuoffsety = 1;
        rt.menuoffsetybits = rt.charysize;
        rt.backend->redrawmainmenu(rt);
    }
}

// All three operands are read before any check, so a call that is ignored still leaves the code
// stream at the next statement.
void rtaddsubmenu(Runtime& rt, uint8_t opcode) {
    GuiState& g = gui_of(rt);
    int number = eval_int(rt, opcode);
    ScratchText text(rt);
    eval_string(rt, opcode, *text);
    int16_t key = eval_int(rt, opcode);
    if (number < 1 || number > menu_count) return;
    // Menu numbers count from 1, the records from 0.
    dosmainmenu& m = g.dosmenu[number - 1];
    // An eleventh item has no record to go in: it is left out.
    if (m.dosmitemcount >= menu_items) return;
    dosmenuitem& item = m.menuitems[m.dosmitemcount];
    // Clears what an earlier menu left in this record, such as its grey flag or separator type.
    item = dosmenuitem{};
    // An empty text makes a separator, whose return value stays 0.
    if (text->len == 0) {
        item.dosmtype = 1;
        item.dosmtext = "---";
    } else {
        auto width = static_cast<int16_t>(std::min<uint32_t>(text->len, menu_text_limit));
        if (width > m.dosmmaxitemsizex) m.dosmmaxitemsizex = width;
        item.dosmtext = menu_text(*text);
        item.dosmreturn1 = key;
    }
    ++m.dosmitemcount;
}

// Finds items by the key value they return, so all items sharing that value change together, in
// whichever menu they are.
void rtmenuitem(Runtime& rt, uint8_t opcode) {
    GuiState& g = gui_of(rt);
    int16_t key = eval_int(rt, opcode);
    if (g.dosmenuonoff == 0) return;
    for (auto& m : g.dosmenu)
        for (auto& item : m.menuitems)
            if (item.dosmreturn1 == key) item.dosmgrayflag = opcode == op::MENUITEM18 ? 1 : 0;
}
