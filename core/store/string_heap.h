#pragma once
// The string text area: 8-byte blocks, each a 2-byte big-endian link (0 free, 0xFFFF last
// of its chain, else the next block) and 6 characters. Variables and array elements keep
// texts of up to 3 characters inside their 6-byte descriptors; temporaries always use blocks.
#include <cstdint>

struct Runtime;
struct Text;

void putstring(Runtime& rt, uint16_t number, uint8_t const* chars, uint32_t len);
// The text of string temporary `temp` (read as getdata reads it) into string variable number.
void putstring_from_temp(Runtime& rt, uint16_t number, uint16_t temp);
void putastring(Runtime& rt, uint32_t thedata, uint8_t const* chars, uint32_t len);
// Copies (addnew 0) or appends (addnew 1) a string operand to temporary tonum. For tag 5 the
// element's descriptor offset is sarraye; for tag 253 the text is chars/len.
void stringtosv(Runtime& rt, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum, uint32_t sarraye,
                uint8_t const* chars, uint32_t len);
void erasestring(Runtime& rt, uint32_t block, uint32_t length);

// Reading texts in place. The string variable and temporary readers apply the 2048 cut.
void read_string_var(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error);
void read_string_temp(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error);
void read_string_elem(Runtime& rt, uint32_t thedata, Text& out);
void read_literal(Runtime& rt, uint16_t number, Text& out);

// Descriptor helpers (6 bytes: 0, length hi/lo, then 3 inline bytes or 0 + first block).
[[nodiscard]] uint32_t descriptor_length(uint8_t const* d);
