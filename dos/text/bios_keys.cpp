/*
 * Converts typed characters and key events into BIOS key words. word_of is the entry for events:
 * typed characters go through for_char or alt_of, which both rest on the scan_for_char table
 * lookup, while named keys are matched to scan codes by group. A result of 0 means that the key
 * has no word.
 */
#include "dos/text/bios_keys.h"

#include <cstring>

namespace bios_key {
namespace {

// Rows of the US keyboard with their first scan code; the shifted characters share them.
struct KeyRow {
    uint8_t first_scan;
    char const* plain;
    char const* shifted;
};
// Position in a string gives the scan code, so plain and shifted must line up character for
// character: 'c' is at index 3 of the last row, giving 43 + 3 = 46.
constexpr KeyRow key_rows[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

}  // namespace

uint8_t scan_for_char(uint8_t ch) {
    switch (ch) {
    case 13: return enter;
    case 10: return enter;  // Ctrl-Enter
    case 9: return tab;
    case 8: return backspace;
    case 27: return esc;
    case ' ': return 57;
    default: break;
    }
    // The switch has to come first, because codes 8, 9, 10 and 13 also lie in this range and
    // belong to keys of their own. Code 3 becomes 'c' and so scan code 46.
    if (ch >= 1 && ch <= 26) return scan_for_char(static_cast<uint8_t>('a' + ch - 1));  // Ctrl-letter
    for (auto const& row : key_rows) {
        // strchr also finds the terminating zero, so without the test of ch a zero character would
        // match at index 12 and return 14.
        if (char const* p = std::strchr(row.plain, ch); p && ch) return static_cast<uint8_t>(row.first_scan + (p - row.plain));
        if (char const* p = std::strchr(row.shifted, ch); p && ch)
            return static_cast<uint8_t>(row.first_scan + (p - row.shifted));
    }
    return 0;
}

uint16_t alt_of(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z') return extended(scan_for_char(ch));
    if (ch >= '1' && ch <= '9') return extended(static_cast<uint8_t>(120 + ch - '1'));
    if (ch == '0') return extended(129);
    return 0;
}

uint16_t word_of(KeyEvent const& k) {
    bool const shift = k.mods & key_mod::shift, ctrl = k.mods & key_mod::ctrl, alt = k.mods & key_mod::alt;
    if (k.key == NamedKey::none) return alt ? alt_of(k.ch) : for_char(k.ch);
    // Cursor keys: plain scan codes, or their Ctrl forms (Ins and Del have none).
    struct Cursor {
        NamedKey key;
        uint8_t plain, with_ctrl;
    };
    // A zero in with_ctrl makes Ctrl have no effect: the plain scan code is used.
    static constexpr Cursor cursor_keys[] = {{NamedKey::up, up, 141},     {NamedKey::down, down, 145},
                                             {NamedKey::left, left, 115}, {NamedKey::right, right, 116},
                                             {NamedKey::home, home, 119}, {NamedKey::end, end, 117},
                                             {NamedKey::pgup, pgup, 132}, {NamedKey::pgdn, pgdn, 118},
                                             {NamedKey::ins, ins, 0},     {NamedKey::del, del, 0},
                                             {NamedKey::center, center, 0}};
    for (auto const& c : cursor_keys)
        if (c.key == k.key) return extended(ctrl && c.with_ctrl ? c.with_ctrl : c.plain);
    int const key = static_cast<int>(k.key);
    if (key >= int(NamedKey::f1) && key <= int(NamedKey::f10)) {
        // With several modifiers held, Alt beats Ctrl and Ctrl beats Shift. Ctrl-F3 gives 94 + 2 =
        // 96.
        uint8_t first = alt ? alt_f1 : ctrl ? ctrl_f1 : shift ? shift_f1 : f1;
        return extended(static_cast<uint8_t>(first + key - int(NamedKey::f1)));
    }
    if (k.key == NamedKey::f11 || k.key == NamedKey::f12) {
        uint8_t first = alt ? 139 : ctrl ? 137 : shift ? 135 : f11;
        return extended(static_cast<uint8_t>(first + (k.key == NamedKey::f12 ? 1 : 0)));
    }
    switch (k.key) {
    case NamedKey::enter: return word(enter, 13);
    case NamedKey::esc: return word(esc, 27);
    case NamedKey::backspace: return word(backspace, 8);
    case NamedKey::tab: return shift ? extended(tab) : word(tab, 9);
    default: return 0;
    }
}

}  // namespace bios_key
