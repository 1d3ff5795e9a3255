// Buttons of the DOS build in text mode: drawing, removing, marks, and the click check
// that turns a press of the left button on a button into its key.
#include <algorithm>
#include <string>

#include "core/console/console.h"
#include "core/gui/gui.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/text_cells.h"

namespace dos_gui {

namespace {

constexpr uint8_t box_tl = 218, box_h = 196, box_tr = 191, box_v = 179, box_bl = 192, box_br = 217;
constexpr uint8_t arrow_up = 24, arrow_down = 25;
constexpr uint8_t mark_option_on = 4, mark_option_off = 'o', mark_check_on = 'X', mark_check_off = 219;

void frame(TextScreen& s, buttonlayout const& b, uint8_t attr) {
    int left = b.leftx, top = b.topy, w = b.sizex, h = b.sizey;
    int right = left + w - 1, bottom = top + h - 1;
    bool arrows = b.buttontype == 7;
    if (h == 1) {
        s.put(top, left, '[', attr);
        s.put(top, right, ']', attr);
        return;
    }
    s.put(top, left, box_tl, attr);
    text_cells::fill(s, top, left + 1, w - 2, box_h, attr);
    s.put(top, right, arrows ? arrow_up : box_tr, attr);
    if (h == 2) {
        s.put(bottom, left, box_v, attr);
        s.put(bottom, right, box_v, attr);
        return;
    }
    for (int row = top + 1; row < bottom && row < TextScreen::rows; ++row) {
        s.put(row, left, box_v, attr);
        s.put(row, right, box_v, attr);
    }
    s.put(bottom, left, box_bl, attr);
    text_cells::fill(s, bottom, left + 1, w - 2, box_h, attr);
    s.put(bottom, right, arrows ? arrow_down : box_br, attr);
}

int text_row(buttonlayout const& b) { return b.topy + b.sizey / 2; }

}  // namespace

uint8_t pair_attribute(Runtime& rt, int fore, int back) {
    int16_t saved = rt.attribute;
    rtcolormax(rt, fore, back);
    auto a = static_cast<uint8_t>(rt.attribute);
    rt.attribute = saved;
    return a;
}

void wrtcbutton(Runtime& rt, DosFlavour& dos, int slot, int highlight) {
    buttonlayout const& b = gui_of(rt).mybuttons[slot];
    if (b.buttontype == 3) return;
    TextScreen& s = dos.text().screen;
    dos.dcursoroff(rt);
    int fore = highlight == slot ? gui_of(rt).dialoghighcolor : b.forecolor;
    uint8_t attr = pair_attribute(rt, fore, b.backcolor);
    std::string text = b.text();
    int len = static_cast<int>(text.size());
    bool framed = b.sizex >= len + 2 && b.buttontype != 2 && b.buttontype != 4;
    // Only the part on the screen is drawn: sizes come from the program and may be anything.
    int rows = std::min<int>(b.sizey, TextScreen::rows - std::min<int>(b.topy, TextScreen::rows));
    int cols = std::min<int>(b.sizex, TextScreen::columns - std::min<int>(b.leftx, TextScreen::columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            bool border = r == 0 || c == 0 || r == b.sizey - 1 || c == b.sizex - 1;
            if (b.buttontype != 8 || border) s.put(b.topy + r, b.leftx + c, ' ', attr);
        }
    if (framed) frame(s, b, attr);
    if (b.buttontype != 5 && b.buttontype != 7 && b.buttontype != 8) {
        int row = text_row(b);
        if (b.buttontype == 2 || b.buttontype == 4) {
            s.put(row, b.leftx, b.buttontype == 2 ? mark_option_off : mark_check_off, attr);
            text_cells::put_text(s, row, b.leftx + 1, text, attr);
        } else {
            text_cells::put_text(s, row, b.leftx + (b.sizex - len) / 2, text, attr);
        }
    }
    dos.text_changed();
    dos.dcursoron(rt);
}

void draw_mark(Runtime& rt, DosFlavour& dos, int slot, bool on) {
    buttonlayout const& b = gui_of(rt).mybuttons[slot];
    if (b.buttontype != 2 && b.buttontype != 4) return;
    uint8_t mark = b.buttontype == 2 ? (on ? mark_option_on : mark_option_off) : (on ? mark_check_on : mark_check_off);
    dos.dcursoroff(rt);
    dos.text().screen.put(text_row(b), b.leftx, mark, pair_attribute(rt, b.forecolor, b.backcolor));
    dos.text_changed();
    dos.dcursoron(rt);
}

void buttonstuff(Runtime& rt, DosFlavour& dos, int slot, int opcode) {
    buttonlayout const& b = gui_of(rt).mybuttons[slot];
    if (opcode == 13 || opcode == 14) {
        draw_mark(rt, dos, slot, opcode == 13);
        return;
    }
    if (b.buttontype == 3) return;
    dos.dcursoroff(rt);
    auto attr = static_cast<uint8_t>(rt.attribute);
    int rows = std::min<int>(b.sizey, TextScreen::rows - std::min<int>(b.topy, TextScreen::rows));
    for (int r = 0; r < rows; ++r) text_cells::fill(dos.text().screen, b.topy + r, b.leftx, b.sizex, ' ', attr);
    dos.text_changed();
    dos.dcursoron(rt);
}

int buttoncheck(Runtime& rt, DosFlavour& dos, int a) {
    GuiState& g = gui_of(rt);
    if (a == 1) {
        g.olda = 0;
        return 0;
    }
    g.doubleclick = 0;
    if (g.mousestate == 0 || g.buttoncount <= 0) return 0;
    MouseReading m = dos.mouse_state();
    if ((m.buttons & 1) == 0) {
        g.offflag = 1;
        g.olda = 0;
        return 0;
    }
    if (g.olda) return 0;
    g.olda = 1;
    int32_t t = bios_tick_count(rt);
    if (g.offflag && t - g.lastontime < 10) g.doubleclick = 1;
    g.lastontime = t;
    g.offflag = 0;
    int x = m.x, y = m.y;
    if (rt.gfx.screenmode == 0) {
        x /= std::max<int>(rt.charxsize, 1);
        y /= std::max<int>(rt.charysize, 1);
    }
    int counted = 0;
    for (int i = 0; i < button_slots && counted < g.buttoncount; ++i) {
        buttonlayout const& b = g.mybuttons[i];
        if (b.buttontype == 0 || b.buttontype == 8) continue;
        ++counted;
        if (x >= b.leftx && x < b.leftx + b.sizex && y >= b.topy && y < b.topy + b.sizey) return button_key_word(b.kbchar);
    }
    return 0;
}

}  // namespace dos_gui
