#pragma once
// Reading the code stream at runpoint.
//
//   statement:  opcode byte, then the statement's own operands
//   operand:    tag (1 byte) | index (2 bytes, big-endian) | extras
//               extras: array element tags 4, 5, 7, 11: count byte n, then n operands
//                       function call tag 253: the function's argument operands
//   expression: lead byte | records ... | 254 | result operand
//   record:     operator | mode (1 = integer) | result slot | left operand | right operand
//   jump:       2 skipped bytes | 2-byte target
//
// The code buffer is 64 KiB plus a margin and runpoint is 16 bits wide, so these readers
// never need a bounds check; a read past the loaded code yields zero bytes.
#include <cstdint>

#include "core/runtime.h"

namespace code {

inline uint8_t byte(Runtime& rt) { return rt.runtime[rt.runpoint++]; }

inline uint16_t word(Runtime& rt) {
    uint16_t p = rt.runpoint;
    uint16_t v = static_cast<uint16_t>(rt.runtime[p] << 8 | rt.runtime[static_cast<uint16_t>(p + 1)]);
    rt.runpoint = static_cast<uint16_t>(p + 2);
    return v;
}

inline uint16_t peek_word(Runtime const& rt, uint16_t at) {
    return static_cast<uint16_t>(rt.runtime[at] << 8 | rt.runtime[static_cast<uint16_t>(at + 1)]);
}

// The 2-byte target of a jump, after its 2 skipped bytes.
inline uint16_t jump_target(Runtime& rt) {
    rt.runpoint = static_cast<uint16_t>(rt.runpoint + 2);
    return word(rt);
}

inline constexpr uint8_t end_of_expression = 254;

}  // namespace code
