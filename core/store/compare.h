#pragma once
#include <cstdint>

#include "core/runtime.h"
#include "core/store/values.h"

struct Text;

// One side of a string comparison: tag and index, the element offset for tag 5, the
// function result for tag 253.
struct StringOperand {
    uint8_t tag = 0;
    uint16_t index = 0;
    uint32_t sarraye = 0;
    Text const* text = nullptr;
};

// 0 when equal, 1 when the left text sorts first, 2 when it sorts last. A shorter text sorts
// first; texts of equal length compare byte by byte, unsigned. Full lengths, no 2048 cut.
[[nodiscard]] int comparestring(Runtime& rt, StringOperand const& left, StringOperand const& right);

namespace compare_detail {

// The descriptor of a string variable, temporary or element, or null for any other operand
// or a number beyond its table (comparestring then raises the error).
[[gnu::always_inline]] inline uint8_t const* descriptor_of(Runtime const& rt, StringOperand const& s) {
    switch (s.tag) {
    case tag::string_var: return s.index < rt.svindexmax ? rt.svindex.data() + 6u * s.index : nullptr;
    case tag::string_temp: return s.index < rt.ssvindexmax ? rt.ssvindex.data() + 6u * s.index : nullptr;
    case tag::string_elem:
        return static_cast<uint64_t>(s.sarraye) + 6 <= rt.freespace.size() ? rt.freespace.data() + s.sarraye : nullptr;
    default: return nullptr;
    }
}

// The characters of a text of 1 to 6 characters: inline in a variable's or element's
// descriptor, else in its first block; null when that block lies outside the area.
[[gnu::always_inline]] inline uint8_t const* short_chars(Runtime const& rt, uint8_t tag, uint8_t const* d,
                                                         uint32_t length) {
    if (length <= 3 && tag != tag::string_temp) return d + 3;
    std::size_t const b = static_cast<std::size_t>(d[4] << 8 | d[5]);
    return b < rt.svdata.size() / 8 ? rt.svdata.data() + 8 * b + 2 : nullptr;
}

}  // namespace compare_detail

// comparestring, with the answer for texts in descriptors (variables, temporaries and
// elements) of different lengths, or of the same length up to one block, found here
// without setting up readers.
[[gnu::always_inline]] inline int compare_texts(Runtime& rt, StringOperand const& left, StringOperand const& right) {
    using namespace compare_detail;
    uint8_t const* const dl = descriptor_of(rt, left);
    uint8_t const* const dr = descriptor_of(rt, right);
    if (dl != nullptr && dr != nullptr) {
        uint32_t const nl = static_cast<uint32_t>(dl[1] << 8 | dl[2]);
        uint32_t const nr = static_cast<uint32_t>(dr[1] << 8 | dr[2]);
        if (nl != nr) return nl < nr ? 1 : 2;
        if (nl == 0) return 0;
        if (nl <= 6) {
            uint8_t const* const x = short_chars(rt, left.tag, dl, nl);
            uint8_t const* const y = short_chars(rt, right.tag, dr, nr);
            if (x != nullptr && y != nullptr) {
                for (uint32_t k = 0; k < nl; ++k)
                    if (x[k] != y[k]) return x[k] < y[k] ? 1 : 2;
                return 0;
            }
        }
    }
    return comparestring(rt, left, right);
}
