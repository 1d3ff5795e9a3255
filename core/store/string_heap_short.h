#pragma once
// Short texts (up to 6 characters) read into a word and stored from it, inline, for the
// decoded text stores: a text of 4 to 6 characters over an owner's text of 4 to 6 in one
// block goes into that block where the release and the search would take it again
// (store_short_over_block), every other store through putstring and putastring.
//
// Invariant: each store here leaves exactly what putstring or putastring of the same
// characters leaves (bytes, bitmap, descriptor, firstemptyblock, memos), and each read
// delivers what the reader of the text delivers, or nothing when it could raise an error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/runtime.h"
#include "core/store/string_descriptor.h"
#include "core/store/string_heap.h"
#include "core/store/string_heap_in_place.h"
#include "core/store/string_heap_memos.h"

// A text of up to 6 characters as a read delivers it, kept in a word outside the string text
// area: its characters are bytes 2 to 7 of `word` in memory order, where a block holds them.
struct ShortText {
    uint64_t word = 0;
    uint32_t len = 0;
    [[nodiscard]] uint8_t const* chars() const { return reinterpret_cast<uint8_t const*>(&word) + 2; }
};

// The text of the string variable, temporary (`temp`) or element with descriptor d, read as
// its reader reads it, when it has at most 6 characters and its block lies in the area;
// false, with nothing read, for any other text (its reader then reads it, with its errors).
[[gnu::always_inline]] inline bool read_short_text(Runtime const& rt, uint8_t const* d, bool temp, ShortText& out) {
    uint32_t const len = descriptor_length(d);
    if (len > 6) return false;
    out.len = len;
    if (len <= 3 && !temp) {
        uint8_t* const w = reinterpret_cast<uint8_t*>(&out.word);
        w[2] = d[3];
        w[3] = d[4];
        w[4] = d[5];
        return true;
    }
    if (len == 0) return true;  // an empty temporary's block is not read
    std::size_t const b = static_cast<std::size_t>(d[4] << 8 | d[5]);
    if (b >= rt.svdata.size() / 8) return false;
    std::memcpy(&out.word, rt.svdata.data() + 8 * b, 8);
    return true;
}

// putstring of a short text.
[[gnu::always_inline]] inline void putstring(Runtime& rt, uint16_t number, ShortText const& text) {
    using namespace string_heap;
    uint8_t* const d = string_var_descriptor(rt, number, 511);
    if (rt.rewrite_in_place && text.len - 4 <= 2 && descriptor_length(d) - 4 <= 2 &&
        store_short_over_block(rt, d, text.word, text.len, true, var_owner(number))) {
        remember_one_block(rt, var_owner(number), d, desc_block(d), text.len, ++rt.memo_stamps);
        return;
    }
    putstring(rt, number, text.chars(), text.len);
}

// putastring of a short text.
[[gnu::always_inline]] inline void putastring(Runtime& rt, uint32_t thedata, ShortText const& text) {
    using namespace string_heap;
    uint8_t* const d = element_descriptor(rt, thedata);
    if (rt.rewrite_in_place && text.len - 4 <= 2 && descriptor_length(d) - 4 <= 2 &&
        store_short_over_block(rt, d, text.word, text.len, false, 0))
        return;
    putastring(rt, thedata, text.chars(), text.len);
}

// stringtosv's copy of string variable `number`, whose text has up to 6 characters, into
// temporary `tonum` (descriptor d) whose old text of 1 to 6 characters lies in one block b:
// when every block from 0 up to b is in use, the release frees b alone and the copy's search
// (from block 0) takes it again, so the text goes straight into b (an empty text leaves b
// free, as the plain copy does). False, with nothing changed, otherwise (also for a source in
// b itself, which only a damaged descriptor can name).
[[gnu::always_inline]] inline bool copy_short_var_into_temp(Runtime& rt, uint8_t* d, uint16_t tonum, uint16_t number) {
    using namespace string_heap;
    uint32_t const l0 = descriptor_length(d);
    if (l0 - 1 > 5 || number >= rt.svindexmax) return false;
    uint8_t const* const source = &rt.svindex[6u * number];
    ShortText text;
    if (!read_short_text(rt, source, false, text)) return false;
    uint32_t const b = desc_block(d);
    if (b >= std::min<std::size_t>(rt.svdata.size() / 8, end_mark) || (text.len > 3 && desc_block(source) == b))
        return false;
    cover_area(rt);
    if (!taken_up_to(rt, 0, b)) return false;
    uint32_t const t_owner = temp_owner(tonum);
    chain_memo::drop(rt, t_owner);
    chain_memo::touch(rt, b);  // the release walks b
    note_release(rt, b);
    set_desc_length(d, text.len);
    set_desc_block(d, b);
    uint8_t* const block = MemoKeepingWriter::bytes(rt) + 8 * std::size_t{b};
    if (text.len == 0) {
        unlink_block(rt, b);
    } else {
        uint64_t const mask = prefix_masks[text.len];
        store_block(block, (text.word & mask) | (load_block(block) & chars_mask & ~mask) | link_mask);
        rt.temp_chain_end = {tonum, b, text.len, b, text.len};
    }
    remember_copy(rt, t_owner, d, var_owner(number), text.len);
    return true;
}
