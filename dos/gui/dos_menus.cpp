// The DOS menu bar on the top row and its pull-down menus, in text mode and in the graphics
// modes: drawing, the screen saved under an open menu, the mouse on the bar and the items,
// and the pull-down loop.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/console/console.h"
#include "core/gui/gui.h"
#include "core/interp/errors.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/gui_cells.h"
#include "dos/gui/text_cells.h"
#include "dos/text/bios_keys.h"

namespace dos_gui {

namespace {

constexpr uint16_t key_esc = 0x011B, key_enter = 0x1C0D, key_down = 0x5000, key_up = 0x4800, key_right = 0x4D00,
                   key_left = 0x4B00;

bool selectable(dosmenuitem const& item) { return item.dosmgrayflag == 0 && item.dosmtype == 0; }

// The menu colours for the time a menu is drawn (domenucolor): in graphics the drawing
// colour and a solid fill in the back colour. The program's colour and fill come back at
// the end, so that its next drawing looks as if no menu had been drawn.
class MenuColours {
public:
    MenuColours(Runtime& rt, DosFlavour& dos) : m_rt(rt), m_dos(dos) {
        if (!graphics_screen(rt)) return;
        Bgi& b = dos.graphics().lib(rt);
        m_colour = b.getcolor();
        m_fill = b.getfillsettings();
        b.setcolor(gui_of(rt).dosmenubackcolor);
        b.setfillstyle_solid(gui_of(rt).dosmenubackcolor);
    }
    ~MenuColours() {
        if (!graphics_screen(m_rt)) return;
        Bgi& b = m_dos.graphics().lib(m_rt);
        b.setcolor(m_colour);
        b.setfillsettings(m_fill);
    }
    MenuColours(MenuColours const&) = delete;
    MenuColours& operator=(MenuColours const&) = delete;

private:
    Runtime& m_rt;
    DosFlavour& m_dos;
    int m_colour = 0;
    FillStyle m_fill = FillStyle::solid(0);
};

// An open pull-down: the menu, where it is drawn and the screen it covers. Text mode:
// 0-based columns of the left edge and of the last text column; graphics: the pixel
// rectangle of the saved area.
struct OpenMenu {
    int menu = 0;
    int left = 0, right = 0;
    int top = 0, bottom = 0;
    text_cells::Saved saved;
    std::vector<uint8_t> image;
    bool shown = false;  // false: the screen under it could not be saved, nothing was drawn
};

// Graphics: the pixel column where the items' text starts.
int text_left(Runtime& rt, OpenMenu const& open) { return open.left + rt.charxsize; }

void draw_item(Runtime& rt, DosFlavour& dos, OpenMenu const& open, int i, bool inverse) {
    GuiState& g = gui_of(rt);
    dosmenuitem const& item = g.dosmenu[open.menu].menuitems[i];
    int fore = item.dosmgrayflag ? g.dosmenugraycolor : g.dosmenuforecolor;
    if (graphics_screen(rt)) {
        Bgi& b = dos.graphics().lib(rt);
        int cx = rt.charxsize, cy = rt.charysize;
        int x = text_left(rt, open), y = (i + 1) * cy;
        if (inverse || item.dosmgrayflag == 0) {
            // The bar covers the item's cell row across the widest item's text.
            int width = g.dosmenu[open.menu].dosmmaxitemsizex * cx;
            b.setfillstyle_solid(inverse ? g.dosmenuforecolor : g.dosmenubackcolor);
            b.bar(x, y, x + width - 1, y + cy - 1);
            b.setfillstyle_solid(g.dosmenubackcolor);
        }
        int saved = b.getcolor();
        b.setcolor(inverse ? g.dosmenubackcolor : fore);
        b.outtextxy(x, y, item.dosmtext);
        b.setcolor(saved);
        return;
    }
    uint8_t attr = inverse ? pair_attribute(rt, g.dosmenubackcolor, g.dosmenuforecolor)
                           : pair_attribute(rt, fore, g.dosmenubackcolor);
    text_cells::put_text(dos.text().screen, i + 1, open.left + 1, item.dosmtext, attr);
}

// Graphics: the pull-down in pixels, shifted left to fit the screen, over the saved area.
bool open_graphics(Runtime& rt, DosFlavour& dos, OpenMenu& open) {
    GuiState& g = gui_of(rt);
    dosmainmenu& menu = g.dosmenu[open.menu];
    Bgi& b = dos.graphics().lib(rt);
    int cx = rt.charxsize, cy = rt.charysize;
    int left = menu.dosmstartx * cx;
    int right = left + menu.dosmmaxitemsizex * cx + 2 * cx;
    menu.dosmxoffset = 0;
    if (right > rt.gfx.imybitx) menu.dosmxoffset = static_cast<int16_t>(right - rt.gfx.imybitx + 1);
    open.left = left - menu.dosmxoffset;
    open.right = right - menu.dosmxoffset;
    open.top = cy;
    open.bottom = (menu.dosmitemcount + 2) * cy;
    std::size_t size = b.imagesize(open.left, open.top, open.right, open.bottom);
    if (size == SIZE_MAX) return false;
    try {
        open.image.assign(size, 0);
    } catch (std::bad_alloc const&) {
        return false;
    }
    b.getimage(open.left, open.top, open.right, open.bottom, open.image);
    b.setcolor(g.dosmenuforecolor);
    b.bar(open.left, open.top, open.right, open.bottom);
    b.line({open.left + 1, open.top}, {open.left + 1, open.bottom - 1});
    b.line({open.left + 1, open.bottom - 1}, {open.right - 1, open.bottom - 1});
    b.line({open.right - 1, open.bottom - 1}, {open.right - 1, open.top});
    return true;
}

void open_text(Runtime& rt, DosFlavour& dos, OpenMenu& open) {
    GuiState& g = gui_of(rt);
    dosmainmenu& menu = g.dosmenu[open.menu];
    int left = menu.dosmstartx;
    int right = left + menu.dosmmaxitemsizex;
    menu.dosmxoffset = 0;
    // imaxcol is 1-based: the menu's right edge (right + 1, 0-based) must stay on the window.
    if (right + 2 > rt.imaxcol) {
        menu.dosmxoffset = static_cast<int16_t>(right - rt.imaxcol + 3);
        right = rt.imaxcol - 3;
    }
    left = menu.dosmstartx - menu.dosmxoffset;
    open.left = left;
    open.right = right;
    int bottom = menu.dosmitemcount + 2;
    TextScreen& s = dos.text().screen;
    open.saved = text_cells::gettext(s, {1, left, bottom, right + 1});
    uint8_t attr = pair_attribute(rt, g.dosmenuforecolor, g.dosmenubackcolor);
    for (int row = 1; row < bottom; ++row) {
        bool last = row == bottom - 1;
        s.put(row, left, last ? 192 : 179, attr);
        text_cells::fill(s, row, left + 1, right - left, last ? 196 : ' ', attr);
        s.put(row, right + 1, last ? 217 : 179, attr);
    }
}

// drawonemenu(m, 0); no memory for the screen under it is run-time error 527.
OpenMenu open_menu(Runtime& rt, DosFlavour& dos, int m) {
    OpenMenu open;
    open.menu = m;
    dos.dcursoroff(rt);
    if (graphics_screen(rt)) {
        if (!open_graphics(rt, dos, open)) {
            dos.dcursoron(rt);
            displayrterror(rt, gui_error::no_menu_memory);
            return open;
        }
    } else {
        open_text(rt, dos, open);
    }
    for (int i = 0; i < gui_of(rt).dosmenu[m].dosmitemcount; ++i) draw_item(rt, dos, open, i, false);
    open.shown = true;
    dos.text_changed();
    dos.dcursoron(rt);
    return open;
}

void close_menu(Runtime& rt, DosFlavour& dos, OpenMenu const& open) {
    if (!open.shown) return;
    dos.dcursoroff(rt);
    if (graphics_screen(rt)) {
        if (!open.image.empty()) (void)dos.graphics().lib(rt).putimage(open.left, open.top, open.image, WriteMode::copy);
    } else {
        text_cells::puttext(dos.text().screen, open.saved);
    }
    dos.text_changed();
    dos.dcursoron(rt);
}

void highlight(Runtime& rt, DosFlavour& dos, OpenMenu const& open, int i, bool normal) {
    dosmainmenu const& menu = gui_of(rt).dosmenu[open.menu];
    // A menu without items has no item 0 to show: the record may still hold an item of an
    // earlier MAINMENU, which would be drawn past the menu's edge.
    if (i >= menu.dosmitemcount || menu.menuitems[i].dosmgrayflag) return;
    dos.dcursoroff(rt);
    draw_item(rt, dos, open, i, !normal);
    dos.text_changed();
    dos.dcursoron(rt);
}

// The next (step 1) or previous (step -1) selectable item from n, or n when there is none.
int step_item(dosmainmenu const& menu, int n, int step) {
    for (int i = n + step; i >= 0 && i < menu.dosmitemcount; i += step)
        if (selectable(menu.menuitems[i])) return i;
    return n;
}

}  // namespace

bool is_menu_key(Runtime& rt, int value) { return value == gui_of(rt).dosmenuchar; }

void redrawmainmenu(Runtime& rt, DosFlavour& dos) {
    GuiState& g = gui_of(rt);
    if (g.dosmenuonoff != 1) return;
    dos.dcursoroff(rt);
    TextScreen& s = dos.text().screen;
    uint8_t attr = pair_attribute(rt, g.dosmenuforecolor, g.dosmenubackcolor);
    bool graphics = graphics_screen(rt);
    {
        MenuColours colours(rt, dos);
        if (graphics)
            dos.graphics().lib(rt).bar(0, 0, rt.gfx.imybitx, rt.charysize - 1);
        else
            text_cells::fill(s, 0, 0, TextScreen::columns, ' ', attr);
        CellWriter cells(rt, dos, g.dosmenuforecolor, g.dosmenubackcolor);
        int x = 0;
        for (int m = 0; m < g.dosmenucount && m < menu_count; ++m) {
            g.dosmenu[m].dosmstartx = static_cast<int16_t>(x);
            cells.text(0, x, g.dosmenu[m].dosmmaintext);
            x += g.dosmenu[m].dosmmaintextsize + 1;
        }
    }
    if (graphics) {
        // The bar's edges in the program's own drawing colour.
        Bgi& b = dos.graphics().lib(rt);
        b.line({0, 0}, {rt.gfx.imybitx, 0});
        b.line({0, rt.charysize - 1}, {rt.gfx.imybitx, rt.charysize - 1});
    }
    if (s.cursor_row() == 0) s.set_cursor(1, s.cursor_col());
    if (rt.iminrow == 1) rt.iminrow = 2;
    dos.text_changed();
    dos.dcursoron(rt);
}

int menumouse(Runtime& rt, DosFlavour& dos, int& menu, int& item, int current) {
    GuiState& g = gui_of(rt);
    if (g.mousestate == 0 || g.dosmenuonoff == 0) return 0;
    MouseReading m = dos.mouse_state();
    if ((m.buttons & 1) == 0) {
        g.menumouse_olda = 0;
        return 0;
    }
    if (g.menumouse_olda) return 0;
    g.menumouse_olda = 1;
    // Graphics: pixels, the bar being the top cell row and an open menu shifted by whole
    // pixels; text mode: cells of the driver's 640 x 200 screen.
    bool graphics = graphics_screen(rt);
    int cx = graphics ? std::max<int>(rt.charxsize, 1) : 8, cy = graphics ? std::max<int>(rt.charysize, 1) : 8;
    int x = m.x, y = m.y / cy;
    if (y == 0) {
        for (int i = 0; i < g.dosmenucount && i < menu_count; ++i) {
            dosmainmenu const& d = g.dosmenu[i];
            if (x / cx >= d.dosmstartx && x / cx <= d.dosmstartx + d.dosmmaintextsize) {
                menu = i;
                item = -1;  // the title itself
                return 1;
            }
        }
    } else if (current >= 0 && current < menu_count) {
        dosmainmenu const& d = g.dosmenu[current];
        // The columns where the open menu is drawn, after any shift to fit the screen.
        int col = graphics ? (x + d.dosmxoffset) / cx : x / cx + d.dosmxoffset;
        int i = y - 1;
        if (i < d.dosmitemcount && col >= d.dosmstartx && col <= d.dosmstartx + d.dosmmaxitemsizex) {
            menu = current;
            item = i;
            return 1;
        }
    }
    return -1;
}

int domenu(Runtime& rt, DosFlavour& dos, int m) {
    GuiState& g = gui_of(rt);
    if (g.dosmenucount <= 0) return 0;
    if (m < 0 || m >= g.dosmenucount) m = 0;
    // The key that opened the menu, when it is still waiting; any other key stays for the loop.
    if (uint16_t k = dos.peek_key(rt); k != 0 && is_menu_key(rt, bios_key::value_of(k))) (void)dos.read_key(rt);
    MenuColours colours(rt, dos);
    OpenMenu open = open_menu(rt, dos, m);
    int n = 0;
    int result = 0;
    // A menu that could not be opened (a trapped 527) ends the loop as Esc does.
    for (bool done = !open.shown; !done; done = done || !open.shown) {
        highlight(rt, dos, open, n, false);
        uint16_t key = 0;
        bool reopened = false;
        while (key == 0 && !reopened) {
            dos.poll_point(rt);
            int mm = 0, mi = 0;
            int r = menumouse(rt, dos, mm, mi, open.menu);
            if (r == 1 && mi < 0 && mm != open.menu) {
                highlight(rt, dos, open, n, true);
                close_menu(rt, dos, open);
                open = open_menu(rt, dos, mm);
                n = 0;
                reopened = true;
                if (!open.shown) break;
            } else if (r == 1 && mi >= 0) {
                // A greyed item or a separator cannot be chosen: the press does nothing.
                if (selectable(g.dosmenu[open.menu].menuitems[mi])) {
                    highlight(rt, dos, open, n, true);
                    n = mi;
                    key = key_enter;
                }
            } else if (r == -1) {
                key = key_esc;
            } else if (r == 0) {
                key = dos.read_key(rt);
                if (key == 0) dos.wait_for_input(rt);
            }
        }
        if (reopened) continue;
        highlight(rt, dos, open, n, true);
        dosmainmenu const& menu = g.dosmenu[open.menu];
        switch (key) {
        case key_esc:
            result = 0;
            done = true;
            break;
        case key_enter:
            // Enter on an item that cannot be chosen (the first item may be one, and a menu
            // may have none) does nothing.
            if (n >= menu.dosmitemcount || !selectable(menu.menuitems[n])) break;
            result = button_key_word(menu.menuitems[n].dosmreturn1);
            done = true;
            break;
        case key_down: n = step_item(menu, n, 1); break;
        case key_up: n = step_item(menu, n, -1); break;
        case key_right:
        case key_left: {
            int next = open.menu + (key == key_right ? 1 : -1);
            if (next < 0 || next >= g.dosmenucount) break;
            close_menu(rt, dos, open);
            open = open_menu(rt, dos, next);
            n = 0;
            break;
        }
        default: break;
        }
    }
    close_menu(rt, dos, open);
    return result;
}

}  // namespace dos_gui
