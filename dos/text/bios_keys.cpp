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
    if (ch >= 1 && ch <= 26) return scan_for_char(static_cast<uint8_t>('a' + ch - 1));  // Ctrl-letter
    for (auto const& row : key_rows) {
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

}  // namespace bios_key
