// Parsing DIALOG's control specifications and the built-in file dialog layouts.
#include <cctype>
#include <cstdlib>

#include "core/gui/dialog.h"
#include "core/gui/gui_state.h"

namespace {

// The letter at 1-based place n of the keyword, 0 past its end.
char letter(std::string const& k, std::size_t n) { return n <= k.size() ? k[n - 1] : 0; }

// Matches letters at fixed places instead of whole words, so "filenameR" and "filenameW" both give
// filename through F and N at place 5. The caller has already made k upper case. DIRLIST has its L
// at place 4 and DISKLIST at place 5.
DialogKeyword keyword_of(std::string const& k) {
    auto at = [&](std::size_t n, char c) { return letter(k, n) == c; };
    if (at(1, 'C') && at(2, 'O') && at(3, 'L')) return DialogKeyword::color;
    if (at(1, 'P')) return DialogKeyword::pushbutton;
    if (at(1, 'O') && at(2, 'K')) return DialogKeyword::ok;
    if (at(1, 'L') && at(2, 'T')) return DialogKeyword::ltext;
    if (at(1, 'F') && at(5, 'P')) return DialogKeyword::filepath;
    if (at(1, 'F') && at(5, 'L')) return DialogKeyword::filelist;
    if (at(1, 'D') && at(4, 'L')) return DialogKeyword::dirlist;
    if (at(1, 'D') && at(5, 'L')) return DialogKeyword::disklist;
    if (at(1, 'E')) return DialogKeyword::edit;
    if (at(1, 'F') && at(5, 'N')) return DialogKeyword::filename;
    if (at(1, 'R')) return DialogKeyword::radio;
    if (at(1, 'G')) return DialogKeyword::group;
    if (at(1, 'C') && at(2, 'H')) return DialogKeyword::check;
    return DialogKeyword::unknown;
}

// Keywords without a control kind, color and unknown, fall to -1, the value a fresh mydialogtype
// also carries.
int16_t kind_of(DialogKeyword k) {
    switch (k) {
    case DialogKeyword::pushbutton:
    case DialogKeyword::ok: return dlgkind::push;
    case DialogKeyword::ltext:
    case DialogKeyword::filepath: return dlgkind::statictext;
    case DialogKeyword::filelist:
    case DialogKeyword::listbox:
    case DialogKeyword::dirlist:
    case DialogKeyword::disklist: return dlgkind::list;
    case DialogKeyword::edit:
    case DialogKeyword::filename: return dlgkind::edit;
    case DialogKeyword::radio: return dlgkind::option;
    case DialogKeyword::group: return dlgkind::group;
    case DialogKeyword::check: return dlgkind::check;
    default: return -1;
    }
}

// Reads the field from pos up to the next comma (or the end); pos moves past the comma.
// False when there is no field left at all.
bool next_field(std::string const& s, std::size_t& pos, std::string& out) {
    // pos == size still yields one empty field: "a," gives "a", then "", then false.
    if (pos > s.size()) return false;
    std::size_t comma = s.find(',', pos);
    if (comma == std::string::npos) {
        out = s.substr(pos);
        // One past the size marks the text as used up, which a position just after a trailing
        // comma does not.
        pos = s.size() + 1;
    } else {
        out = s.substr(pos, comma - pos);
        pos = comma + 1;
    }
    return true;
}

void skip_blanks(std::string const& s, std::size_t& pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Text typed by the user and paths may hold commas, so for these keywords the text is not cut at
// one.
bool text_runs_to_end(DialogKeyword k) {
    return k == DialogKeyword::edit || k == DialogKeyword::filename || k == DialogKeyword::filepath;
}

bool drops_ampersands(int16_t kind) {
    return kind == dlgkind::push || kind == dlgkind::option || kind == dlgkind::group || kind == dlgkind::check ||
           kind == dlgkind::statictext;
}

}  // namespace

// Takes the fields from left to right through one shared position; each stage returns early when
// its fields run out, leaving the defaults in place for the rest.
DialogSpec parse_dialog_spec(std::string const& spec, bool drop_ampersands) {
    DialogSpec d;
    std::size_t pos = 0;
    skip_blanks(spec, pos);
    std::string field;
    next_field(spec, pos, field);
    for (auto& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Kept apart because field is reused for the numbers, while the ninth letter is still needed
    // at the end.
    std::string const keyword = field;
    d.keyword = keyword_of(keyword);
    d.kind = kind_of(d.keyword);
    // COLOR has its own operand list, so it returns with complete still false and kind -1.
    if (d.keyword == DialogKeyword::color) {
        while (d.colors.size() < 6 && next_field(spec, pos, field)) d.colors.push_back(std::atol(field.c_str()));
        return d;
    }
    // The order here is the order of the fields in the specification.
    long* numbers[] = {&d.x, &d.y, &d.width, &d.height, &d.id};
    int read = 0;
    for (long* n : numbers) {
        // An empty field between commas counts as read and gives 0; only a missing one stops the
        // loop.
        if (!next_field(spec, pos, field)) break;
        *n = std::atol(field.c_str());
        ++read;
    }
    d.complete = read == 5;
    // Past this test pos is at most the size, which substr below needs: a larger start would
    // throw.
    if (!d.complete || pos > spec.size()) return d;
    skip_blanks(spec, pos);
    if (text_runs_to_end(d.keyword)) {
        d.text = spec.substr(pos);
    } else {
        // "radio,1,2,10,3,7,Red,1" gives the text "Red" and extra 1.
        next_field(spec, pos, d.text);
        if (next_field(spec, pos, field)) d.extra = std::atol(field.c_str());
    }
    if (drop_ampersands && drops_ampersands(d.kind)) std::erase(d.text, '&');
    // FILENAMEW has its W at place 9.
    d.write = d.keyword == DialogKeyword::filename && letter(keyword, 9) == 'W';
    return d;
}

// Copies the layout for the cell height and completes three of its specifications by index. The
// caption stays empty for the caller to fill.
DialogRequest file_dialog_layout(int cell_height, bool save, std::string const& name, std::string const& directory,
                                 std::string const& pattern) {
    struct Layout {
        int x, y, w, h;
        char const* specs[8];
    };
    // Every layout must keep filename, filepath and filelist at indices 1, 2 and 3, and end those
    // strings with a comma, because the operands are appended there as the text field.
    static constexpr Layout text = {1, 1, 50, 19,
                                    {"ltext,2,1,20,1,140,filename", "filenameR,2,2,30,3,100,", "filepath,19,8,26,1,101,",
                                     "filelist,2,6,15,12,152,", "OK,34,1,8,3,102,OK",
                                     "pushbutton,34,5,12,3,103,&Cancel", "dirlist,20,9,18,9,155,",
                                     "disklist,40,9,8,7,156,"}};
    static constexpr Layout rows8 = {8, 8, 415, 160,
                                     {"ltext,16,8,160,8,140,filename", "filenameR,16,18,240,24,100,",
                                      "filepath,152,64,208,8,101,", "filelist,16,50,128,96,152,",
                                      "OK,272,1,64,24,102,OK", "pushbutton,272,32,96,24,103,&Cancel",
                                      "dirlist,160,74,144,72,155,", "disklist,320,74,64,56,156,"}};
    static constexpr Layout rows14 = {8, 16, 415, 280,
                                      {"ltext,16,14,160,14,140,filename", "filenameR,16,30,240,42,100,",
                                       "filepath,152,105,208,14,101,", "filelist,16,86,128,168,152,",
                                       "OK,272,2,64,42,102,OK", "pushbutton,272,56,96,42,103,&Cancel",
                                       "dirlist,160,128,144,126,155,", "disklist,320,128,64,98,156,"}};
    static constexpr Layout rows16 = {8, 16, 415, 320,
                                      {"ltext,16,16,160,16,140,filename", "filenameR,16,34,240,48,100,",
                                       "filepath,152,128,208,16,101,", "filelist,16,98,128,192,152,",
                                       "OK,272,2,64,48,102,OK", "pushbutton,272,64,96,48,103,&Cancel",
                                       "dirlist,160,146,144,144,155,", "disklist,320,146,64,112,156,"}};
    // Any height other than 0, 8 and 14 gets the 16-row layout.
    Layout const& l = cell_height == 0 ? text : cell_height == 8 ? rows8 : cell_height == 14 ? rows14 : rows16;
    DialogRequest r;
    r.opcode = save ? 46 : 45;
    r.x = l.x;
    r.y = l.y;
    r.width = l.w;
    r.height = l.h;
    for (char const* s : l.specs) r.specs.emplace_back(s);
    r.specs[1] += name;
    // Index 8 is the R of "filenameR", the ninth letter that parse_dialog_spec tests for W.
    if (save) r.specs[1][8] = 'W';
    r.specs[2] += directory;
    r.specs[3] += pattern;
    return r;
}
