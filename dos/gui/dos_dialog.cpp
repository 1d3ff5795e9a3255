// DIALOG in the DOS build: the specifications become controls on the borrowed button slots,
// the dialog is drawn over a saved screen area, and its loop runs focus, keys and clicks
// until a push button (or the OK check, or Esc) ends it.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/gui/dialog.h"
#include "core/gui/gui.h"
#include "core/interp/errors.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/gui/dialog_manager.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/gui_cells.h"
#include "dos/gui/text_cells.h"

namespace dos_gui {

namespace {

// Keys from 1000 upwards are 1000 plus a DOS scan code, so the up arrow, scan code 72, arrives as
// 1072. A control is reported in a similar way, as 1000 plus its identifier.
constexpr int key_tab = 9, key_enter = 13, key_esc = 27, key_space = 32, key_shift_tab = 1015, key_up = 1072,
              key_down = 1080;
constexpr uint16_t cancel_id = 103;  // the Cancel button of the built-in file dialogs

// Holds one DIALOG from start to end. enter() sets aside the program's buttons, colours and
// cursor, build_controls() fills the slots, draw_frame() saves what lies under the dialog and
// draws on it, loop() handles input until done is set, and leave() puts everything back. The
// request is kept by reference, so it must live as long as this object.
class DialogRun {
public:
    DialogRun(Runtime& rt, DosFlavour& dos, DialogRequest const& request)
        : m(rt, dos), rt(rt), dos(dos), g(gui_of(rt)), request(request) {}

    // leave() runs on both paths because enter() has already emptied the button slots. The error
    // is reported last, when buttons, attribute and cursor are the program's again.
    void run() {
        enter();
        build_controls();
        bool framed = draw_frame();
        if (framed && m.count() > 0) {
            // focus is passed by reference, so drawing the controls may choose the one that starts
            // with the focus.
            for (int i = 0; i < m.count(); ++i) m.displaybutton(i, focus);
            // buttoncheck() ignores presses while buttoncount is 0, as enter() left it, so clicks
            // can reach the controls only from here on.
            g.buttoncount = static_cast<int16_t>(m.count());
            (void)m.FileDlgProc(1, 0);
            loop();
        }
        leave();
        if (!framed) displayrterror(rt, gui_error::no_dialog_memory);
    }

private:
    // Must run before build_controls() and draw_frame(), which overwrite what is saved here.
    // Whatever is saved here has its counterpart in leave().
    void enter() {
        saved_menu = g.dosmenuonoff;
        g.dosmenuonoff = 0;
        saved_attribute = rt.attribute;
        saved_row = dos.text().screen.cursor_row();
        saved_col = dos.text().screen.cursor_col();
        saved_buttons = g.mybuttons;
        saved_count = g.buttoncount;
        if (graphics_screen(rt)) {
            saved_colour = dos.graphics().lib(rt).getcolor();
            saved_fill = dos.graphics().lib(rt).getfillsettings();
        }
        // The slots are wiped after the copy to saved_buttons, so no program button can be clicked
        // through the dialog. The colours set here are defaults that add_control() replaces for
        // some kinds of control.
        for (auto& b : g.mybuttons) {
            b = buttonlayout{};
            b.forecolor = g.dialogbuttonforecolor;
            b.backcolor = g.dialogpbuttonbackcolor;
        }
        g.buttoncount = 0;
    }

    // Undoes enter() and draw_frame(). It also works after a failed graphics frame: saved_halves
    // is then empty, nothing is copied back and only the settings return.
    void leave() {
        dos.dcursoroff(rt);
        if (graphics_screen(rt)) {
            Bgi& lib = dos.graphics().lib(rt);
            for (SavedHalf const& h : saved_halves) (void)lib.putimage(h.left, h.top, h.image, WriteMode::copy);
            saved_halves.clear();
            lib.setcolor(saved_colour);
            lib.setfillsettings(saved_fill);
        } else {
            text_cells::puttext(dos.text().screen, saved_screen);
        }
        g.mybuttons = saved_buttons;
        g.buttoncount = saved_count;
        // Only the list contents are dropped. The edit texts in dosdpt and the states in mydialogs
        // stay as the user left them until the next dialog is built.
        for (auto& d : g.dosdpt) {
            d.lplisttext.clear();
            d.listmax = 0;
        }
        rt.attribute = saved_attribute;
        g.dosmenuonoff = saved_menu;
        dos.locate(rt, saved_row, saved_col);
        dos.text_changed();
        dos.dcursoron(rt);
    }

