#pragma once
// The string heap's chain memos (ChainMemo in store_state.h): finding a valid one, dropping
// one when a store walks over a block it claimed, and forgetting all of them when the area
// or the descriptors change by other means than the heap's own stores (a program load, a
// StringAreaWriter, a test that writes descriptors by hand). The stores that use them are
// in string_heap_memos.h.
#include <cstddef>
#include <cstdint>

#include "core/store/store_state.h"

namespace chain_memo {

inline uint32_t var_owner(uint32_t v) { return 1 + v; }
inline uint32_t temp_owner(uint32_t t) { return ChainMemo::temp_owner_base + t; }

inline ChainMemo* slot(StoreState& s, uint32_t owner) {
    if (owner >= ChainMemo::temp_owner_base) {
        uint32_t const t = owner - ChainMemo::temp_owner_base;
        return t < s.temp_memos.size() ? &s.temp_memos[t] : nullptr;
    }
    uint32_t const v = owner - 1;
    return v < s.var_memos.size() ? &s.var_memos[v] : nullptr;
}

// The owner's slot, made when there is none yet.
ChainMemo& grown_slot(StoreState& s, uint32_t owner);

// The owner's memo when it is valid and agrees with the owner's descriptor d, else null.
inline ChainMemo* valid(StoreState& s, uint32_t owner, uint8_t const* d) {
    ChainMemo* m = slot(s, owner);
    if (m == nullptr || m->epoch != s.memo_epoch) return nullptr;
    if (m->length != static_cast<uint32_t>(d[1] << 8 | d[2]) || m->first != static_cast<uint32_t>(d[4] << 8 | d[5]))
        return nullptr;
    return m;
}

inline void drop(StoreState& s, uint32_t owner) {
    if (ChainMemo* m = slot(s, owner)) m->epoch = 0;
}

// Block b is about to be released or written by a store that reached it by walking a chain:
// whoever's memo claimed it can no longer count on its chain.
inline void touch(StoreState& s, std::size_t b) {
    if (b < s.block_owner.size()) {
        if (uint32_t const o = s.block_owner[b]; o != 0) [[unlikely]]
            drop(s, o);
    }
}

// The owner whose memo claimed block b last, or 0; touch(b) drops its memo.
inline uint32_t claimant(StoreState const& s, std::size_t b) { return b < s.block_owner.size() ? s.block_owner[b] : 0; }

// The same for the blocks of one walk, which mostly belong to one owner: `dropped` is the
// owner this walk has already dropped (0 at its start).
inline void touch(StoreState& s, std::size_t b, uint32_t& dropped) {
    if (b < s.block_owner.size()) {
        if (uint32_t const o = s.block_owner[b]; o != 0 && o != dropped) [[unlikely]] {
            drop(s, o);
            dropped = o;
        }
    }
}

// Whether one of the two texts is known to be the start of the other (so the first
// min(length) characters of both are the same).
inline bool one_starts_the_other(uint32_t x_owner, ChainMemo const& x, uint32_t z_owner, ChainMemo const& z) {
    return (x.prefix_owner == z_owner && x.prefix_stamp == z.stamp) ||
           (z.prefix_owner == x_owner && z.prefix_stamp == x.stamp);
}

// Records that x's text, just stored from z's, is the start of z's text; and, when the two
// are as long, that z's is the start of x's.
inline void note_start_of(uint32_t x_owner, ChainMemo& x, uint32_t z_owner, ChainMemo& z) {
    x.prefix_owner = z_owner;
    x.prefix_stamp = z.stamp;
    if (x.length != z.length) return;
    z.prefix_owner = x_owner;
    z.prefix_stamp = x.stamp;
}

}  // namespace chain_memo

// Every memo becomes invalid: for anything that writes string descriptors without going
// through the store routines (StringAreaWriter calls it for the area's bytes).
void forget_chain_memos(StoreState& s);
