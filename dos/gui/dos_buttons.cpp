// Buttons of the DOS build, on the text screen (cells) and on the graphics screens (pixels,
// drawn through the graphics library, their texts in character cells): drawing, removing,
// marks, and the click check that turns a press of the left button on a button into its key.
#include <algorithm>
#include <string>

#include "core/console/console.h"
#include "core/gui/gui.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/graphics/bgi.h"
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

bool has_marks(buttonlayout const& b) { return b.buttontype == 2 || b.buttontype == 4; }

bool has_frame(buttonlayout const& b) {
    return b.sizex >= static_cast<int>(b.text().size()) + 2 && !has_marks(b);
}

// Where a button's text goes: the first cell of the text's row (the mark's cell for option
// and check buttons) and the button's width in cells.
struct TextPlace {
    int row = 0, col = 0, cells = 0;
};

// Text mode counts in cells already. In graphics the pixel rectangle is taken to cells (a
// size below one cell still counts one), and a middle row whose top lies above the button
// moves down one, so that the text stays on the face.
TextPlace text_place(Runtime& rt, buttonlayout const& b) {
    if (rt.gfx.screenmode == 0) return {b.topy + b.sizey / 2, b.leftx, b.sizex};
    int const cw = std::max<int>(rt.charxsize, 1), ch = std::max<int>(rt.charysize, 1);
    int const rows = std::max(b.sizey / ch, 1);
    int row = b.topy / ch + rows / 2;
    if (row * ch < b.topy) ++row;
    return {row, b.leftx / cw, std::max(b.sizex / cw, 1)};
}

// A character cell of the text, on whichever screen the mode has.
struct CellWriter {
    Runtime& rt;
    DosFlavour& dos;
    uint8_t attr;
    uint8_t fg, bg;  // graphics: the colours as the mode holds them

    void put(int row, int col, uint8_t c) const {
        if (rt.gfx.screenmode == 0)
            dos.text().screen.put(row, col, c, attr);
        else
            text_cells::put_pixels(rt.gfx, rt.charxsize, rt.charysize, row, col, c, fg, bg);
    }
    void text(int row, int col, std::string const& s) const {
        if (rt.gfx.screenmode == 0)
            text_cells::put_text(dos.text().screen, row, col, s, attr);
        else
            text_cells::put_pixels_text(rt.gfx, rt.charxsize, rt.charysize, row, col, s, fg, bg);
    }
};

CellWriter cell_writer(Runtime& rt, DosFlavour& dos, int fore, int back) {
    uint8_t const attr = pair_attribute(rt, fore, back);
    Bgi& g = dos.graphics().lib(rt);
    return {rt, dos, attr, g.fold(attr & 15), g.fold(back)};
}

// The text of every type that has one: a mark and the text after it, or the text centred.
void draw_text(Runtime& rt, buttonlayout const& b, CellWriter const& w) {
    if (b.buttontype == 5 || b.buttontype == 7 || b.buttontype == 8) return;
    TextPlace const at = text_place(rt, b);
    std::string const text = b.text();
    if (has_marks(b)) {
        w.put(at.row, at.col, b.buttontype == 2 ? mark_option_off : mark_check_off);
        w.text(at.row, at.col + 1, text);
    } else {
        w.text(at.row, at.col + (at.cells - static_cast<int>(text.size())) / 2, text);
    }
}

// The pixel rectangle of a button, both corners included. Positions are kept unsigned;
// the graphics library takes them as its signed coordinates, as they were passed to it.
Rect pixel_rect(buttonlayout const& b) {
    int32_t const left = static_cast<int16_t>(b.leftx), top = static_cast<int16_t>(b.topy);
    return {left, top, left + b.sizex - 1, top + b.sizey - 1};
}

// One cell box of a type 7 frame with an arrow in it, pointing up or down.
void arrow_box(Bgi& g, Rect box, bool up) {
    g.bar3d(box.left, box.top, box.right, box.bottom, 0, false);
    int32_t const cx = (box.left + box.right) / 2;
    int32_t const head = std::max<int32_t>((box.right - box.left) / 2 - 1, 1);
    int32_t const tip = up ? box.top + 2 : box.bottom - 2, tail = up ? box.bottom - 2 : box.top + 2;
    int32_t const step = up ? head : -head;
    g.line({cx, tip}, {cx, tail});
    g.line({cx, tip}, {cx - head, tip + step});
    g.line({cx, tip}, {cx + head, tip + step});
}

