#pragma once
// Key words as the BIOS keyboard service delivers them (scan code << 8 | character code) and
// the key values the run-time passes around (1..255 a character, 1000 + scan code an
// extended key).
#include <cstdint>

#include "core/platform/input_queue.h"

namespace bios_key {

// Scan codes of the PC keyboard.
inline constexpr uint8_t esc = 1, backspace = 14, tab = 15, enter = 28, f1 = 59, f10 = 68, home = 71, up = 72,
                         pgup = 73, left = 75, center = 76, right = 77, end = 79, down = 80, pgdn = 81, ins = 82,
                         del = 83, shift_f1 = 84, ctrl_f1 = 94, alt_f1 = 104, f11 = 133, f12 = 134;

[[nodiscard]] constexpr uint16_t word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }
[[nodiscard]] constexpr uint16_t extended(uint8_t scan) { return word(scan, 0); }

// The scan code of the key that types ASCII character ch on a US keyboard (0 when none:
// such characters arrive as if typed with Alt and the numeric keypad).
[[nodiscard]] uint8_t scan_for_char(uint8_t ch);

// The key word for a typed character: Enter, Tab, Esc and Backspace get their own keys.
[[nodiscard]] inline uint16_t for_char(uint8_t ch) { return word(scan_for_char(ch), ch); }

// The Alt form of a letter or digit (character code 0), or 0 when there is none.
[[nodiscard]] uint16_t alt_of(uint8_t ch);

// The key word of a key event as the PC keyboard would give it; 0 for a key the PC has
// not (Alt and a character that is no letter or digit, Ctrl and Ins).
[[nodiscard]] uint16_t word_of(KeyEvent const& k);

// The run-time's key value of a key word: the character, or 1000 + scan code.
[[nodiscard]] constexpr int value_of(uint16_t key) { return (key & 0xFF) ? (key & 0xFF) : 1000 + (key >> 8); }

}  // namespace bios_key
