#pragma once
// DIALOG's control specifications: "keyword, x, y, width, height, id, text [, extra]",
// parsed into what both flavours build their dialogs from, and the built-in file layouts.
#include <cstdint>
#include <string>
#include <vector>

// What a specification asks for. Keywords are recognised by a few letters at fixed places.
enum class DialogKeyword : uint8_t {
    unknown, color, pushbutton, ok, ltext, filepath, filelist, listbox, dirlist, disklist, edit, filename, radio,
    group, check,
};

struct DialogSpec {
    DialogKeyword keyword = DialogKeyword::unknown;
    int16_t kind = -1;            // the control kind (mydlgtype), -1 none
    long x = 0, y = 0, width = 0, height = 0, id = 0;
    bool complete = false;        // all five numbers were there
    std::string text;
    long extra = 0;               // radio/check: initially checked when >= 1; filelist: the attribute mask
    bool write = false;           // filenameW
    std::vector<long> colors;     // COLOR: up to six numbers
};

// Parses one specification. `drop_ampersands`: the DOS build shows no access keys.
[[nodiscard]] DialogSpec parse_dialog_spec(std::string const& spec, bool drop_ampersands);

// The DIALOG statement as read from the code stream.
struct DialogRequest {
    uint8_t opcode = 42;          // 42 specifications, 45 file open, 46 file save
    long x = 0, y = 0, width = 0, height = 0;
    std::string caption;
    std::vector<std::string> specs;
};

// The built-in file dialog for a cell height (0: text mode; 8, 14 or 16 pixel rows), with
// the initial name, directory and pattern appended and, for saving, filenameW.
[[nodiscard]] DialogRequest file_dialog_layout(int cell_height, bool save, std::string const& name,
                                               std::string const& directory, std::string const& pattern);
