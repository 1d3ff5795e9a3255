// Rewriting a chain in place (string_heap_in_place.h states the invariant: the bytes, the
// bitmap, the descriptor and firstemptyblock come out as the release-and-search leaves them).
#include "core/store/string_heap_in_place.h"

#include <cstring>

#include "core/store/string_source.h"

namespace string_heap {

void release_recorded(MemoKeepingWriter const& v, OldChain const& c, uint32_t from) {
    if (from < c.count) note_freed(*v.rt, c.blocks[from]);  // the lowest: the chain ascends
    for (uint32_t j = from; j < c.count; ++j) {
        uint32_t const b = c.blocks[j];
        v.area[8 * b] = 0;
        v.area[8 * b + 1] = 0;
        v.bits[b / 64] &= ~block_bit(b);
    }
}

namespace {

// The last characters (1 to 6) of a text into the first positions of a block.
inline void store_tail(uint8_t* block, uint64_t w, uint32_t n) {
    uint64_t const mask = prefix_masks[n];
    store_block(block, (w & mask) | (load_block(block) & ~mask));
}

// Whether a chained source may go on reading block `next` while the store rewrites C[i]
// (`here` points at C[i]): the block must lie in the area and not among C[i], C[i+1], ...,
// whose links the release would have cleared before the source came to them. (A source
// block among C[0..i-1] reads what the release-and-search would have written there.) Mostly
// one or two compares settle it (the sentinel after the old blocks is the end of the area,
// so a block below one of them lies in the area); above C[i+1] a search that only climbs,
// so the source blocks it checks must climb too.
struct SourceCheck {
    std::size_t blocks;
    uint32_t const* later;  // the first old block not below the block `searched`
    std::size_t searched = 0;

    bool outside_rest(std::size_t next, uint32_t const* here) {
        return next < here[0] || (next != here[0] && (next < here[1] || outside_further(next, here)));
    }
    [[gnu::noinline]] bool outside_further(std::size_t next, uint32_t const* here) {
        if (next == here[1] || next >= blocks || next <= searched) return false;
        if (later < here + 2) later = here + 2;
        while (*later < next) ++later;
        searched = next;
        return *later != next;
    }
};

// Writes the source's characters, 6 per block, into C[0], C[1], ... while the search would
// take that block (below `taken_below`) and, for a chained source, SourceCheck lets it read
// on. Returns the blocks written; the cursor stands after their characters. Everything the
// loops use is in locals, since a store through a byte pointer could alias any field.
template <bool Chained>
uint32_t rewrite_blocks(MemoKeepingWriter const& v, OldChain const& c, uint32_t taken_below,
                        StringSource::Cursor& cursor, uint32_t count) {
    uint8_t* const area = v.area;
    uint32_t const* const old = c.blocks.data();
    uint32_t const wanted = blocks_for(count);
    uint32_t m = std::min(wanted, c.count);
    while (m > 0 && old[m - 1] >= taken_below) --m;  // the chain is ascending
    uint32_t const full = m == wanted ? m - 1 : m;
    uint32_t const tail = count - chars_per_block * (wanted - 1);
    auto chars_of = [area](std::size_t b) { return area + 8 * b + 2; };
    uint32_t const* at = old;
    uint32_t const* const full_end = old + full;
    if constexpr (Chained) {
        SourceCheck check{linkable_blocks(v), old};
        std::size_t next = cursor.block;
        std::size_t read = 0;  // the source block read last
        for (; at != full_end; ++at) {
            if (!check.outside_rest(next, at)) break;
            std::memcpy(chars_of(*at), chars_of(next), chars_per_block);
            read = next;
            next = link_at(area + 8 * next);
        }
        if (at == full_end && m == wanted && check.outside_rest(next, at)) {
            store_tail(area + 8 * std::size_t{*at}, load_block(area + 8 * next), tail);
            read = next;
            ++at;
        }
        if (at != old) {
            cursor.block = static_cast<uint32_t>(read);
            cursor.in_block = at == old + wanted ? tail : chars_per_block;
        }
    } else {
        uint8_t const* flat = cursor.flat;
        for (; at != full_end; ++at, flat += chars_per_block)
            std::memcpy(chars_of(*at), flat, chars_per_block);
        if (m == wanted) {
            copy_few(chars_of(*at), flat, tail);
            flat += tail;
            ++at;
        }
        cursor.flat = flat;
    }
    auto const done = static_cast<uint32_t>(at - old);
    cursor.left -= done == wanted ? count : chars_per_block * done;
    return done;
}

}  // namespace

bool store_over_old_chain(Runtime& rt, uint8_t* d, OldChain const& c, uint32_t s, StringSource& source,
                          uint32_t count, unsigned move_error, unsigned skip_error, ChainEnd& end) {
    MemoKeepingWriter const v(rt);
    uint32_t const taken_below = std::min(v.next_unused(s), v.usable);
    StringSource::Cursor cursor = source.cursor();
    uint32_t done = 0;
    if (cursor.flat != nullptr) {
        if (!inside_area(rt, cursor.flat)) done = rewrite_blocks<false>(v, c, taken_below, cursor, count);
    } else if (cursor.in_block == 0) {
        done = rewrite_blocks<true>(v, c, taken_below, cursor, count);
    }
    uint32_t const wanted = blocks_for(count);
    if (done == 0) {
        release_recorded(v, c, 0);
        return false;
    }
    set_desc_block(d, c.blocks[0]);
    source.set_cursor(cursor);
    if (done == wanted) {
        release_recorded(v, c, done);
        end = {c.blocks[done - 1], count - chars_per_block * (done - 1)};
        return true;
    }
    // The last block written is full and waits for its link, as after the search's failure
    // to find the next block; the search from there sees the released blocks as free.
    release_recorded(v, c, done - 1);
    end = fill_chain(rt, {c.blocks[done - 1], chars_per_block}, source, count - chars_per_block * done,
                     move_error, skip_error);
    return true;
}

void store_over_owner(Runtime& rt, uint8_t* d, OldChain const& chain, StringSource& source,
                      unsigned move_error, unsigned skip_error) {
    ChainEnd end{};
    uint32_t const s = rt.firstemptyblock;
    if (!store_over_old_chain(rt, d, chain, s, source, source.left(), move_error, skip_error, end)) {
        store_in_blocks(rt, d, source, move_error, skip_error);
        return;
    }
    set_link(rt, end.block, end_mark);
    rt.firstemptyblock = end.block + 1;
}

}  // namespace string_heap