    // Takes up to six colours in the order of targets; a shorter list changes only the first ones,
    // and further values are ignored. The new values stay in GuiState after the dialog, as leave()
    // does not reset them.
    void apply_colors(std::vector<long> const& c) {
        int16_t* targets[] = {&g.dialogbackcolor,       &g.dialogforecolor,        &g.dialoghighcolor,
                              &g.dialogbuttonforecolor, &g.dialogrbuttonbackcolor, &g.dialogpbuttonbackcolor};
        for (std::size_t i = 0; i < c.size() && i < 6; ++i) *targets[i] = static_cast<int16_t>(c[i]);
    }

    // Turns the specifications into controls in order. Everything about the previous dialog is
    // cleared first, since an identifier of 0 means that the special control is absent.
    void build_controls() {
        g.dlgokid = g.dlgfilenameid = g.dlgfilepathid = g.dlgfilelistid = g.dlgdirlistid = g.dlgdisklistid = 0;
        g.dlgrwflag = 0;
        g.mydialogs.fill(mydialogtype{});
        for (auto& d : g.dosdpt) d = dosdialog{};
        if (graphics_screen(rt)) {
            // Pixels: the dialog goes to whole cells, its inside one cell within the frame.
            int cx = std::max<int>(rt.charxsize, 1), cy = std::max<int>(rt.charysize, 1);
            // Dividing and multiplying again rounds down to a cell edge: with x = 100 and 8-pixel
            // cells this gives 96, plus one cell for the frame, so the inside starts at 104.
            inside_x = static_cast<int>(request.x) / cx * cx + cx;
            inside_y = static_cast<int>(request.y) / cy * cy + rt.menuoffsetybits + cy;
        } else {
            inside_x = static_cast<int>(request.x) + 1;
            inside_y = static_cast<int>(request.y) + rt.menuoffsety + 1;
        }
        // k counts controls only. A colour specification uses no slot, and it is still applied
        // when it comes after the last control that fits.
        int k = 0;
        for (std::string const& text : request.specs) {
            DialogSpec d = parse_dialog_spec(text, true);
            if (d.keyword == DialogKeyword::color) {
                apply_colors(d.colors);
                continue;
            }
            // The DOS dialog draws its controls on the 20 button slots: more are left out.
            if (k >= dialog_controls) continue;
            add_control(k++, d);
        }
        m.set_count(k);
        g.mydialogcount = k;
        // Has to follow set_count(), because the search for neighbouring identifiers runs over
        // m.count() controls.
        group_option_buttons();
    }

