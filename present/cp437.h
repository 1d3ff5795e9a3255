#pragma once
// Code page 437, the character set of the text screen and the keyboard, and its Unicode
// forms: every byte has a glyph on the screen, control codes included (1 is a smiling face,
// 13 a musical note), so the translation covers all 256 values.
#include <cstdint>
#include <string>

namespace cp437 {

// The Unicode character that byte b shows on the screen (0 shows as a blank).
[[nodiscard]] char32_t to_unicode(uint8_t b);

// The byte that shows the Unicode character u, or -1 when code page 437 has no such glyph.
// Printable ASCII maps to itself; a few look-alikes (no-break space, beta) are accepted too.
[[nodiscard]] int from_unicode(char32_t u);

// Appends the UTF-8 form of the glyph of byte b.
void append_utf8(std::string& out, uint8_t b);

// Appends the UTF-8 form of the Unicode character u.
void append_utf8_char(std::string& out, char32_t u);

// Decodes one UTF-8 character from [p, end). Returns the number of bytes it took (0 when the
// sequence is incomplete and more bytes may complete it); *out receives the character, or
// U+FFFD for a malformed byte (which then counts as one byte).
[[nodiscard]] int decode_utf8(char const* p, char const* end, char32_t* out);

}  // namespace cp437
