// The block area's searches, fills and releases (string_heap_blocks.h states the invariant:
// the used-block bitmap says exactly which links are not 0, so the searches find what a scan
// of the links would, and every block number is checked before it is used).
#include "core/store/string_heap_blocks.h"

#include <algorithm>

#include "core/interp/errors.h"
#include "core/store/chain_memo.h"
#include "core/store/string_source.h"

namespace string_heap {

void corrupt_chain(Runtime& rt) { fatal_error(rt, err::string_area_corrupt); }

namespace {

// The Windows run-time grows its text area in steps of at least 5000 usable bytes up to
// 60000; the DOS run-time's area is fixed.
void moresvdata(Runtime& rt, uint32_t theneed) {
    if (rt.svdatamax >= rt.traits.area_limit) fatal_error(rt, err::string_area_limit);
    theneed = std::max<uint32_t>(theneed, rt.traits.growth_step);
    MemoKeepingWriter::grow(rt, rt.traits.area_allocation_factor * static_cast<std::size_t>(theneed));
    rt.svdatamax += theneed;
}

// The candidate block c lies beyond the usable area: an area that grows grows, one that
// cannot is exhausted and the run ends with `error`.
void at_limit(Runtime& rt, uint32_t c, unsigned error) {
    while (beyond_limit(rt, c)) {
        if (rt.traits.areas_grow) moresvdata(rt, 8 * c - rt.svdatamax + 16);
        else fatal_error(rt, error);
    }
}

}  // namespace

uint32_t find_free(Runtime& rt, uint32_t c, unsigned skip_error) {
    c = next_unused(rt, c);
    if (beyond_limit(rt, c)) at_limit(rt, c, skip_error);
    return c;
}

uint32_t next_free_at_limit(Runtime& rt, uint32_t current, unsigned move_error, unsigned skip_error) {
    uint32_t c = current + 1;
    if (beyond_limit(rt, c)) at_limit(rt, c, move_error);
    return find_free(rt, c, skip_error);
}

}  // namespace string_heap

// The next 6 characters when they lie together in one block or in a flat text. `area` and
// `blocks` are the string text area as it is now.
inline uint8_t const* StringSource::whole_block(uint8_t const* area, uint32_t blocks) {
    if (m_left < string_heap::chars_per_block) return nullptr;
    if (m_flat != nullptr) {
        uint8_t const* p = m_flat;
        m_flat += string_heap::chars_per_block;
        m_left -= string_heap::chars_per_block;
        return p;
    }
    uint32_t b = m_block;
    if (m_in_block == string_heap::chars_per_block) b = static_cast<uint32_t>(area[8 * b] << 8 | area[8 * b + 1]);
    else if (m_in_block != 0) return nullptr;
    if (b >= blocks) [[unlikely]]
        string_heap::corrupt_chain(m_rt);
    m_block = b;
    m_in_block = string_heap::chars_per_block;
    m_left -= string_heap::chars_per_block;
    return area + 8 * b + 2;
}