    void add_control(int k, DialogSpec const& d) {
        auto id = static_cast<uint16_t>(d.id);
        // The three identifiers start out equal, so each control is a group of its own until
        // group_option_buttons() widens the range for option buttons.
        g.mydialogs[k] = {id, id, id, 0, d.kind};
        buttonlayout& b = g.mybuttons[k];
        place(b, d);
        // This is the key a click yields, and handle_key() subtracts the 1000 again: control 103
        // answers to 1103.
        b.kbchar = static_cast<int16_t>(id + 1000);
        std::string text = d.text;
        dosdialog& dd = g.dosdpt[k];
        // Shared by the three list kinds. Type 7 is the framed button with an up and a down arrow
        // at its right edge, which click_list() treats as scroll cells.
        auto make_list = [&](std::size_t capacity) {
            b.buttontype = 7;
            b.backcolor = g.dialogbackcolor;
            dd.has_list = true;
            dd.list_capacity = capacity;
        };
        switch (d.keyword) {
        // The identifier is remembered so that Enter in an edit field or a double click in the
        // file list can act as this button; otherwise it is an ordinary push button.
        case DialogKeyword::ok: g.dlgokid = id; [[fallthrough]];
        case DialogKeyword::pushbutton: b.buttontype = 1; break;
        case DialogKeyword::filepath:
            g.dlgfilepathid = id;
            g.szFilePath = text;
            // The shown text is cut to 80 characters, while szFilePath keeps the full path.
            dd.dosdtext = text.substr(0, 80);
            b.backcolor = g.dialogbackcolor;
            break;
        case DialogKeyword::filelist:
            make_list(file_list_bytes);
            g.dlgfilelistid = id;
            g.szFileSpec = text;
            g.wFileAttr = static_cast<uint16_t>(d.extra);
            break;
        case DialogKeyword::dirlist:
            make_list(dir_list_bytes);
            g.dlgdirlistid = id;
            break;
        case DialogKeyword::disklist:
            make_list(drive_list_bytes);
            g.dlgdisklistid = id;
            break;
        // A file name field is an edit field whose identifier, write flag and initial name are
        // also recorded for the file dialog logic.
        case DialogKeyword::filename:
            g.dlgfilenameid = id;
            g.dlgrwflag = d.write ? 1 : 0;
            g.szFileName = text;
            [[fallthrough]];
        case DialogKeyword::edit:
            b.buttontype = 5;
            b.backcolor = g.dialogbackcolor;
            dd.dosdtext = text.substr(0, 80);
            break;
        case DialogKeyword::radio:
        case DialogKeyword::check:
            b.buttontype = d.keyword == DialogKeyword::radio ? 2 : 4;
            b.backcolor = g.dialogrbuttonbackcolor;
            text = " " + text;  // room for the mark
            if (d.extra >= 1) g.mydialogs[k].mydlgstatus = 1;
            break;
        case DialogKeyword::group: b.buttontype = 8; break;
        default: break;  // static text, or a keyword that names no control
        }
        b.set_text(text);
    }

    // The control's slot position: text mode cells cut at the window's right and bottom
    // edges; graphics pixels, the width cut at the inside's right edge.
    void place(buttonlayout& b, DialogSpec const& d) const {
        // The values are clamped as long before they are narrowed to 16 bits, so a negative or
        // huge coordinate cannot wrap round. With the inside running from 104 to 304, a control at
        // 280 that asks for a width of 50 gets 24.
        if (graphics_screen(rt)) {
            constexpr long far_edge = 32767;
            long left = std::clamp<long>(d.x + inside_x, 0, far_edge);
            long top = std::clamp<long>(d.y + inside_y, 0, far_edge);
            long inside_right = inside_x + std::max<long>(request.width, 0);
            b.leftx = static_cast<uint16_t>(left);
            b.topy = static_cast<uint16_t>(top);
            b.sizex = static_cast<uint16_t>(std::clamp<long>(d.width, 0, std::max<long>(inside_right - left, 0)));
            b.sizey = static_cast<uint16_t>(std::clamp<long>(d.height, 0, far_edge));
            return;
        }
        // At least one column and one row are assumed, which keeps the clamp ranges valid. In an
        // 80-column window, a control at column 70 with width 20 is cut to 10.
        int right = std::max<int>(rt.rightcol, 1), bottom = std::max<int>(rt.bottomrow, 1);
        int left = std::clamp<long>(d.x + inside_x, 0, right - 1);
        int top = std::clamp<long>(d.y + inside_y, 0, bottom - 1);
        b.leftx = static_cast<uint16_t>(left);
        b.topy = static_cast<uint16_t>(top);
        b.sizex = static_cast<uint16_t>(std::clamp<long>(d.width, 0, right - left));
        b.sizey = static_cast<uint16_t>(std::clamp<long>(d.height, 0, bottom - top));
    }

