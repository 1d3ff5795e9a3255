#pragma once
// The 6-byte string descriptor, the same wherever it is kept: byte 0 is 0, bytes 1-2 the
// length (big-endian), then either the text itself (a variable's or element's text of up to
// 3 characters) or 0 and the number of the first block of the text's chain.
#include <cstdint>

#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/store_state.h"

[[nodiscard]] inline uint32_t descriptor_length(uint8_t const* d) { return static_cast<uint32_t>(d[1] << 8 | d[2]); }

// The length a read of a string variable or temporary delivers: the descriptor's, cut to
// maxstringlen. Elements and literals are read whole.
[[nodiscard]] inline uint32_t readable_length(uint8_t const* d) {
    uint32_t const length = descriptor_length(d);
    return length < StoreState::maxstringlen ? length : StoreState::maxstringlen;
}

// Where the descriptors are kept: string variable `number` in svindex, temporary `number` in
// ssvindex (a number beyond its table ends the run with `error`), and an element's at byte
// `thedata` of the array storage (beyond it: subscript out of range).
inline uint8_t* string_var_descriptor(Runtime& rt, uint16_t number, unsigned error) {
    if (number >= rt.svindexmax) fatal_error(rt, error);
    return &rt.svindex[6u * number];
}

inline uint8_t* string_temp_descriptor(Runtime& rt, uint16_t number, unsigned error) {
    if (number >= rt.ssvindexmax) fatal_error(rt, error);
    return &rt.ssvindex[6u * number];
}

inline uint8_t* element_descriptor(Runtime& rt, uint32_t thedata) {
    if (static_cast<uint64_t>(thedata) + 6 > rt.freespace.size()) fatal_error(rt, err::subscript_out_of_range);
    return &rt.freespace[thedata];
}
