// The controls of a DOS dialog: drawing each kind, lists, group titles, the in-place editor
// of edit fields, and the texts of controls by identifier. Their text goes to character
// cells; in graphics the controls' pixel positions are turned into cells first.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/gui/gui.h"
#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/gui/dialog_manager.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/gui_cells.h"

namespace dos_gui {

namespace {

constexpr std::size_t text_limit = 80;  // characters of a control's text

bool focusable(int16_t kind) {
    return kind == dlgkind::push || kind == dlgkind::option || kind == dlgkind::check || kind == dlgkind::edit;
}

// A one-line field in cells: the position and width of a field given in the screen's units
// (graphics: pixels, the row rounded down to the next cell row).
struct FieldCells {
    int width, row, col;
};

FieldCells field_cells(Runtime const& rt, int width, int y, int x) {
    if (!graphics_screen(rt)) return {width, y, x};
    return {width / std::max<int>(rt.charxsize, 1), cell_row_up(rt, y), cell_col(rt, x)};
}

// The blanks of the field's usable width, then as much of the text as fits.
void show_field(CellWriter& cells, std::string const& text, FieldCells f) {
    int usable = f.width - 2;
    if (usable <= 0) return;
    cells.fill(f.row, f.col + 1, usable, ' ');
    cells.text(f.row, f.col + 1, text.substr(0, static_cast<std::size_t>(usable)));
}

// Graphics: an input cursor is the character cell under it drawn inverted, put back as it
// was once the key has been read (also when the wait ends the run).
class InvertedCell {
public:
    InvertedCell(Runtime& rt, DosFlavour& dos, int row, int col) : m_lib(dos.graphics().lib(rt)) {
        m_x = col * rt.charxsize;
        m_y = row * rt.charysize;
        int right = m_x + rt.charxsize - 1, bottom = m_y + rt.charysize - 1;
        m_saved.assign(m_lib.imagesize(m_x, m_y, right, bottom), 0);
        m_lib.getimage(m_x, m_y, right, bottom, m_saved);
        (void)m_lib.putimage(m_x, m_y, m_saved, WriteMode::inverted);
    }
    ~InvertedCell() { (void)m_lib.putimage(m_x, m_y, m_saved, WriteMode::copy); }
    InvertedCell(InvertedCell const&) = delete;
    InvertedCell& operator=(InvertedCell const&) = delete;

private:
    Bgi& m_lib;
    int m_x = 0, m_y = 0;
    std::vector<uint8_t> m_saved;
};

std::string without_leading_blanks(std::string const& s) {
    std::size_t n = s.find_first_not_of(' ');
    return n == std::string::npos ? std::string() : s.substr(n);
}

}  // namespace

int key_at_inverted_cell(Runtime& rt, DosFlavour& dos, int row, int col) {
    dos.dcursoroff(rt);
    auto cursor = std::make_unique<InvertedCell>(rt, dos, row, col);
    dos.text_changed();
    dos.dcursoron(rt);
    int key = dos.getonechar(rt);
    dos.dcursoroff(rt);
    cursor.reset();
    dos.text_changed();
    dos.dcursoron(rt);
    return key;
}

DialogManager::DialogManager(Runtime& r, DosFlavour& d) : rt(r), dos(d), g(gui_of(r)) {}

int DialogManager::last_with_id(unsigned id) const {
    for (int i = m_count - 1; i >= 0; --i)
        if (g.mydialogs[i].mydlgid == id) return i;
    return -1;
}

int DialogManager::first_with_id(unsigned id) const {
    for (int i = 0; i < m_count; ++i)
        if (g.mydialogs[i].mydlgid == id) return i;
    return -1;
}

bool DialogManager::GetDlgItemTextx(unsigned id, std::string& out, std::size_t max) const {
    int i = last_with_id(id);
    if (i < 0) return false;
    out = g.dosdpt[i].dosdtext.substr(0, max);
    return true;
}

void DialogManager::SetDlgItemTextx(unsigned id, std::string const& text) {
    int i = last_with_id(id);
    if (i < 0) return;
    g.dosdpt[i].dosdtext = text.substr(0, text_limit);
    int focus = no_focus_change;
    displaybutton(i, focus);
}

void DialogManager::fulldisplay(std::string const& text, int width, int row, int col, int fc, int bc) {
    CellWriter cells(rt, dos, fc, bc);
    show_field(cells, text, field_cells(rt, width, row, col));
}

void DialogManager::displaylist(int i) {
    buttonlayout const& b = g.mybuttons[i];
    dosdialog& d = g.dosdpt[i];
    bool graphics = graphics_screen(rt);
    // Graphics: the lines start on the first cell row inside the frame's top; the last cell
    // row is the frame's bottom.
    int row = graphics ? cell_row_up(rt, b.topy) : b.topy + 1;
    d.listrealtopy = graphics ? row * rt.charysize : row;
    int col = graphics ? cell_col(rt, b.leftx) : b.leftx;
    int usable = (graphics ? cell_col(rt, b.sizex) : b.sizex) - 2;
    d.listdisplaylines = graphics ? b.sizey / std::max<int>(rt.charysize, 1) - 1 : b.sizey - 2;
    if (usable <= 0 || d.listdisplaylines <= 0) return;
    CellWriter normal(rt, dos, b.forecolor, b.backcolor);
    CellWriter inverse(rt, dos, b.backcolor, b.forecolor);
    for (int line = 0; line < d.listdisplaylines; ++line) {
        int e = d.listbottom + line;
        std::string entry = e >= 0 && e < d.listmax ? d.lplisttext[static_cast<std::size_t>(e)] : std::string();
        entry.resize(static_cast<std::size_t>(usable), ' ');
        (e == d.listselected ? inverse : normal).text(row + line, col + 1, entry);
    }
}

void DialogManager::displaygroup(int i) {
    buttonlayout const& b = g.mybuttons[i];
    std::string name = b.text();
    FieldCells f = field_cells(rt, b.sizex, b.topy, b.leftx);
    int col = f.col + f.width / 2 - static_cast<int>(name.size()) / 2 + 1;
    CellWriter(rt, dos, b.forecolor, b.backcolor).text(f.row, col, name);
}

void DialogManager::set_mark(int i, bool on) {
    draw_mark(rt, dos, i, on);
    g.mybuttons[i].buttonstatus = on ? 1 : 0;
}

void DialogManager::displaybutton(int i, int& currentitem) {
    int16_t kind = g.mydialogs[i].mydlgtype;
    if (focusable(kind) && currentitem == no_focus) currentitem = i;
    int highlight = currentitem == i ? i : no_focus;
    buttonlayout const& b = g.mybuttons[i];
    // Text mode: a field higher than one row shows its text on its second row; graphics: on
    // the first cell row inside its top.
    int text_row = b.topy + (b.sizey > 1 && !graphics_screen(rt) ? 1 : 0);
    dos.dcursoroff(rt);
    switch (kind) {
    case dlgkind::push:
    case dlgkind::option:
    case dlgkind::check:
        wrtcbutton(rt, dos, i, highlight);
        if (b.buttonstatus == 1) draw_mark(rt, dos, i, true);
        break;
    case dlgkind::statictext: {
        bool directory = g.dlgfilepathid != 0 && g.mydialogs[i].mydlgid == g.dlgfilepathid;
        fulldisplay(directory ? g.dosdpt[i].dosdtext : b.text(), b.sizex, text_row, b.leftx, b.forecolor, b.backcolor);
        break;
    }
    case dlgkind::list:
        wrtcbutton(rt, dos, i, highlight);
        displaylist(i);
        break;
    case dlgkind::group:
        wrtcbutton(rt, dos, i, highlight);
        displaygroup(i);
        break;
    case dlgkind::edit:
        wrtcbutton(rt, dos, i, highlight);
        fulldisplay(g.dosdpt[i].dosdtext, b.sizex, text_row, b.leftx, b.forecolor, b.backcolor);
        break;
    default: break;
    }
    dos.text_changed();
    dos.dcursoron(rt);
}

int DialogManager::fulledit(std::string& text, int width, int row, int col, int fc, int bc) {
    int f = 0, shown = 0, s = 0;  // cursor in the text, cursor column in the field, scroll
    FieldCells field = field_cells(rt, width, row, col);
    int usable = field.width - 2;
    CellWriter cells(rt, dos, fc, bc);
    for (;;) {
        dos.dcursoroff(rt);
        show_field(cells, text.substr(std::min<std::size_t>(static_cast<std::size_t>(s), text.size())), field);
        dos.text_changed();
        dos.dcursoron(rt);
        int key = 0;
        if (graphics_screen(rt)) {
            key = key_at_inverted_cell(rt, dos, field.row, field.col + shown + 1);
        } else {
            dos.locate(rt, field.row, field.col + shown + 1);
            key = dos.getonechar(rt);
        }
        if (key == 9 || key == 13 || key == 10013 || key == 27) return key;
        int r = static_cast<int>(text.size());
        auto insert = [&](char c) {
            text.insert(static_cast<std::size_t>(f), 1, c);
            ++f;
            ++shown;
        };
        auto back_one = [&] {
            if (shown > 0)
                --shown;
            else if (s > 0)
                --s;
        };
        switch (key) {
        case 1075:
            if (f > 0) {
                --f;
                back_one();
            }
            break;
        case 1077:
            if (f < r) {
                ++f;
                ++shown;
            } else {
                insert(' ');
            }
            break;
        case 1083:
            if (f < r) text.erase(static_cast<std::size_t>(f), 1);
            break;
        case 8:
            if (f > 0) {
                --f;
                text.erase(static_cast<std::size_t>(f), 1);
                back_one();
            }
            break;
        default:
            if (key > 0 && key < 256) insert(static_cast<char>(key));
            break;
        }
        if (text.size() > text_limit) text.resize(text_limit);
        f = std::min<int>(f, static_cast<int>(text_limit));
        // The field scrolls left one character at a time when the cursor nears its end.
        while (usable - 2 > 0 && shown >= usable - 2) {
            ++s;
            --shown;
        }
        if (usable - 2 <= 0) {
            s = f;
            shown = 0;
        }
    }
}

void DialogManager::listtoname(int item, unsigned toid) {
    dosdialog& list = g.dosdpt[item];
    if (list.listselected < 0 || list.listselected >= list.listmax) return;
    std::string entry = list.lplisttext[static_cast<std::size_t>(list.listselected)];
    int target = last_with_id(toid);
    auto show = [&](std::string const& t) {
        if (target < 0) return;
        g.dosdpt[target].dosdtext = t.substr(0, text_limit);
        int focus = no_focus_change;
        displaybutton(target, focus);
    };
    if (g.mydialogs[item].mydlgid == g.dlgfilelistid) {
        g.szFileName = entry;
        show(entry);
        return;
    }
    // A directory or drive entry: its leading blanks give its depth below the drive.
    std::size_t depth = entry.find_first_not_of(' ');
    if (depth == std::string::npos) depth = entry.size();
    std::string path;
    for (std::size_t j = 0; j < depth && j < list.lplisttext.size(); ++j) path += without_leading_blanks(list.lplisttext[j]) + "\\";
    path += without_leading_blanks(entry) + "\\" + g.szFileSpec;
    show(path);
    list.listselected = none_selected;
    list.listbottom = 0;
    (void)FileDlgProc(2, g.dlgokid);
}

}  // namespace dos_gui
