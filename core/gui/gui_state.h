#pragma once
// Button, mouse, menu and dialog state: the button table, the click-edge state of the mouse
// poller, the DOS menu records and the controls of the last DIALOG. Fields keep the
// run-time's own names; start-up and the dispatcher reset what they must.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One button slot. Positions are relative to the text window in text mode (cells) and
// pixels in graphics.
struct buttonlayout {
    int16_t kbchar = 0;  // the key value delivered; also the button's identity
    uint16_t leftx = 0, topy = 0, sizex = 0, sizey = 0;
    uint16_t buttontype = 0;  // 0 free, 1..8
    uint16_t type = 0;        // not used
    uint16_t buttonstatus = 0;
    int16_t forecolor = 0, backcolor = 0;
    std::array<char, 40> name{};  // zero-terminated, at most 39 characters

    [[nodiscard]] std::string text() const { return std::string(name.data()); }
    void set_text(std::string const& s);
};

inline void buttonlayout::set_text(std::string const& s) {
    name.fill(0);
    s.copy(name.data(), name.size() - 1);
}

inline constexpr int button_slots = 20;

// One item of a DOS pull-down menu.
struct dosmenuitem {
    std::string dosmtext;  // without '&'; a separator shows "---"
    int16_t dosmreturn1 = 0;
    uint8_t dosmgrayflag = 0;
    uint8_t dosmshortcut = 0;
    int16_t dosmtype = 0;  // 1 separator
};

struct dosmainmenu {
    int16_t dosmitemcount = 0;
    int16_t dosmheadersizex = 0;
    int16_t dosmmaxitemsizex = 0;
    int16_t dosmstartx = 0;
    int16_t dosmxoffset = 0;
    std::string dosmmaintext;
    int16_t dosmmaintextsize = 0;
    std::array<dosmenuitem, 10> menuitems{};
};

inline constexpr int menu_count = 6, menu_items = 10, menu_text_limit = 19;

// A control of the last DIALOG.
struct mydialogtype {
    uint16_t mydlgid = 0, mydlgtopid = 0, mydlgbottomid = 0;
    int16_t mydlgstatus = 0;
    int16_t mydlgtype = -1;  // -1: a keyword that names no kind
};

// Control kinds.
namespace dlgkind {
inline constexpr int16_t push = 0, list = 3, option = 4, group = 7, check = 8, edit = 128, statictext = 129;
}

inline constexpr int dialog_controls = 20;

// The blocks a list's entries live in, each entry with its zero byte and the empty entry
// that ends the list: a file, directory and drive list.
inline constexpr std::size_t file_list_bytes = 8192, dir_list_bytes = 4096, drive_list_bytes = 256;

// The DOS dialog manager's record of one control: its text and its list.
struct dosdialog {
    std::string dosdtext;        // at most 80 characters
    std::vector<std::string> lplisttext;  // the entries
    bool has_list = false;
    std::size_t list_capacity = 0;  // bytes the entries may take (one of the blocks above)
    int listbottom = 0;
    int listselected = 32001;
    int listmax = 0;
    int listdisplaylines = 0;
    int listrealtopy = 0;
};

struct GuiState {
    int16_t buttoncount = 0;
    std::array<buttonlayout, button_slots> mybuttons{};

    // Mouse: mousestate 1 after a successful MOUSEON; the click edge of the poller.
    int16_t mousestate = 0;
    int16_t mousebuttons = 0;
    int16_t olda = 0, offflag = 0, doubleclick = 0;
    int32_t lastontime = 0;

    // Menus (DOS records).
    std::array<dosmainmenu, menu_count> dosmenu{};
    int16_t dosmenuonoff = 0, dosmenucount = 0;
    int16_t dosmenuchar = 1068;
    int16_t dosmenuforecolor = 4, dosmenubackcolor = 7, dosmenugraycolor = 1;
    int16_t menupendingchar = 0;
    int16_t menumouse_olda = 0;  // the edge flag of the menu's own poll

    // Dialogs.
    int16_t dialogbackcolor = 1, dialogforecolor = 7, dialoghighcolor = 4;
    int16_t dialogbuttonforecolor = 7, dialogrbuttonbackcolor = 1, dialogpbuttonbackcolor = 0;
    std::array<mydialogtype, dialog_controls> mydialogs{};
    int mydialogcount = 0;
    std::array<dosdialog, dialog_controls> dosdpt{};
    uint16_t dlgokid = 0, dlgfilenameid = 0, dlgfilepathid = 0, dlgfilelistid = 0, dlgdirlistid = 0,
             dlgdisklistid = 0;
    int16_t dlgrwflag = 0;
    std::string szFileName, szFilePath, szFileSpec;
    uint16_t wFileAttr = 0;
};