namespace string_heap {

namespace {

// The block after the full block `dst` that a scan would take next, past the quick test of
// the very next block: first free block above, growth or exhaustion at the limit, and the
// check of the number. `v` is refreshed when the area grows.
[[gnu::noinline]] uint32_t next_free_slow(Runtime& rt, MemoKeepingWriter& v, uint32_t dst, unsigned move_error,
                                          unsigned skip_error) {
    uint32_t next = v.next_unused(dst + 1);
    if (next >= v.usable) [[unlikely]] {
        next = next_free_at_limit(rt, dst, move_error, skip_error);
        v = MemoKeepingWriter(rt);
    }
    v.check(next);
    return next;
}

// The free bits of bitmap word wi, counting only blocks from `from` up and below `limit`.
inline uint64_t free_in_word(uint64_t used, std::size_t wi, std::size_t from, std::size_t limit) {
    std::size_t const base = wi * 64;
    uint64_t const from_mask = ~uint64_t{0} << (from - base);
    uint64_t const limit_mask = limit >= base + 64 ? ~uint64_t{0} : limit <= base ? 0 : (uint64_t{1} << (limit - base)) - 1;
    return ~used & from_mask & limit_mask;
}

// The link bytes of a block in place; the block's word was stored just before (with other
// bytes in those places), so this is one more small store.
inline void store_link(uint8_t* block, uint16_t link) {
    block[0] = static_cast<uint8_t>(link >> 8);
    block[1] = static_cast<uint8_t>(link);
}

// Fills whole blocks while at least 6 characters are left: the source is flat or stands at a
// block boundary of its chain, and `dst` is an empty block. A block is written once, link
// and characters in one 8-byte store, as soon as the block after it is known; the last one
// gets its characters only (the caller writes the end mark). The steps happen in the order
// of the piecewise loop in fill_chain (source block read before it could be overwritten,
// characters in place before a search that may fail), so even a damaged chain or a run out
// of space leaves the same bytes behind. Returns the end: the full last block when the
// count is used up, else the next empty block with fewer than 6 characters still to come.
// Everything the loop needs is in locals: a store through a byte pointer could alias any
// field in memory, which would then be loaded again after every block.
template <bool Chained>
[[gnu::noinline]] ChainEnd fill_whole_blocks(Runtime& rt, MemoKeepingWriter& v, uint32_t first, StringSource& source,
                                             uint32_t& count, unsigned move_error, unsigned skip_error) {
    StringSource::Cursor c = source.cursor();
    uint8_t* area = v.area;
    std::size_t blocks = v.blocks;
    std::size_t quick_limit = std::min(v.usable, v.blocks);
    uint32_t whole = count / chars_per_block;  // blocks the loop fills
    uint32_t const tail = count % chars_per_block;
    std::size_t b = c.block;
    bool follow = c.in_block == chars_per_block;
    uint8_t const* flat = c.flat;
    std::size_t dst = first;
    // The bitmap word of dst, kept here and written back before anything else looks at it:
    // `free` holds its clear bits from dst up that lie below the quick limit (dst is the
    // lowest), `taken_from` what `free` was when the loop came to the word; the bits gone
    // since are the blocks linked, whose used bits are to be set.
    std::size_t wi = dst / 64;
    std::size_t base = wi * 64;
    uint64_t used = v.bits[wi];
    uint64_t free = free_in_word(used, wi, dst, quick_limit);
    uint64_t taken_from = free;
    auto write_back = [&] { v.bits[wi] = used | (taken_from & ~free); };
    // The next 6 characters of the source as a block word.
    auto take = [&]() -> uint64_t {
        if constexpr (Chained) {
            if (follow) b = link_at(area + 8 * b);
            follow = true;
            if (b >= blocks) [[unlikely]] {
                write_back();
                corrupt_chain(rt);
            }
            return load_block(area + 8 * b);
        } else {
            uint64_t const w = flat_block(flat);
            flat += chars_per_block;
            return w;
        }
    };
    // Every block but a last one that ends the text is linked to the next.
    for (uint32_t linked = tail == 0 ? whole - 1 : whole; linked > 0; --linked) {
        uint64_t const w = take();
        // Mostly the very next block is free, or (texts taking turns) one a little above in
        // the same word of the bitmap. Elsewhere (another word, the limit) the full search.
        uint64_t const above = free & (free - 1);
        std::size_t next;
        if (above != 0) [[likely]] {
            next = base + static_cast<uint32_t>(__builtin_ctzll(above));
            store_block(area + 8 * dst, w);
            store_link(area + 8 * dst, static_cast<uint16_t>(next));
            free = above;
        } else {
            write_back();
            uint8_t* const to = area + 8 * dst;
            store_block(to, (w & chars_mask) | (load_block(to) & link_mask));
            next = next_free_slow(rt, v, static_cast<uint32_t>(dst), move_error, skip_error);
            area = v.area;
            blocks = v.blocks;
            quick_limit = std::min(v.usable, v.blocks);
            store_link(area + 8 * dst, static_cast<uint16_t>(next));
            v.bits[dst / 64] |= block_bit(static_cast<uint32_t>(dst));
            wi = next / 64;
            base = wi * 64;
            used = v.bits[wi];
            free = free_in_word(used, wi, next, quick_limit);
            taken_from = free;
        }
        dst = next;
    }
    // The last block: its characters only (the caller writes the end mark, or an append
    // goes on filling it). A chained source's last characters start its next block; a flat
    // one's are left to the piecewise loop, which will not read past the text.
    bool const last_here = tail == 0 || Chained;
    uint32_t const in_last = !last_here ? 0 : tail == 0 ? chars_per_block : tail;
    if (last_here) {
        uint64_t const mask = prefix_masks[in_last];
        uint64_t const w = take();
        uint8_t* const to = area + 8 * dst;
        store_block(to, (w & mask) | (load_block(to) & ~mask));
    }
    write_back();
    if constexpr (Chained) {
        c.block = static_cast<uint32_t>(b);
        c.in_block = in_last;
    } else {
        c.flat = flat;
    }
    uint32_t const filled = last_here ? count : count - tail;
    c.left -= filled;
    source.set_cursor(c);
    count -= filled;
    return {static_cast<uint32_t>(dst), in_last};
}

}  // namespace

ChainEnd fill_chain(Runtime& rt, ChainEnd at, StringSource& source, uint32_t count, unsigned move_error,
                    unsigned skip_error) {
    if (count == 0) return at;
    StringSource::Cursor c = source.cursor();
    if (c.flat != nullptr && at.used + count <= chars_per_block) {  // a few characters into this block
        check_block(rt, at.block);
        copy_few(MemoKeepingWriter::bytes(rt) + 8 * std::size_t{at.block} + 2 + at.used, c.flat, count);
        c.flat += count;
        c.left -= count;
        source.set_cursor(c);
        return {at.block, at.used + count};
    }
    MemoKeepingWriter v(rt);
    v.check(at.block);
    bool const boundary = c.flat != nullptr || c.in_block == 0 || c.in_block == chars_per_block;
    if (count >= chars_per_block && boundary && (at.used == 0 || at.used == chars_per_block)) {
        if (at.used == chars_per_block) {
            uint32_t const next = next_free_slow(rt, v, at.block, move_error, skip_error);
            v.set_link(at.block, static_cast<uint16_t>(next));
            at = {next, 0};
        }
    }
    // The block loop counts on its first block being free in the bitmap, as every block the
    // searches hand out is; an area whose bitmap says otherwise takes the piecewise loop.
    if (count >= chars_per_block && boundary && at.used == 0 && (v.bits[at.block / 64] & block_bit(at.block)) == 0) {
        if (c.flat != nullptr) at = fill_whole_blocks<false>(rt, v, at.block, source, count, move_error, skip_error);
        else at = fill_whole_blocks<true>(rt, v, at.block, source, count, move_error, skip_error);
    }
    while (count > 0) {
        if (at.used == chars_per_block) {
            uint32_t next = v.next_unused(at.block + 1);
            if (next >= v.usable) [[unlikely]] {
                next = next_free_at_limit(rt, at.block, move_error, skip_error);
                v = MemoKeepingWriter(rt);
            }
            v.check(next);
            v.set_link(at.block, static_cast<uint16_t>(next));
            at = {next, 0};
        }
        if (at.used == 0) {
            if (uint8_t const* whole = source.whole_block(v.area, v.blocks)) {
                std::memcpy(v.chars(at.block), whole, chars_per_block);
                at.used = chars_per_block;
                count -= chars_per_block;
                continue;
            }
        }
        uint32_t n = 0;
        uint8_t const* from = source.piece(std::min(chars_per_block - at.used, count), n);
        copy_chars(v.chars(at.block) + at.used, from, n);
        at.used += n;
        count -= n;
    }
    return at;
}

// Frees the chain from block b: every block's link set to 0 and its used bit cleared, until
// the end mark or a free block, or (ToEnd false) once `length` characters are passed. A
// damaged chain may loop, so the walk ends after as many blocks as the area holds. The
// bitmap word of the current block is kept in a register (chains mostly stay within a
// word for many blocks) and written back whenever the walk leaves it.
template <bool ToEnd>
void release_blocks(Runtime& rt, std::size_t b, uint32_t length) {
    MemoKeepingWriter const v(rt);
    uint8_t* const area = v.area;
    uint64_t* const bits = v.bits;
    std::size_t const blocks = v.blocks;
    std::size_t guard = blocks + 1;
    constexpr std::size_t no_word = ~std::size_t{0};
    std::size_t wi = no_word;
    uint64_t word = 0;
    uint32_t dropped = 0;
    std::size_t lowest = b;  // a damaged chain may lead down
    for (;;) {
        if (b >= blocks) [[unlikely]] {
            if (wi != no_word) bits[wi] = word;
            note_freed(rt, static_cast<uint32_t>(lowest));
            corrupt_chain(rt);
        }
        lowest = std::min(lowest, b);
        if (b / 64 != wi) {
            if (wi != no_word) bits[wi] = word;
            wi = b / 64;
            word = bits[wi];
        }
        chain_memo::touch(rt, b, dropped);
        uint8_t* const p = area + 8 * b;
        uint16_t const link = link_at(p);
        p[0] = 0;
        p[1] = 0;
        word &= std::rotl(~uint64_t{1}, static_cast<int>(b % 64));
        if constexpr (ToEnd) {
            if (--guard == 0) break;
        } else {
            if (length <= chars_per_block) break;
            length -= chars_per_block;
        }
        if (link == end_mark || link == 0) break;  // the end, or a chain shorter than its length
        b = link;
    }
    bits[wi] = word;
    note_freed(rt, static_cast<uint32_t>(lowest));
}

template void release_blocks<true>(Runtime&, std::size_t, uint32_t);
template void release_blocks<false>(Runtime&, std::size_t, uint32_t);

void release_chain_to_end(Runtime& rt, uint32_t f) {
    note_release(rt, f);
    release_blocks<true>(rt, f, 0);
}

void store_in_blocks(Runtime& rt, uint8_t* d, StringSource& source, unsigned move_error, unsigned skip_error) {
    uint32_t const b = find_free(rt, rt.firstemptyblock, skip_error);
    set_desc_block(d, b);
    ChainEnd const end = fill_chain(rt, {b, 0}, source, source.left(), move_error, skip_error);
    set_link(rt, end.block, end_mark);
    rt.firstemptyblock = end.block + 1;
}

}  // namespace string_heap
