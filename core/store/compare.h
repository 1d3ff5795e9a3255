#pragma once
// String comparison: comparestring, the reference that reads both texts through
// StringSource, and compare_texts, which answers the same from the texts where they lie,
// six characters (one block) at a time, and hands every case it cannot read so (a number
// beyond its table, a damaged chain) to comparestring, which raises the error.
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/runtime.h"
#include "core/store/string_heap_blocks.h"
#include "core/store/string_source.h"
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

// A text as the in-place comparison reads it: `flat` its characters when they lie together
// (inline in a descriptor, a literal), else null and `block` the first block of its chain.
struct TextInPlace {
    uint8_t const* flat = nullptr;
    uint32_t length = 0;
    uint32_t block = 0;
};

// The text of a string variable, temporary or element descriptor d (temporaries keep even
// their shortest texts in blocks).
[[gnu::always_inline]] inline TextInPlace text_of_descriptor(uint8_t const* d, bool temp) {
    uint32_t const length = static_cast<uint32_t>(d[1] << 8 | d[2]);
    if (length <= 3 && !temp) return {d + 3, length, 0};
    return {nullptr, length, static_cast<uint32_t>(d[4] << 8 | d[5])};
}

// Six characters as a number whose order is theirs: the first character in the highest of
// the low 48 bits. `key_masks[n]` keeps the first n of them.
inline uint64_t key_of_block(uint8_t const* block) {
    uint64_t const w = string_heap::load_block(block);
    return (std::endian::native == std::endian::little ? __builtin_bswap64(w) : w) & 0xFFFFFFFFFFFFull;
}
inline constexpr uint64_t key_masks[7] = {0, 0xFF0000000000ull, 0xFFFF00000000ull, 0xFFFFFF000000ull,
                                          0xFFFFFFFF0000ull, 0xFFFFFFFFFF00ull, 0xFFFFFFFFFFFFull};
// Up to 6 characters of a flat text as a key; only the first n are read.
inline uint64_t key_of_flat(uint8_t const* p, uint32_t n) {
    uint8_t block[8] = {};
    string_heap::copy_few(block + 2, p, n);
    return key_of_block(block);
}
// The answer for two keys that hold the same number of characters.
inline int order_of_keys(uint64_t a, uint64_t b) { return a == b ? 0 : a < b ? 1 : 2; }

// Texts of equal length n above 6, a piece at a time (out of line). -1: a chain that
// comparestring would find damaged.
[[gnu::noinline]] int compare_long_in_place(Runtime const& rt, TextInPlace a, TextInPlace b, uint32_t n);

// Texts of equal length n, 1 to 6: one key each. -1: a block outside the area.
[[gnu::always_inline]] inline int compare_short_in_place(Runtime const& rt, TextInPlace a, TextInPlace b, uint32_t n) {
    std::size_t const blocks = rt.svdata.size() / 8;
    uint8_t const* const area = rt.svdata.data();
    uint64_t ka, kb;
    if (a.flat != nullptr) ka = key_of_flat(a.flat, n);
    else if (a.block < blocks) ka = key_of_block(area + 8 * std::size_t{a.block});
    else return -1;
    if (b.flat != nullptr) kb = key_of_flat(b.flat, n);
    else if (b.block < blocks) kb = key_of_block(area + 8 * std::size_t{b.block});
    else return -1;
    return order_of_keys(ka & key_masks[n], kb & key_masks[n]);
}

// The two texts in place; -1 when comparestring must look (it then raises an error).
[[gnu::always_inline]] inline int compare_in_place(Runtime const& rt, TextInPlace a, TextInPlace b) {
    if (a.length != b.length) return a.length < b.length ? 1 : 2;
    if (a.length == 0) return 0;
    if (a.length <= 6) return compare_short_in_place(rt, a, b, a.length);
    return compare_long_in_place(rt, a, b, a.length);
}

}  // namespace compare_detail

// The descriptor of a string variable, temporary or element (at byte `sarraye` of the array
// storage) into d; false for a number beyond its table (comparestring then raises the
// error).
[[gnu::always_inline]] inline bool compared_descriptor(Runtime const& rt, uint8_t t, uint16_t index, uint32_t sarraye,
                                                       uint8_t const*& d) {
    switch (t) {
    case tag::string_var:
        d = rt.svindex.data() + 6u * index;
        return index < rt.svindexmax;
    case tag::string_temp:
        d = rt.ssvindex.data() + 6u * index;
        return index < rt.ssvindexmax;
    default:
        d = rt.freespace.data() + sarraye;
        return static_cast<uint64_t>(sarraye) + 6 <= rt.freespace.size();
    }
}

// The text of a string variable, temporary, element or literal (tag t) as compare_in_place
// reads it; false when only comparestring can set it up (a number beyond its table, which it
// reports). A literal beyond its table is reported here, as comparestring reports it.
[[gnu::always_inline]] inline bool text_in_place(Runtime& rt, uint8_t t, uint16_t index, uint32_t sarraye,
                                                 compare_detail::TextInPlace& text) {
    if (t == tag::string_literal) {
        text.flat = literal_text(rt, index, text.length);
        return true;
    }
    uint8_t const* d;
    if (!compared_descriptor(rt, t, index, sarraye, d)) return false;
    text = compare_detail::text_of_descriptor(d, t == tag::string_temp);
    return true;
}

// comparestring of the two operands, for the cases compare_texts leaves to it.
[[gnu::noinline]] int compare_by_reading(Runtime& rt, uint8_t lt, uint16_t li, uint32_t la, uint8_t rt_, uint16_t ri,
                                         uint32_t ra);

// comparestring's answer for two string variables, temporaries, elements (at `la`, `ra`) or
// literals, read where they lie; what it cannot read so (numbers beyond their tables,
// damaged chains) goes through comparestring itself, which raises the error. The left text
// is set up before the right, as comparestring does, so that an error of the left operand
// is reported before anything of the right.
[[gnu::always_inline]] inline int compare_texts(Runtime& rt, uint8_t lt, uint16_t li, uint32_t la, uint8_t rt_,
                                                uint16_t ri, uint32_t ra) {
    compare_detail::TextInPlace a, b;
    if (text_in_place(rt, lt, li, la, a) && text_in_place(rt, rt_, ri, ra, b)) {
        int const c = compare_detail::compare_in_place(rt, a, b);
        if (c >= 0) [[likely]]
            return c;
    }
    return compare_by_reading(rt, lt, li, la, rt_, ri, ra);
}
