#pragma once
// The DOS dialog manager: the controls of one DIALOG on the borrowed button slots, their
// drawing, the in-place editor of edit fields, the lists, and the file dialog logic behind
// the special controls. Control i uses button slot i, mydialogs[i] and dosdpt[i].
#include <string>

struct Runtime;
struct GuiState;
class DosFlavour;

namespace dos_gui {

inline constexpr int no_focus = 999, no_focus_change = 998;
inline constexpr int none_selected = 32001;

class DialogManager {
public:
    DialogManager(Runtime& rt, DosFlavour& dos);

    [[nodiscard]] int count() const { return m_count; }
    void set_count(int n) { m_count = n; }

    // Drawing (displaybutton and its helpers).
    void displaybutton(int i, int& currentitem);
    void fulldisplay(std::string const& text, int width, int row, int col, int fc, int bc);
    void displaylist(int i);
    void displaygroup(int i);
    // The control's text by identifier (the last control carrying it); nothing when none.
    [[nodiscard]] bool GetDlgItemTextx(unsigned id, std::string& out, std::size_t max) const;
    void SetDlgItemTextx(unsigned id, std::string const& text);
    // The index of the last (or first) control carrying id, -1 when none.
    [[nodiscard]] int last_with_id(unsigned id) const;
    [[nodiscard]] int first_with_id(unsigned id) const;
    // The line editor of an edit field: returns 9 (Tab), 13 (Enter), 27 (Esc) or 10013 (a
    // control was clicked).
    [[nodiscard]] int fulledit(std::string& text, int width, int row, int col, int fc, int bc);
    void listtoname(int item, unsigned toid);
    // Marks of option and check buttons, as BUTTON 13 / 14 draw them.
    void set_mark(int i, bool on);

    // The file dialog logic: message 1 when the dialog has been drawn, 2 when control id
    // was used (for the OK button 0 accepts the name, 1 keeps the dialog open).
    int FileDlgProc(int message, unsigned id);
    int DlgDirListX(std::string& path, std::string const& pattern, unsigned listid, unsigned pathid,
                    unsigned attributes);

    Runtime& rt;
    DosFlavour& dos;
    GuiState& g;

private:
    // The OK button's check of the typed file name.
    int ok_check();
    int m_count = 0;
};

}  // namespace dos_gui