// The graphics face: a bar in the face colour (an outline for type 8), the arrow boxes of
// type 7, and the inner outline of a framed button tall enough for it. The drawing colour
// and fill settings are the program's again afterwards, so that its next LINE, CIRCLE or
// PAINT draws as if no button had been drawn.
void draw_face(Runtime& rt, DosFlavour& dos, buttonlayout const& b, int fore) {
    if (b.sizex == 0 || b.sizey == 0) return;
    Bgi& g = dos.graphics().lib(rt);
    int const saved_colour = g.getcolor();
    FillStyle const saved_fill = g.getfillsettings();
    g.setcolor(fore);
    g.setfillstyle_solid(b.backcolor);
    Rect const r = pixel_rect(b);
    if (b.buttontype == 8)
        g.rectangle(r.left, r.top, r.right, r.bottom);
    else
        g.bar(r.left, r.top, r.right, r.bottom);
    if (b.buttontype == 7) {
        int32_t const cw = rt.charxsize, ch = rt.charysize;
        arrow_box(g, {r.right - cw + 1, r.top, r.right, r.top + ch - 1}, true);
        arrow_box(g, {r.right - cw + 1, r.bottom - ch + 1, r.right, r.bottom}, false);
    }
    if (has_frame(b) && b.sizey - 2 > rt.charysize) {
        g.moveto(r.left + 1, r.top + 1);
        g.lineto(r.left + 1, r.bottom - 1);
        g.lineto(r.right - 1, r.bottom - 1);
        g.lineto(r.right - 1, r.top + 1);
        g.lineto(r.left + 1, r.top + 1);
    }
    g.setcolor(saved_colour);
    g.setfillsettings(saved_fill);
}

void draw_cells(DosFlavour& dos, buttonlayout const& b, uint8_t attr) {
    TextScreen& s = dos.text().screen;
    // Only the part on the screen is drawn: sizes come from the program and may be anything.
    int rows = std::min<int>(b.sizey, TextScreen::rows - std::min<int>(b.topy, TextScreen::rows));
    int cols = std::min<int>(b.sizex, TextScreen::columns - std::min<int>(b.leftx, TextScreen::columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            bool border = r == 0 || c == 0 || r == b.sizey - 1 || c == b.sizex - 1;
            if (b.buttontype != 8 || border) s.put(b.topy + r, b.leftx + c, ' ', attr);
        }
    if (has_frame(b)) frame(s, b, attr);
}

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
    dos.dcursoroff(rt);
    int fore = highlight == slot ? gui_of(rt).dialoghighcolor : b.forecolor;
    CellWriter const w = cell_writer(rt, dos, fore, b.backcolor);
    if (rt.gfx.screenmode == 0)
        draw_cells(dos, b, w.attr);
    else
        draw_face(rt, dos, b, fore);
    draw_text(rt, b, w);
    dos.text_changed();
    dos.dcursoron(rt);
}

void draw_mark(Runtime& rt, DosFlavour& dos, int slot, bool on) {
    buttonlayout const& b = gui_of(rt).mybuttons[slot];
    if (!has_marks(b)) return;
    uint8_t mark = b.buttontype == 2 ? (on ? mark_option_on : mark_option_off) : (on ? mark_check_on : mark_check_off);
    dos.dcursoroff(rt);
    TextPlace const at = text_place(rt, b);
    cell_writer(rt, dos, b.forecolor, b.backcolor).put(at.row, at.col, mark);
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
    if (rt.gfx.screenmode != 0) {
        // The area goes back to the background colour; the fill settings stay the program's.
        if (b.sizex != 0 && b.sizey != 0) {
            Bgi& g = dos.graphics().lib(rt);
            FillStyle const saved = g.getfillsettings();
            g.setfillstyle_solid(static_cast<int32_t>(rt.backrgb));
            Rect const r = pixel_rect(b);
            g.bar(r.left, r.top, r.right, r.bottom);
            g.setfillsettings(saved);
        }
    } else {
        auto attr = static_cast<uint8_t>(rt.attribute);
        int rows = std::min<int>(b.sizey, TextScreen::rows - std::min<int>(b.topy, TextScreen::rows));
        for (int r = 0; r < rows; ++r) text_cells::fill(dos.text().screen, b.topy + r, b.leftx, b.sizex, ' ', attr);
    }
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