    // Option buttons with consecutive identifiers form one group.
    void group_option_buttons() {
        // Searches all controls, so the members of a group need not be neighbours in the
        // specification list; only their identifiers must be consecutive.
        auto is_option = [&](unsigned id) {
            for (int i = 0; i < m.count(); ++i)
                if (g.mydialogs[i].mydlgid == id && g.mydialogs[i].mydlgtype == dlgkind::option) return true;
            return false;
        };
        for (int i = 0; i < m.count(); ++i) {
            mydialogtype& d = g.mydialogs[i];
            if (d.mydlgtype != dlgkind::option) continue;
            // Both ends grow until an identifier is missing or is not an option button. With
            // options 10, 11, 12 and 20, button 11 gets the range 10 to 12 and button 20 stays
            // alone.
            unsigned low = d.mydlgid, high = d.mydlgid;
            while (low > 0 && is_option(low - 1)) --low;
            while (high < 65535 && is_option(high + 1)) ++high;
            d.mydlgbottomid = static_cast<uint16_t>(low);
            d.mydlgtopid = static_cast<uint16_t>(high);
        }
    }

    // Graphics: the frame one cell around the inside, over the screen saved in a left and a
    // right half; false when the screen cannot be saved (nothing is drawn then).
    bool draw_graphics_frame() {
        Bgi& lib = dos.graphics().lib(rt);
        int cx = std::max<int>(rt.charxsize, 1), cy = std::max<int>(rt.charysize, 1);
        // inside_x and inside_y already include the frame cell, so one cell is taken off to get
        // the outer corner; w and h add a cell on each side.
        int x = inside_x - cx, y = inside_y - cy;
        int w = static_cast<int>(std::clamp<long>(request.width, 0, 32767)) + 2 * cx;
        int h = static_cast<int>(std::clamp<long>(request.height, 0, 32767)) + 2 * cy;
        int middle = x + w / 2;
        // The halves meet without overlapping: for x = 96 and w = 216 they cover columns 96 to 204
        // and 205 to 312.
        SavedHalf halves[2] = {{x, y, middle, y + h, {}}, {middle + 1, y, x + w, y + h, {}}};
        dos.dcursoroff(rt);
        for (SavedHalf& half : halves) {
            std::size_t size = lib.imagesize(half.left, half.top, half.right, half.bottom);
            // Nothing has been drawn at this point, so giving up leaves the screen as it was.
            if (size == SIZE_MAX) return frame_failed();
            try {
                half.image.assign(size + 500, 0);
            } catch (std::bad_alloc const&) {
                return frame_failed();
            }
            lib.getimage(half.left, half.top, half.right, half.bottom, half.image);
        }
        // The halves are handed over only when both are saved, so leave() never restores half a
        // dialog.
        for (SavedHalf& half : halves) saved_halves.push_back(std::move(half));
        lib.setcolor(g.dialogforecolor);
        lib.setfillstyle_solid(g.dialogbackcolor);
        lib.bar3d(x, y, x + w, y + h, 0, true);
        // The caption is measured in character cells and centred on the top line: 216 pixels are
        // 27 cells of 8, so a caption of 7 characters starts 10 cells in.
        int cells = w / cx;
        std::string caption = request.caption.substr(0, static_cast<std::size_t>(std::max(cells, 0)));
        CellWriter(rt, dos, g.dialogforecolor, g.dialogbackcolor)
            .text(y / cy, x / cx + (cells - static_cast<int>(caption.size())) / 2, caption);
        dos.dcursoron(rt);
        return true;
    }

    bool frame_failed() {
        saved_halves.clear();
        dos.dcursoron(rt);
        return false;
    }

