#pragma once
// Rewriting a chain in place: a store over an owner's old chain writes the new text into the
// old blocks themselves where the release of the old chain and the search for new blocks
// would take those very blocks again.
//
// A store releases the owner's old chain C[0] < C[1] < ... and then takes the lowest free
// blocks from its search start s upward. When every block from s up to C[i] was in use
// before the release, the blocks it takes first are C[0], ..., C[i] themselves: a store can
// then write the new characters straight into them (their links already lead from one to
// the next), end the text where it ends, and give back only the old blocks it does not
// need. It stops doing so at the first block the search would not have taken, or whose
// source would read differently; from there the release is completed and the usual fill
// goes on.
//
// Invariant: a store over an old chain leaves every byte of the area, the used-block bitmap,
// the descriptor, firstemptyblock and the error that ends a run out of space exactly as the
// release followed by the search and fill would, also over a damaged chain (which it does
// not rewrite) and when its source lies in the blocks being rewritten.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/store/chain_memo.h"
#include "core/store/string_heap_blocks.h"

namespace string_heap {

// The old chain as its release walks it, when that walk is sound: every block inside the
// area and every link leading to a higher block, so that the release frees exactly these
// blocks and touches no other. The sentinel after them is the first block number that no
// link can name (linkable_blocks).
struct OldChain {
    static constexpr uint32_t capacity = 512;
    uint32_t count = 0;
    std::array<uint32_t, capacity + 1> blocks;
};

// Block numbers a link can name: below this an end mark can never pass for a block.
inline std::size_t linkable_blocks(MemoKeepingWriter const& v) { return std::min<std::size_t>(v.blocks, end_mark); }

// Walks the chain from `first` as release_blocks does: to the end mark (Counted false), or
// over `most` blocks; a link 0 or an end mark ends either walk early. False when the chain is
// damaged, or too long to record: then the store releases it as usual.
template <bool Counted>
[[nodiscard]] inline bool walk_old_chain(MemoKeepingWriter const& v, uint32_t first, uint32_t most, OldChain& c) {
    if constexpr (!Counted) most = OldChain::capacity;
    else if (most > OldChain::capacity) return false;
    uint8_t const* const area = v.area;
    std::size_t const blocks = linkable_blocks(v);
    uint32_t* const out = c.blocks.data();
    std::size_t b = first;
    if (b >= blocks) return false;
    uint32_t n = 0;
    uint32_t dropped = 0;
    for (;;) {
        chain_memo::touch(*v.rt, b, dropped);
        out[n++] = static_cast<uint32_t>(b);
        if (Counted && n == most) break;
        std::size_t const link = link_at(area + 8 * b);
        if (link <= b || link >= blocks) [[unlikely]] {
            if (link == end_mark || link == 0) break;
            return false;
        }
        if (!Counted && n == most) return false;
        b = link;
    }
    c.count = n;
    out[n] = static_cast<uint32_t>(blocks);
    return true;
}

// Gives back the recorded blocks from position `from` on, as their release would.
void release_recorded(MemoKeepingWriter const& v, OldChain const& c, uint32_t from);

// Stores `count` (1 or more) characters of `source`, read from its start, for the owner with
// descriptor d whose old chain is c; the search for its blocks would start at s. The caller
// has done the release's bookkeeping (firstemptyblock, the remembered chain end) but not its
// block writes. Returns true with the end of the new chain (the caller writes the end mark),
// or false when not even the first block could be rewritten: the release is then complete
// and nothing else changed, so the caller stores as usual.
bool store_over_old_chain(Runtime& rt, uint8_t* d, OldChain const& c, uint32_t s, StringSource& source,
                          uint32_t count, unsigned move_error, unsigned skip_error, ChainEnd& end);

// A text of 4 to 6 characters, held in a block word (in bytes 2 to 7, as ShortText holds
// them), over an owner's old text of 4 to 6, which lies in one block b: when every block from
// the search start min(firstemptyblock, b) up to b is in use, the release frees b alone and
// the search takes b again, so the text goes straight into b, which keeps its end mark and
// its used bit. `to_end`: a variable's release follows links to the end mark, so b must carry
// it (an element's stops after the one block its length names). `self`: the owner whose memo
// the caller brings up to date at once (0: none), which the release's walk over b need not
// drop. False, with nothing changed, otherwise: the caller stores as usual. (The bitmap need
// not cover the area: taken_up_to finds a block past it not taken.)
[[gnu::always_inline]] inline bool store_short_over_block(Runtime& rt, uint8_t* d, uint64_t word, uint32_t len,
                                                          bool to_end, uint32_t self) {
    uint32_t const b = desc_block(d);
    if (b >= rt.svdata.size() / 8) [[unlikely]]
        return false;
    uint8_t* const block = MemoKeepingWriter::bytes(rt) + 8 * std::size_t{b};
    uint64_t const old = load_block(block);
    if (to_end && (old & link_mask) != link_mask) [[unlikely]]  // the end mark: both link bytes 0xFF
        return false;
    if (!taken_up_to(rt, std::min(rt.firstemptyblock, b), b)) return false;
    // The release walks b: the memo that claimed it goes, unless it is the caller's.
    if (uint32_t const o = chain_memo::claimant(rt, b); o != 0 && o != self) [[unlikely]]
        chain_memo::drop(rt, o);
    rt.temp_chain_end.temp = TempChainEnd::none;
    set_desc_length(d, len);
    d[3] = 0;  // bytes 4-5 name b already
    uint64_t const mask = prefix_masks[len];
    store_block(block, (word & mask) | (old & chars_mask & ~mask) | link_mask);
    rt.firstemptyblock = b + 1;
    return true;
}

// The same for a flat text that may lie anywhere: not when it lies in the area itself.
[[gnu::always_inline]] inline bool store_short_over_block(Runtime& rt, uint8_t* d, uint8_t const* chars, uint32_t len,
                                                          bool to_end, uint32_t self) {
    if (inside_area(rt, chars)) [[unlikely]]
        return false;
    uint64_t word = 0;
    copy_few(reinterpret_cast<uint8_t*>(&word) + 2, chars, len);
    return store_short_over_block(rt, d, word, len, to_end, self);
}

// A variable or element store of 4 or more characters over an old chain that is sound: the
// release's bookkeeping, then the new text over the old blocks where the search would take
// them (store_over_old_chain). Errors as store_in_blocks.
void store_over_owner(Runtime& rt, uint8_t* d, OldChain const& chain, StringSource& source, unsigned move_error,
                      unsigned skip_error);

}  // namespace string_heap
