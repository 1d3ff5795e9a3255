#pragma once
// Arrays in the array storage area: per array, 3 bytes per dimension (0, upper bound
// big-endian), then the elements row-major (2 bytes integer, 4 single and long, 6 string
// descriptor). DIM appends at freepointer; storage is only given back by CHAIN.
#include <cstdint>

struct Runtime;

void makedim(Runtime& rt, uint8_t opcode);

// Reads the subscript list of an operand of array slot `slot` and returns the element's
// byte offset in freespace. A wrong subscript count is 523; a subscript outside its
// dimension ends the run too, so the offset returned always lies inside the array.
[[nodiscard]] uint32_t pointtoarrayelement(Runtime& rt, uint8_t type, uint16_t slot);

[[nodiscard]] inline unsigned element_size(uint8_t type) { return type == 7 ? 2 : type == 5 ? 6 : 4; }