    bool draw_frame() {
        if (graphics_screen(rt)) return draw_graphics_frame();
        int x = static_cast<int>(request.x), y = static_cast<int>(request.y) + rt.menuoffsety;
        // The requested size is that of the inside; the frame adds two. The lower limit of 2 keeps
        // the fill width w - 2 from going negative, and the upper limit bounds the loop over rows.
        int w = static_cast<int>(std::clamp<long>(request.width + 2, 2, TextScreen::columns + 2));
        int h = static_cast<int>(std::clamp<long>(request.height + 2, 2, TextScreen::rows + 2));
        dos.dcursoroff(rt);
        TextScreen& s = dos.text().screen;
        // The area must be copied before the first frame cell is written, because leave() puts
        // exactly this copy back.
        saved_screen = text_cells::gettext(s, {y, x, y + h - 1, x + w - 1});
        uint8_t attr = pair_attribute(rt, g.dialogforecolor, g.dialogbackcolor);
        for (int r = 0; r < h; ++r) {
            bool top = r == 0, last = r == h - 1;
            s.put(y + r, x, top ? 218 : last ? 192 : 179, attr);
            text_cells::fill(s, y + r, x + 1, w - 2, top || last ? 196 : ' ', attr);
            s.put(y + r, x + w - 1, top ? 191 : last ? 217 : 179, attr);
        }
        // The caption overwrites the middle of the top border and is cut to the frame's width, so
        // the centring offset is never negative.
        std::string caption = request.caption.substr(0, static_cast<std::size_t>(w));
        text_cells::put_text(s, y, x + (w - static_cast<int>(caption.size())) / 2, caption, attr);
        dos.text_changed();
        dos.dcursoron(rt);
        return true;
    }

    [[nodiscard]] int16_t kind(int i) const { return g.mydialogs[i].mydlgtype; }
    // Static texts, group boxes and controls with a negative kind are drawn but cannot hold the
    // focus.
    [[nodiscard]] bool skipped(int i) const {
        return kind(i) == dlgkind::statictext || kind(i) == dlgkind::group || kind(i) < 0;
    }

    // The control after (step 1) or before (step -1) i that can take the focus.
    [[nodiscard]] int neighbour(int i, int step) const {
        int n = m.count();
        // Without a focus the start is chosen so that the first step lands on control 0 going
        // forward, or on the last one going back.
        int j = i == no_focus ? (step > 0 ? n - 1 : 0) : i;
        for (int k = 0; k < n; ++k) {
            // Adding n keeps the remainder non-negative when stepping back from 0: with n = 5, (0
            // - 1 + 5) % 5 is 4. After n steps the search is back at i, so a lone focusable
            // control returns itself.
            j = (j + step + n) % n;
            if (!skipped(j)) return j;
        }
        return no_focus;
    }

    void set_focus(int next) {
        if (next == focus) return;
        int old = focus;
        focus = next;
        // displaybutton() takes its item by reference; the copy keeps the two redraws from
        // changing focus. The old control is redrawn after focus has moved, so that it appears
        // without the highlight.
        int f = focus;
        if (old != no_focus) m.displaybutton(old, f);
        if (focus != no_focus) m.displaybutton(focus, f);
    }

    // Esc closes the dialog in any case. Except for opcode 42, it also marks the first control
    // with the Cancel identifier, if there is one, in mydialogs, which outlives the dialog.
    void cancel() {
        if (request.opcode != 42)
            if (int c = m.first_with_id(cancel_id); c >= 0) g.mydialogs[c].mydlgstatus = 1;
        done = true;
    }

    // The OK button closes the dialog only when the file dialog logic accepts with 0. Any other
    // push button closes it whatever the answer.
    void ok_or_close(unsigned id) {
        g.mybuttons[m.first_with_id(id)].buttonstatus = 1;
        int stay = m.FileDlgProc(2, id);
        if (id != g.dlgokid || stay == 0) done = true;
    }

