#pragma once
// The 6-byte string descriptor, the same wherever it is kept: byte 0 is 0, bytes 1-2 the
// length (big-endian), then either the text itself (a variable's or element's text of up to
// 3 characters) or 0 and the number of the first block of the text's chain.
#include <cstdint>

#include "core/store/store_state.h"

[[nodiscard]] inline uint32_t descriptor_length(uint8_t const* d) { return static_cast<uint32_t>(d[1] << 8 | d[2]); }

// The length a read of a string variable or temporary delivers: the descriptor's, cut to
// maxstringlen. Elements and literals are read whole.
[[nodiscard]] inline uint32_t readable_length(uint8_t const* d) {
    uint32_t const length = descriptor_length(d);
    return length < StoreState::maxstringlen ? length : StoreState::maxstringlen;
}
