#pragma once
// Stores through the chain memos: a store whose new text is known to start like the owner's
// old one (a copy of A$ into the temporary that holds it already, A$ + c stored back into
// A$) changes the old chain only at its end; an append of a few characters to a temporary's
// own chain writes them at its end without walking it. chain_memo.h finds and drops memos;
// this file makes the stores that use them and records the chains stores have written.
//
// Invariant: a valid memo (its epoch current, its first block and length those of the
// owner's descriptor) describes a sound chain the heap wrote for that owner, every block of
// which it claims in block_owner. No store releases or writes a claimed block without first
// dropping the claimant's memo, except the owner's own stores through the memo, which leave
// it describing the new chain; whatever else writes the area forgets every memo
// (StringAreaWriter). A store through a memo is taken only where the release of the old chain
// and the search would take the same blocks again in the same order, so it leaves the same
// bytes, bitmap, descriptor and firstemptyblock as the plain store.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/store/chain_memo.h"
#include "core/store/string_heap_blocks.h"

namespace string_heap {

using chain_memo::temp_owner;
using chain_memo::var_owner;

// Whether the owner's text lives in blocks: a variable's of 4 or more characters, any
// temporary's but an empty one's.
inline bool chained(uint32_t owner, uint32_t length) {
    return owner >= ChainMemo::temp_owner_base ? length > 0 : length > 3;
}

// Records the chain a store has just written for `owner` (descriptor d) in its memo.
void remember_chain(Runtime& rt, uint32_t owner, uint8_t const* d, uint64_t stamp);

// The same for a chain of the one block b, which holds `length` (4 to 6) characters and the
// end mark.
[[gnu::always_inline]] inline void remember_one_block(Runtime& rt, uint32_t owner, uint8_t const* d, uint32_t b,
                                                      uint32_t length, uint64_t stamp) {
    ChainMemo* const m = chain_memo::slot(rt, owner);
    if (m == nullptr || b >= rt.block_owner.size()) [[unlikely]] {
        chain_memo::drop(rt, owner);
        remember_chain(rt, owner, d, stamp);
        return;
    }
    rt.block_owner[b] = owner;
    *m = {rt.memo_epoch, b, b, length, stamp, 0, 0};
}

// The memo of a chain that kept its blocks and perhaps gained some after its old last block
// `old_last` (then claimed here) to end at `last`; its stamp and links are the caller's.
void remember_longer_chain(Runtime& rt, uint32_t owner, ChainMemo& memo, uint32_t old_last, uint32_t old_length,
                           uint32_t last, uint32_t length);

// The source of a store over a known start: a variable or temporary read as the store reads
// it (the errors for a bad number, the 2048 cut).
struct SourceOwner {
    uint8_t tag;
    uint16_t index;
    unsigned error;
    bool cut;
};

// The characters a chain of `length` holds in its last block.
inline uint32_t used_in_last(uint32_t length) { return (length + chars_per_block - 1) % chars_per_block + 1; }

// A text kept in one piece made room for `length` characters, its first `keep` kept.
[[gnu::noinline]] void grow_one_piece(TextInOnePiece& text, uint32_t length, uint32_t keep);

// Room for `length` characters in a text kept in one piece, whose first `keep` are kept.
inline uint8_t* one_piece_room(TextInOnePiece& text, uint32_t length, uint32_t keep) {
    if (length > text.capacity) [[unlikely]]
        grow_one_piece(text, length, keep);
    return text.chars.get();
}

// Adds a few characters to a text kept in one piece that holds `length`.
[[gnu::always_inline]] inline void add_to_one_piece(TextInOnePiece& text, uint32_t length, uint8_t const* chars,
                                                    uint32_t n) {
    copy_few(one_piece_room(text, length + n, length) + length, chars, n);
}

// The rest of rewrite_known_start: a shorter text, or one that goes on past the old last
// block or comes from further back in z.
[[gnu::noinline]] void rewrite_other_end(Runtime& rt, uint32_t x_owner, ChainMemo& x, ChainMemo const& z,
                                         SourceOwner from, uint32_t n, unsigned move_error, unsigned skip_error);

// Stores the first n characters of z's text over the old chain of x (descriptor d), the one
// text being known to start the other, for a search that would start at block s. When every
// block from s up to x's last is in use, the release would free x's blocks and the search
// take them again in order, with the same characters in all but the last: so only the end
// of the text is written (its end mark set), and the blocks no longer needed are given
// back. x's memo then describes the new chain; its stamp and links are the caller's. False
// when the search would take other blocks: then nothing has changed.
[[gnu::always_inline]] inline bool rewrite_known_start(Runtime& rt, uint8_t* d, uint32_t x_owner, ChainMemo& x,
                                                       ChainMemo const& z, SourceOwner from, uint32_t n, uint32_t s,
                                                       unsigned move_error, unsigned skip_error) {
    uint32_t const old_length = x.length;
    if (!taken_up_to(rt, s, x.last)) return false;
    note_release(rt, x.first);
    set_desc_length(d, n);
    if (n == old_length) return true;  // the same text: every byte stays as it is
    // A few more characters that fit in the old last block and come from z's last block.
    uint32_t const used = used_in_last(old_length);
    uint32_t const z_before_last = chars_per_block * (blocks_for(z.length) - 1);
    if (n > old_length && used + (n - old_length) <= chars_per_block && old_length >= z_before_last) {
        uint8_t* const area = MemoKeepingWriter::bytes(rt);
        uint8_t const* const added = area + 8 * std::size_t{z.last} + 2 + (old_length - z_before_last);
        copy_few(area + 8 * std::size_t{x.last} + 2 + used, added, n - old_length);
        if (x.in_one_piece) add_to_one_piece(rt.var_texts[x_owner - 1], old_length, added, n - old_length);
        x.length = n;
        return true;
    }
    rewrite_other_end(rt, x_owner, x, z, from, n, move_error, skip_error);
    return true;
}

// The descriptor of a variable or temporary owner whose number is in its table.
inline uint8_t* descriptor_of(Runtime& rt, uint32_t owner) {
    if (owner >= ChainMemo::temp_owner_base) return &rt.ssvindex[6u * (owner - ChainMemo::temp_owner_base)];
    return &rt.svindex[6u * (owner - 1)];
}

// Remembers a temporary's chain after a copy of s characters from owner z_owner (0: a
// text that is no variable or other temporary): when that was z's whole text and z's memo
// still holds, each text is the start of the other.
[[gnu::always_inline]] inline void remember_copy(Runtime& rt, uint32_t t_owner, uint8_t const* d, uint32_t z_owner,
                                                 uint32_t s) {
    remember_chain(rt, t_owner, d, ++rt.memo_stamps);
    if (z_owner == 0) return;
    ChainMemo* const z = chain_memo::valid(rt, z_owner, descriptor_of(rt, z_owner));
    ChainMemo* const x = chain_memo::valid(rt, t_owner, d);
    if (z != nullptr && x != nullptr && z->length == s) chain_memo::note_start_of(t_owner, *x, z_owner, *z);
}


// A temporary x (descriptor d, number tonum) copied from z, when x's old text and z's are
// known to start alike (z's read as `from`). False: not done, nothing changed.
[[gnu::always_inline]] inline bool copy_over_memo(Runtime& rt, uint8_t* d, uint16_t tonum, uint32_t t_owner, ChainMemo& x, uint32_t z_owner,
                    ChainMemo& z, SourceOwner from) {
    if (!rewrite_known_start(rt, d, t_owner, x, z, from, z.length, 0, 245, 244)) return false;
    rt.temp_chain_end = {tonum, x.first, x.length, x.last, used_in_last(x.length)};
    x.stamp = ++rt.memo_stamps;
    chain_memo::note_start_of(t_owner, x, z_owner, z);
    return true;
}

// A temporary (descriptor d) copied from a variable or another temporary, when the
// temporary's old text and the source's are known to start alike. False: not done, nothing
// changed.
[[gnu::always_inline]] inline bool copy_over_known_start(Runtime& rt, uint8_t* d, uint16_t tonum, uint8_t type1,
                                                         uint16_t fromnum) {
    bool const from_var = type1 == tag::string_var;
    if (!from_var && (type1 != tag::string_temp || fromnum == tonum)) return false;
    if (fromnum >= (from_var ? rt.svindexmax : rt.ssvindexmax)) return false;
    uint32_t const t_owner = temp_owner(tonum);
    uint32_t const z_owner = from_var ? var_owner(fromnum) : temp_owner(fromnum);
    ChainMemo* const x = chain_memo::valid(rt, t_owner, d);
    if (x == nullptr || x->length == 0) return false;
    ChainMemo* const z = chain_memo::valid(rt, z_owner, descriptor_of(rt, z_owner));
    if (z == nullptr || !chained(z_owner, z->length) || !chain_memo::one_starts_the_other(t_owner, *x, z_owner, *z))
        return false;
    return copy_over_memo(rt, d, tonum, t_owner, *x, z_owner, *z, {type1, fromnum, 514, false});
}

// Variable x (descriptor d) given the first n characters of temporary z (number temp), when
// x's old text and z's are known to start alike. False: not done, nothing changed.
[[gnu::always_inline]] inline bool store_over_memo(Runtime& rt, uint8_t* d, uint32_t v_owner, ChainMemo& x, uint32_t t_owner, ChainMemo& z,
                     uint16_t temp, uint32_t n) {
    uint32_t const s = std::min(rt.firstemptyblock, x.first);
    if (!rewrite_known_start(rt, d, v_owner, x, z, {tag::string_temp, temp, 515, true}, n, s, 242, 243))
        return false;
    rt.firstemptyblock = x.last + 1;
    x.stamp = ++rt.memo_stamps;
    chain_memo::note_start_of(v_owner, x, t_owner, z);
    return true;
}

// A variable (descriptor d) given the text of a temporary, when the variable's old text and
// the temporary's are known to start alike. False: not done, nothing changed.
[[gnu::always_inline]] inline bool store_temp_over_known_start(Runtime& rt, uint8_t* d, uint16_t number,
                                                               uint16_t temp) {
    if (temp >= rt.ssvindexmax) return false;
    uint32_t const v_owner = var_owner(number);
    uint32_t const t_owner = temp_owner(temp);
    ChainMemo* const x = chain_memo::valid(rt, v_owner, d);
    if (x == nullptr || !chained(v_owner, x->length)) return false;
    ChainMemo* const z = chain_memo::valid(rt, t_owner, &rt.ssvindex[6u * temp]);
    if (z == nullptr) return false;
    uint32_t const n = std::min(z->length, rt.maxstringlen);
    if (n < 4 || !chain_memo::one_starts_the_other(v_owner, *x, t_owner, *z)) return false;
    return store_over_memo(rt, d, v_owner, *x, t_owner, *z, temp, n);
}

// Takes the next free block after `last`, the full last block of the owner's chain, as the
// fill would (with its errors when the search fails), links it and marks it the end.
uint32_t take_next_block(Runtime& rt, uint32_t owner, uint32_t last, unsigned move_error, unsigned skip_error);

// Whether len characters (a function's result) can be appended to temporary x's own chain
// by append_few: up to 6, in its last block or in one block more after a full one.
// `used`: the characters in its last block.
// OneChar: a single character that lies outside the area, which always fits.
template <bool OneChar = false>
[[gnu::always_inline]] inline bool few_to_append(Runtime const& rt, ChainMemo const& x, uint32_t used, uint8_t const* chars,
                                                 uint32_t len) {
    if constexpr (OneChar) return x.length > 0 && x.length + 1 <= 65535;
    return x.length > 0 && x.length + len <= 65535 && len <= chars_per_block &&
           (used == chars_per_block || used + len <= chars_per_block) && !inside_area(rt, chars);
}

// Appends them (few_to_append holds): into the last block, or into the next free block when
// that one is full.
// With NoteEnd false the caller forgets where the temporary's chain ends right after.
template <bool NoteEnd = true>
[[gnu::always_inline]] inline void append_few(Runtime& rt, uint8_t* d, uint16_t tonum, uint32_t owner, ChainMemo& x,
                                              uint32_t used, uint8_t const* chars, uint32_t len) {
    uint32_t const length = x.length + len;
    set_desc_length(d, length);
    if (used + len > chars_per_block) {
        // The search for the next block may fail, as it would after the descriptor was written.
        x.epoch = 0;
        cover_area(rt);
        x.last = take_next_block(rt, owner, x.last, 245, 244);
        x.epoch = rt.memo_epoch;
        used = 0;
    }
    copy_few(MemoKeepingWriter::bytes(rt) + 8 * std::size_t{x.last} + 2 + used, chars, len);
    x.length = length;
    x.prefix_owner = 0;
    if constexpr (NoteEnd) rt.temp_chain_end = {tonum, x.first, length, x.last, used + len};
}

// An append of a few characters to a temporary whose chain is its own.
[[gnu::always_inline]] inline bool append_to_own_chain(Runtime& rt, uint8_t* d, uint16_t tonum, uint8_t const* chars,
                                                       uint32_t len) {
    uint32_t const owner = temp_owner(tonum);
    ChainMemo* const x = chain_memo::valid(rt, owner, d);
    if (x == nullptr) return false;
    uint32_t const used = used_in_last(x->length);
    if (!few_to_append(rt, *x, used, chars, len)) return false;
    append_few(rt, d, tonum, owner, *x, used, chars, len);
    return true;
}

// A = A + X where the temporary already holds A's text and both chains are the heap's own,
// and X is a few characters: the copy of A into the temporary leaves every byte as it is,
// and the append and the store write X at the ends of both chains. The three steps are
// those of stringtosv and putstring_from_temp without their lookups, in their order. False,
// with nothing changed, for any other case.
template <bool OneChar>
[[gnu::always_inline]] inline bool append_onto_own_texts(Runtime& rt, uint16_t number, uint16_t temp,
                                                         uint8_t const* chars, uint32_t len, uint16_t store_at) {
    if constexpr (OneChar) len = 1;
    // An empty X: the copy and the store rewrite the same blocks and no block is added, even
    // after a full last block; the plain route does exactly that.
    if (len == 0) return false;
    if (number >= rt.svindexmax || temp >= rt.ssvindexmax) return false;
    uint8_t* const vd = &rt.svindex[6u * number];
    uint8_t* const td = &rt.ssvindex[6u * temp];
    uint32_t const v_owner = var_owner(number);
    uint32_t const t_owner = temp_owner(temp);
    ChainMemo* const v = chain_memo::valid(rt, v_owner, vd);
    ChainMemo* const t = chain_memo::valid(rt, t_owner, td);
    if (v == nullptr || t == nullptr || v->length < 4 || t->length != v->length ||
        !chain_memo::one_starts_the_other(t_owner, *t, v_owner, *v) || v->length + len > rt.maxstringlen) [[unlikely]]
        return false;
    uint32_t const used = used_in_last(t->length);  // in both last blocks
    if (!few_to_append<OneChar>(rt, *t, used, chars, len)) [[unlikely]]
        return false;
    // With every block from the first up to both last blocks in use, the copy's release and
    // search take the temporary's blocks again, and the store's those of the variable (the
    // append between them only takes blocks).
    if (!taken_up_to(rt, 0, std::max(t->last, v->last))) [[unlikely]]
        return false;
    // The copy: the same text over the same blocks.
    note_release(rt, t->first);
    t->stamp = ++rt.memo_stamps;
    // X goes after the characters of the last blocks, or at the start of one block more.
    bool const new_block = used == chars_per_block;
    uint32_t const at = new_block ? 0 : used;
    append_few<false>(rt, td, temp, t_owner, *t, used, chars, len);  // the store's release forgets it
    // The store of the temporary into the variable: its old text is the temporary's start,
    // so only X is written, as store_over_memo would, but without reading it back from the
    // temporary's chain.
    rt.runpoint = store_at;
    note_release(rt, v->first);
    set_desc_length(vd, t->length);
    if (new_block) {
        v->epoch = 0;
        unlink_block(rt, v->last);  // the old last block waits for its link, as after the release
        v->last = take_next_block(rt, v_owner, v->last, 242, 243);
        v->epoch = rt.memo_epoch;
    }
    copy_few(MemoKeepingWriter::bytes(rt) + 8 * std::size_t{v->last} + 2 + at, chars, len);
    if (v->in_one_piece) add_to_one_piece(rt.var_texts[number], v->length, chars, len);
    v->length = t->length;
    rt.firstemptyblock = v->last + 1;
    v->stamp = ++rt.memo_stamps;
    chain_memo::note_start_of(v_owner, *v, t_owner, *t);
    return true;
}

}  // namespace string_heap