    void move_selection(int i, int step) {
        dosdialog& d = g.dosdpt[i];
        if (d.listmax <= 0) return;
        // none_selected is a large number, not an index, and must be handled before the
        // arithmetic: clamping it would jump to the last entry.
        if (d.listselected == none_selected) {
            d.listselected = step > 0 ? d.listbottom : 0;
        } else {
            d.listselected = std::clamp(d.listselected + step, 0, d.listmax - 1);
            // listbottom is the first visible entry, despite its name. With 5 lines shown from
            // entry 0, moving from entry 4 to 5 raises it to 1, so the selection stays in view.
            if (d.listselected >= d.listbottom + d.listdisplaylines) ++d.listbottom;
            if (d.listselected < d.listbottom) --d.listbottom;
        }
        m.displaylist(i);
        dos.text_changed();
    }

    // A click on list i, placed by the mouse position: the arrow cells scroll, a line
    // selects its entry.
    void click_list(int i, bool double_click) {
        buttonlayout const& b = g.mybuttons[i];
        dosdialog& d = g.dosdpt[i];
        MouseReading at = dos.mouse_state();
        // Graphics: screen pixels, one line charysize high; text mode: 1-based screen cells.
        bool graphics = graphics_screen(rt);
        int mx = graphics ? at.x : at.x / 8 + 1, my = graphics ? at.y : at.y / 8 + 1;
        int h = graphics ? rt.charysize : 1, w = graphics ? rt.charxsize : 1;
        int p = d.listrealtopy;
        if (d.listselected == none_selected) d.listselected = 0;
        bool arrows = mx >= b.leftx + b.sizex - w - 1;
        bool scroll_up = arrows && my <= p;
        bool scroll_down = arrows && (graphics ? my >= h * d.listdisplaylines + p - rt.charysize
                                               : my >= p + d.listdisplaylines);
        if (scroll_up || scroll_down) {
            // Scrolling moves the view one line and stops when the first or last entry is visible.
            // The selection is dropped, as the click was meant for the arrow and not for an entry.
            if (scroll_up && d.listbottom > 0) --d.listbottom;
            if (scroll_down && d.listbottom + d.listdisplaylines < d.listmax) ++d.listbottom;
            d.listselected = none_selected;
            m.displaylist(i);
            m.listtoname(i, g.dlgfilenameid);
            (void)buttoncheck(rt, dos, 1);  // holding the button keeps scrolling
        } else if (my > p && my <= h * d.listdisplaylines + p) {
            // The line under the mouse is counted from the list's top and shifted by the scroll
            // position. In text mode, top 5, mouse row 6 and listbottom 3 give entry 3.
            int entry = (my - p - (graphics ? 0 : 1)) / h + d.listbottom;
            if (entry < d.listmax) {
                d.listselected = entry;
                m.displaylist(i);
                m.listtoname(i, g.dlgfilenameid);
                // A double click on a file acts as the OK button, after listtoname() has passed on
                // the name; the dialog stays open if the check refuses it.
                if (double_click && g.mydialogs[i].mydlgid == g.dlgfilelistid && g.dlgokid != 0 &&
                    m.FileDlgProc(2, g.dlgokid) == 0)
                    done = true;
            }
        }
        dos.text_changed();
    }

    // Carries out the use of control c, whether by mouse or key. clicked matters for lists: only
    // then does the mouse position say which entry was meant.
    void control_key(int c, bool clicked, bool double_click) {
        unsigned id = g.mydialogs[c].mydlgid;
        switch (kind(c)) {
        case dlgkind::option:
        case dlgkind::check:
            set_focus(c);
            (void)m.FileDlgProc(2, id);
            break;
        case dlgkind::list:
            set_focus(c);
            if (clicked) click_list(c, double_click);
            break;
        case dlgkind::edit:
            set_focus(c);
            if (double_click) done = true;
            break;
        case dlgkind::push: ok_or_close(id); break;
        default: break;
        }
    }

    void edit_focused() {
        buttonlayout const& b = g.mybuttons[focus];
        // In text mode a field taller than one row has its text one row down, below the frame's
        // top line.
        int row = b.topy + (b.sizey > 1 && !graphics_screen(rt) ? 1 : 0);
        int r = m.fulledit(g.dosdpt[focus].dosdtext, b.sizex, row, b.leftx, b.forecolor, b.backcolor);
        bool double_click = r == 10013 && g.doubleclick;
        (void)m.FileDlgProc(2, g.mydialogs[focus].mydlgid);
        // A double click that ends the editing counts as Enter. If there is no OK control or the
        // name is refused, done stays false and loop() opens the editor on the same field again.
        if (r == key_enter || double_click) {
            if (g.dlgokid != 0 && m.first_with_id(g.dlgokid) >= 0 && m.FileDlgProc(2, g.dlgokid) == 0) done = true;
        } else if (r == key_tab) {
            set_focus(neighbour(focus, 1));
        } else if (r == key_esc) {
            cancel();
        } else if (r == 10013) {
            // The click that ended the editing is the next key, as the held button shows it.
            int key = dos.inkey(rt);
            handle_key(key, dos.last_key_was_click(), g.doubleclick != 0);
        }
    }

    void handle_key(int key, bool clicked, bool double_click) {
        if (key == 0) return;
        // Tab, Shift+Tab and Esc are tested first, so they work the same whichever control has the
        // focus.
        if (key == key_tab) {
            set_focus(neighbour(focus, 1));
            return;
        }
        if (key == key_shift_tab) {
            set_focus(neighbour(focus, -1));
            return;
        }
        if (key == key_esc) {
            cancel();
            return;
        }
        if (focus != no_focus && kind(focus) == dlgkind::list) {
            if (key == key_enter) {
                // Enter in a list passes the selected entry to the file name field and leaves the
                // dialog open.
                m.listtoname(focus, g.dlgfilenameid);
                return;
            }
            if (key == key_down || key == key_up) {
                move_selection(focus, key == key_down ? 1 : -1);
                return;
            }
        }
        // Space and Enter become the focused control's own key, so that keyboard and mouse use
        // both end in control_key().
        if ((key == key_space || key == key_enter) && focus != no_focus && kind(focus) != dlgkind::list)
            key = 1000 + g.mydialogs[focus].mydlgid;
        if (key < 1000) return;
        int c = m.first_with_id(static_cast<unsigned>(key - 1000));
        if (c >= 0) control_key(c, clicked, double_click);
    }

    void loop() {
        while (!done) {
            // The focus may rest on a control that cannot hold it; it moves to the next that can,
            // or to no_focus when there is none.
            if (focus != no_focus && skipped(focus)) set_focus(neighbour(focus, 1));
            // An edit field reads its keys through fulledit(), so the loop must not fetch one
            // itself.
            if (focus != no_focus && kind(focus) == dlgkind::edit) {
                edit_focused();
                continue;
            }
            int key = dos.inkey(rt);
            if (key == 0) {
                dos.wait_for_input(rt);
                continue;
            }
            handle_key(key, dos.last_key_was_click(), g.doubleclick != 0);
        }
    }

    DialogManager m;
    Runtime& rt;
    DosFlavour& dos;
    GuiState& g;
    DialogRequest const& request;
    // The dialog's inside origin, in pixels on a graphics screen and in cells in text mode;
    // control positions are relative to it.
    int inside_x = 0, inside_y = 0;
    // An index into the controls, or no_focus; it must be tested before it is used as an index.
    int focus = no_focus;
    bool done = false;
    int16_t saved_menu = 0, saved_attribute = 0, saved_count = 0;
    int saved_row = 0, saved_col = 0;
    int saved_colour = 0;
    FillStyle saved_fill = FillStyle::solid(0);
    struct SavedHalf {
        int left, top, right, bottom;
        std::vector<uint8_t> image;
    };
    // Filled only on graphics screens; text mode uses saved_screen instead.
    std::vector<SavedHalf> saved_halves;
    std::array<buttonlayout, button_slots> saved_buttons{};
    text_cells::Saved saved_screen;
};

}  // namespace

void rundialog(Runtime& rt, DosFlavour& dos, DialogRequest const& request) { DialogRun(rt, dos, request).run(); }

}  // namespace dos_gui
