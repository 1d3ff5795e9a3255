#include "core/store/string_heap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/interp/attention.h"
#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/chain_memo.h"
#include "core/store/string_source.h"
#include "core/store/values.h"

// Block b occupies svdata bytes 8b .. 8b+7: a 2-byte big-endian link, then 6 characters.
namespace {

constexpr uint16_t end_mark = 0xFFFF;
constexpr uint32_t chars_per_block = 6;

// The blocks a chained text of n characters occupies.
constexpr uint32_t blocks_for(uint32_t n) { return (n + chars_per_block - 1) / chars_per_block; }

[[noreturn]] void corrupt_chain(Runtime& rt) { fatal_error(rt, err::string_area_corrupt); }

// Every block number taken from a link or a descriptor is checked against the area once,
// here.
inline void check_block(Runtime& rt, uint32_t b) {
    if (b >= rt.svdata.size() / 8) [[unlikely]]
        corrupt_chain(rt);
}

// Blocks past the used-block bitmap count as free; an area set up by hand may have no bitmap
// yet, so every entry point first makes it cover the whole area. Then a block that passed
// check_block also has its bit.
inline void cover_area(Runtime& rt) {
    std::size_t const words = (rt.svdata.size() / 8 + 63) / 64;
    if (rt.used_blocks.size() < words) [[unlikely]]
        rt.used_blocks.resize(words, 0);
}

inline uint64_t block_bit(uint32_t b) { return uint64_t{1} << (b % 64); }

// Blocks below this number lie inside the usable area: a block whose offset 8c is beyond
// svdatamax - 16 is never used.
inline uint32_t usable_blocks(Runtime const& rt) { return rt.svdatamax < 16 ? 0 : (rt.svdatamax - 16) / 8 + 1; }

// The area as the chain loops see it until it next grows. The pointers are copied because
// a character stored through a byte pointer may alias the vectors' own pointers, which
// would then be loaded again after every store.
struct AreaView {
    explicit AreaView(Runtime& rt)
        : rt(&rt), area(rt.svdata.data()), bits(rt.used_blocks.data()), words(rt.used_blocks.size()),
          blocks(static_cast<uint32_t>(rt.svdata.size() / 8)), usable(usable_blocks(rt)) {}

    void check(uint32_t b) const {
        if (b >= blocks) [[unlikely]]
            corrupt_chain(*rt);
    }
    uint8_t* chars(uint32_t b) const { return area + 8 * b + 2; }
    uint16_t link(uint32_t b) const { return static_cast<uint16_t>(area[8 * b] << 8 | area[8 * b + 1]); }
    // Links the checked block b to `link` (another block or the end mark): b is in use.
    void set_link(uint32_t b, uint16_t link) const {
        area[8 * b] = static_cast<uint8_t>(link >> 8);
        area[8 * b + 1] = static_cast<uint8_t>(link);
        bits[b / 64] |= block_bit(b);
    }
    // The first block at or above c whose used bit is clear (blocks past the bitmap are free).
    uint32_t next_unused(uint32_t c) const {
        std::size_t w = c / 64;
        if (w >= words) return c;
        uint64_t free_bits = ~bits[w] & (~uint64_t{0} << (c % 64));
        while (free_bits == 0) {
            if (++w >= words) return static_cast<uint32_t>(w * 64);
            free_bits = ~bits[w];
        }
        return static_cast<uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(free_bits)));
    }

    Runtime* rt;
    uint8_t* area;
    uint64_t* bits;  // covers the area (cover_area)
    std::size_t words;
    uint32_t blocks;
    uint32_t usable;
};

inline uint16_t link_of(Runtime& rt, uint32_t b) {
    check_block(rt, b);
    uint8_t const* p = rt.svdata.data() + 8 * b;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Links block b to `link` (another block or the end mark, never 0): b is in use.
inline void set_link(Runtime& rt, uint32_t b, uint16_t link) {
    check_block(rt, b);
    uint8_t* p = rt.svdata.data() + 8 * b;
    p[0] = static_cast<uint8_t>(link >> 8);
    p[1] = static_cast<uint8_t>(link);
    rt.used_blocks[b / 64] |= block_bit(b);
}

uint32_t desc_block(uint8_t const* d) { return static_cast<uint32_t>(d[4] << 8 | d[5]); }

void set_desc_length(uint8_t* d, uint32_t len) {
    d[0] = 0;
    d[1] = static_cast<uint8_t>(len >> 8);
    d[2] = static_cast<uint8_t>(len);
}

void set_desc_block(uint8_t* d, uint32_t b) {
    d[3] = 0;
    d[4] = static_cast<uint8_t>(b >> 8);
    d[5] = static_cast<uint8_t>(b);
}

// The Windows run-time grows its text area in steps of at least 5000 usable bytes up to
// 60000; the DOS run-time's area is fixed.
void moresvdata(Runtime& rt, uint32_t theneed) {
    if (rt.svdatamax >= rt.traits.area_limit) fatal_error(rt, err::string_area_limit);
    theneed = std::max<uint32_t>(theneed, rt.traits.growth_step);
    rt.svdata.resize(rt.svdata.size() + rt.traits.area_allocation_factor * static_cast<std::size_t>(theneed), 0);
    rt.used_blocks.resize((rt.svdata.size() / 8 + 63) / 64, 0);
    rt.svdatamax += theneed;
}

// The same test as c >= usable_blocks(rt), without the division.
[[nodiscard]] inline bool beyond_limit(Runtime const& rt, uint32_t c) { return 8 * uint64_t{c} + 16 > rt.svdatamax; }

// The candidate block c lies beyond the usable area: an area that grows grows, one that
// cannot is exhausted and the run ends with `error`.
void at_limit(Runtime& rt, uint32_t c, unsigned error) {
    while (beyond_limit(rt, c)) {
        if (rt.traits.areas_grow) moresvdata(rt, 8 * c - rt.svdatamax + 16);
        else fatal_error(rt, error);
    }
}

inline uint32_t next_unused(Runtime& rt, uint32_t c) { return AreaView(rt).next_unused(c); }

// The first free block at or above c, as a scan would find it: every block in between is
// taken, and a block whose bit is clear has link 0. Past the usable area the Windows
// flavour grows it (the blocks gained are free) and the DOS flavour's search fails.
uint32_t find_free(Runtime& rt, uint32_t c, unsigned skip_error) {
    c = next_unused(rt, c);
    if (beyond_limit(rt, c)) at_limit(rt, c, skip_error);
    return c;
}

// Past the usable area: the block after the full block `current` fails with move_error,
// a block further up with skip_error (the Windows flavour grows the area instead).
[[gnu::noinline]] uint32_t next_free_at_limit(Runtime& rt, uint32_t current, unsigned move_error, unsigned skip_error) {
    uint32_t c = current + 1;
    if (beyond_limit(rt, c)) at_limit(rt, c, move_error);
    return find_free(rt, c, skip_error);
}

inline void copy_chars(uint8_t* to, uint8_t const* from, uint32_t n) {
    if (n == chars_per_block) std::memcpy(to, from, chars_per_block);  // one fixed-size move
    else for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

// Up to 6 characters in at most two overlapping moves of each size.
[[gnu::always_inline]] inline void copy_few(uint8_t* to, uint8_t const* from, uint32_t n) {
    if (n == 1) {  // the most common: a character appended
        to[0] = from[0];
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        to[n - 1] = from[n - 1];
    }
}

inline uint16_t link_at(uint8_t const* block) { return static_cast<uint16_t>(block[0] << 8 | block[1]); }

// A whole block as one machine word holding its 8 bytes in memory order.
inline uint64_t load_block(uint8_t const* block) {
    uint64_t w;
    std::memcpy(&w, block, 8);
    return w;
}

// Six characters of a flat text in the character positions of a block word.
inline uint64_t flat_block(uint8_t const* chars) {
    uint64_t w = 0;
    std::memcpy(reinterpret_cast<uint8_t*>(&w) + 2, chars, chars_per_block);
    return w;
}

inline void store_block(uint8_t* block, uint64_t w) { std::memcpy(block, &w, 8); }

// The parts of a block word that hold the link and the characters.
constexpr uint64_t link_mask = std::endian::native == std::endian::little ? 0xFFFF : uint64_t{0xFFFF} << 48;
constexpr uint64_t chars_mask = ~link_mask;

// prefix_masks[n]: the first n character positions of a block word.
constexpr std::array<uint64_t, chars_per_block + 1> prefix_masks = [] {
    std::array<uint64_t, chars_per_block + 1> masks{};
    for (uint32_t n = 0; n <= chars_per_block; ++n) {
        std::array<uint8_t, 8> bytes{};
        for (uint32_t i = 0; i < n; ++i) bytes[2 + i] = 0xFF;
        masks[n] = std::bit_cast<uint64_t>(bytes);
    }
    return masks;
}();

}  // namespace

// The next 6 characters when they lie together in one block or in a flat text. `area` and
// `blocks` are the string text area as it is now.
inline uint8_t const* StringSource::whole_block(uint8_t const* area, uint32_t blocks) {
    if (m_left < chars_per_block) return nullptr;
    if (m_flat != nullptr) {
        uint8_t const* p = m_flat;
        m_flat += chars_per_block;
        m_left -= chars_per_block;
        return p;
    }
    uint32_t b = m_block;
    if (m_in_block == chars_per_block) b = static_cast<uint32_t>(area[8 * b] << 8 | area[8 * b + 1]);
    else if (m_in_block != 0) return nullptr;
    if (b >= blocks) [[unlikely]]
        corrupt_chain(m_rt);
    m_block = b;
    m_in_block = chars_per_block;
    m_left -= chars_per_block;
    return area + 8 * b + 2;
}

namespace {

// Where a chain being written ends: its last block and how many characters that holds.
struct ChainEnd {
    uint32_t block;
    uint32_t used;
};

// The block after the full block `dst` that a scan would take next, past the quick test of
// the very next block: first free block above, growth or exhaustion at the limit, and the
// check of the number. `v` is refreshed when the area grows.
[[gnu::noinline]] uint32_t next_free_slow(Runtime& rt, AreaView& v, uint32_t dst, unsigned move_error,
                                          unsigned skip_error) {
    uint32_t next = v.next_unused(dst + 1);
    if (next >= v.usable) [[unlikely]] {
        next = next_free_at_limit(rt, dst, move_error, skip_error);
        v = AreaView(rt);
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
[[gnu::noinline]] ChainEnd fill_whole_blocks(Runtime& rt, AreaView& v, uint32_t first, StringSource& source,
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

// Writes count characters of source after the end of a chain, taking a new block whenever
// the last one is full. The source never lies in the blocks being written: those were free.
ChainEnd fill_chain(Runtime& rt, ChainEnd at, StringSource& source, uint32_t count, unsigned move_error,
                    unsigned skip_error) {
    if (count == 0) return at;
    StringSource::Cursor c = source.cursor();
    if (c.flat != nullptr && at.used + count <= chars_per_block) {  // a few characters into this block
        check_block(rt, at.block);
        copy_few(rt.svdata.data() + 8 * std::size_t{at.block} + 2 + at.used, c.flat, count);
        c.flat += count;
        c.left -= count;
        source.set_cursor(c);
        return {at.block, at.used + count};
    }
    AreaView v(rt);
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
                v = AreaView(rt);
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
    AreaView const v(rt);
    uint8_t* const area = v.area;
    uint64_t* const bits = v.bits;
    std::size_t const blocks = v.blocks;
    std::size_t guard = blocks + 1;
    constexpr std::size_t no_word = ~std::size_t{0};
    std::size_t wi = no_word;
    uint64_t word = 0;
    uint32_t dropped = 0;
    for (;;) {
        if (b >= blocks) [[unlikely]] {
            if (wi != no_word) bits[wi] = word;
            corrupt_chain(rt);
        }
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
}

// ---- Rewriting a chain in place
//
// A store releases the owner's old chain C[0] < C[1] < ... and then takes the lowest free
// blocks from its search start s upward. When every block from s up to C[i] was in use
// before the release, the blocks it takes first are C[0], ..., C[i] themselves: a store can
// then write the new characters straight into them (their links already lead from one to
// the next), end the text where it ends, and give back only the old blocks it does not
// need. It stops doing so at the first block the search would not have taken, or whose
// source would read differently; from there the release is completed and the usual fill
// goes on, in the very state the release-and-search would have reached at that point.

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
inline std::size_t linkable_blocks(AreaView const& v) { return std::min<std::size_t>(v.blocks, end_mark); }

// Walks the chain from `first` as release_blocks does: to the end mark (Counted false), or
// over `most` blocks; a link 0 or an end mark ends either walk early. False when the chain is
// damaged, or too long to record: then the store releases it as usual.
template <bool Counted>
[[nodiscard]] bool walk_old_chain(AreaView const& v, uint32_t first, uint32_t most, OldChain& c) {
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
void release_recorded(AreaView const& v, OldChain const& c, uint32_t from) {
    for (uint32_t j = from; j < c.count; ++j) {
        uint32_t const b = c.blocks[j];
        v.area[8 * b] = 0;
        v.area[8 * b + 1] = 0;
        v.bits[b / 64] &= ~block_bit(b);
    }
}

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
uint32_t rewrite_blocks(AreaView const& v, OldChain const& c, uint32_t taken_below,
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

// A flat text that lies in the string text area itself could be overwritten by the store.
bool inside_area(Runtime const& rt, uint8_t const* p) {
    auto const at = reinterpret_cast<std::uintptr_t>(p);
    auto const start = reinterpret_cast<std::uintptr_t>(rt.svdata.data());
    return at >= start && at - start < rt.svdata.size();
}

// Stores `count` (1 or more) characters of `source`, read from its start, for the owner with
// descriptor d whose old chain is c; the search for its blocks would start at s. The caller
// has done the release's bookkeeping (firstemptyblock, the remembered chain end) but not its
// block writes. Returns true with the end of the new chain (the caller writes the end mark),
// or false when not even the first block could be rewritten: the release is then complete
// and nothing else changed, so the caller stores as usual.
bool store_over_old_chain(Runtime& rt, uint8_t* d, OldChain const& c, uint32_t s, StringSource& source,
                          uint32_t count, unsigned move_error, unsigned skip_error, ChainEnd& end) {
    AreaView const v(rt);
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

// Releases a variable's chain by following links to the end mark.
void release_chain_to_end(Runtime& rt, uint32_t f) {
    if (f < rt.firstemptyblock) rt.firstemptyblock = f;
    rt.temp_chain_end.temp = TempChainEnd::none;
    release_blocks<true>(rt, f, 0);
}

// Stores the source text (4 or more characters) into fresh blocks for the variable or
// element descriptor d, starting the search at firstemptyblock.
void store_in_blocks(Runtime& rt, uint8_t* d, StringSource& source, unsigned move_error, unsigned skip_error) {
    uint32_t const b = find_free(rt, rt.firstemptyblock, skip_error);
    set_desc_block(d, b);
    ChainEnd const end = fill_chain(rt, {b, 0}, source, source.left(), move_error, skip_error);
    set_link(rt, end.block, end_mark);
    rt.firstemptyblock = end.block + 1;
}

uint8_t* string_var_descriptor(Runtime& rt, uint16_t number, unsigned error) {
    if (number >= rt.svindexmax) fatal_error(rt, error);
    return &rt.svindex[6u * number];
}

uint8_t* string_temp_descriptor(Runtime& rt, uint16_t number, unsigned error) {
    if (number >= rt.ssvindexmax) fatal_error(rt, error);
    return &rt.ssvindex[6u * number];
}

uint8_t* element_descriptor(Runtime& rt, uint32_t thedata) {
    if (static_cast<uint64_t>(thedata) + 6 > rt.freespace.size()) fatal_error(rt, err::subscript_out_of_range);
    return &rt.freespace[thedata];
}


// A variable or element store of 4 or more characters over an old chain that is sound: the
// release's bookkeeping, then the new text over the old blocks where the search would take
// them (store_over_old_chain). Errors as store_in_blocks.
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

// The release's bookkeeping for an old chain whose first block is f.
void note_release(Runtime& rt, uint32_t f) {
    if (f < rt.firstemptyblock) rt.firstemptyblock = f;
    rt.temp_chain_end.temp = TempChainEnd::none;
}

// Sets block b's link to 0 and clears its used bit, as the release of its chain does.
inline void unlink_block(Runtime& rt, uint32_t b) {
    rt.svdata[8 * std::size_t{b}] = 0;
    rt.svdata[8 * std::size_t{b} + 1] = 0;
    rt.used_blocks[b / 64] &= ~block_bit(b);
}

// Takes the next free block after `last`, the full last block of the owner's chain, as the
// fill would (with its errors when the search fails), links it and marks it the end.
uint32_t take_next_block(Runtime& rt, uint32_t owner, uint32_t last, unsigned move_error, unsigned skip_error) {
    uint32_t next = next_unused(rt, last + 1);
    if (beyond_limit(rt, next)) [[unlikely]]  // the search's errors, or a larger area
        next = next_free_at_limit(rt, last, move_error, skip_error);
    set_link(rt, last, static_cast<uint16_t>(next));
    set_link(rt, next, end_mark);
    if (rt.block_owner.size() <= next) rt.block_owner.resize(rt.svdata.size() / 8, 0);
    rt.block_owner[next] = owner;
    return next;
}

// ---- Stores over a chain whose text is known to start like the new one
//
// When a text was copied from another (A$ into a temporary, the temporary with a character
// appended back into A$), the chain memos know that one text is the start of the other.
// Storing the one over the other then changes the old chain only at its end, as long as the
// release-and-search would take the old blocks again in order.

using chain_memo::temp_owner;
using chain_memo::var_owner;

// Whether the owner's text lives in blocks: a variable's of 4 or more characters, any
// temporary's but an empty one's.
bool chained(uint32_t owner, uint32_t length) { return owner >= ChainMemo::temp_owner_base ? length > 0 : length > 3; }

constexpr uint32_t not_sound = 0xFFFFFFFF;

// Claims `count` blocks of a chain the owner's store has just written, from block b on, and
// returns the last; not_sound if the chain is not what a store writes (a link that does not
// climb or leaves the area, a last block without the end mark): then it gets no memo.
uint32_t claim_blocks(Runtime& rt, uint32_t owner, std::size_t b, uint32_t count) {
    AreaView const v(rt);
    if (rt.block_owner.size() < v.blocks) rt.block_owner.resize(v.blocks, 0);
    uint32_t* const owners = rt.block_owner.data();
    if (b >= v.blocks) return not_sound;
    for (;;) {
        owners[b] = owner;
        std::size_t const link = v.link(static_cast<uint32_t>(b));
        if (--count == 0) return link == end_mark ? static_cast<uint32_t>(b) : not_sound;
        if (link <= b || link >= v.blocks) return not_sound;
        b = link;
    }
}

// Records the chain a store has just written for `owner` (descriptor d) in its memo.
void remember_chain(Runtime& rt, uint32_t owner, uint8_t const* d, uint64_t stamp) {
    uint32_t const length = descriptor_length(d);
    uint32_t const first = desc_block(d);
    uint32_t last = first;
    if (chained(owner, length)) {
        last = claim_blocks(rt, owner, first, blocks_for(length));
        if (last == not_sound) return;
    }
    chain_memo::grown_slot(rt, owner) = {rt.memo_epoch, first, last, length, stamp, 0, 0};
}

// The memo of a chain that kept its blocks and perhaps gained some after its old last block
// `old_last` (then claimed here) to end at `last`; its stamp and links are the caller's.
void remember_longer_chain(Runtime& rt, uint32_t owner, ChainMemo& memo, uint32_t old_last, uint32_t old_length,
                           uint32_t last, uint32_t length) {
    bool const grew = blocks_for(length) > blocks_for(old_length);
    bool const sound =
        !grew || claim_blocks(rt, owner, link_of(rt, old_last), blocks_for(length) - blocks_for(old_length)) != not_sound;
    memo.last = last;
    memo.length = length;
    memo.epoch = sound ? rt.memo_epoch : 0;
}

// The block `index` places down the sound chain from `first`.
uint32_t block_down_chain(AreaView const& v, uint32_t first, uint32_t index) {
    uint32_t b = first;
    for (; index > 0; --index) b = v.link(b);
    return b;
}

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
[[gnu::noinline]] void grow_one_piece(TextInOnePiece& text, uint32_t length, uint32_t keep) {
    uint32_t const capacity = std::max({length, 2 * text.capacity, uint32_t{64}});
    std::unique_ptr<uint8_t[]> chars(new uint8_t[capacity]);
    if (keep > 0) std::memcpy(chars.get(), text.chars.get(), keep);
    text.chars = std::move(chars);
    text.capacity = capacity;
}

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

// Whether every block from s up to `last` is in use and lies in the usable area (s is at
// most last): a search from s after the release of a chain whose last block is `last`
// then takes that chain's blocks again, in order.
[[gnu::always_inline]] inline bool taken_up_to(Runtime const& rt, uint32_t s, uint32_t last) {
    std::size_t const last_word = last / 64;
    if (beyond_limit(rt, last) || last_word >= rt.used_blocks.size()) return false;
    uint64_t const* const bits = rt.used_blocks.data();
    std::size_t w = s / 64;
    uint64_t free_bits = ~bits[w] & (~uint64_t{0} << (s % 64));
    for (; w < last_word; free_bits = ~bits[++w])
        if (free_bits != 0) return false;
    uint64_t const up_to_last = ~uint64_t{0} >> (63 - last % 64);
    return (free_bits & up_to_last) == 0;
}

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
        uint8_t* const area = rt.svdata.data();
        uint8_t const* const added = area + 8 * std::size_t{z.last} + 2 + (old_length - z_before_last);
        copy_few(area + 8 * std::size_t{x.last} + 2 + used, added, n - old_length);
        if (x.in_one_piece) add_to_one_piece(rt.var_texts[x_owner - 1], old_length, added, n - old_length);
        x.length = n;
        return true;
    }
    rewrite_other_end(rt, x_owner, x, z, from, n, move_error, skip_error);
    return true;
}

// The rest of rewrite_known_start: a shorter text, or one that goes on past the old last
// block or comes from further back in z.
void rewrite_other_end(Runtime& rt, uint32_t x_owner, ChainMemo& x, ChainMemo const& z, SourceOwner from, uint32_t n,
                       unsigned move_error, unsigned skip_error) {
    uint32_t const first = x.first;
    uint32_t const old_last = x.last;
    uint32_t const old_length = x.length;
    uint32_t const keep = blocks_for(n);
    uint32_t const had = blocks_for(old_length);
    cover_area(rt);
    AreaView const v(rt);
    if (n < old_length) {
        uint32_t const b = keep == had ? old_last : block_down_chain(v, first, keep - 1);
        if (keep < had) release_blocks<false>(rt, v.link(b), old_length - chars_per_block * keep);
        v.set_link(b, end_mark);
        x.last = b;
        x.length = n;
        x.epoch = rt.memo_epoch;
        return;
    }
    uint32_t const z_before_last = chars_per_block * (blocks_for(z.length) - 1);
    x.epoch = 0;
    unlink_block(rt, old_last);  // the old last block waits for its link, as after the release
    if (used_in_last(old_length) == chars_per_block && n - old_length <= chars_per_block &&
        old_length >= z_before_last) {
        // A few characters from z's last block after a full last block: one block more.
        uint32_t const next = take_next_block(rt, x_owner, old_last, move_error, skip_error);
        uint8_t const* const added = rt.svdata.data() + 8 * std::size_t{z.last} + 2 + (old_length - z_before_last);
        copy_few(rt.svdata.data() + 8 * std::size_t{next} + 2, added, n - old_length);
        if (x.in_one_piece) add_to_one_piece(rt.var_texts[x_owner - 1], old_length, added, n - old_length);
        x.last = next;
        x.length = n;
        x.epoch = rt.memo_epoch;
        return;
    }
    // The source from character old_length on: in z's last block, or found by walking.
    StringSource source(rt, from.tag, from.index, 0, nullptr, 0, from.error, from.error, from.cut);
    if (old_length >= z_before_last) source.set_cursor({nullptr, n - old_length, z.last, old_length - z_before_last});
    else source.skip(old_length);
    if (x.in_one_piece) {  // the text in one piece grows by the same characters
        StringSource added = source;
        added.read(one_piece_room(rt.var_texts[x_owner - 1], n, old_length) + old_length, n - old_length);
    }
    ChainEnd const end =
        fill_chain(rt, {old_last, used_in_last(old_length)}, source, n - old_length, move_error, skip_error);
    set_link(rt, end.block, end_mark);
    remember_longer_chain(rt, x_owner, x, old_last, old_length, end.block, n);
}

// The descriptor of a variable or temporary owner whose number is in its table.
uint8_t* descriptor_of(Runtime& rt, uint32_t owner) {
    if (owner >= ChainMemo::temp_owner_base) return &rt.ssvindex[6u * (owner - ChainMemo::temp_owner_base)];
    return &rt.svindex[6u * (owner - 1)];
}

// Remembers a temporary's chain after a copy of s characters from owner z_owner (0: a
// text that is no variable or other temporary): when that was z's whole text and z's memo
// still holds, each text is the start of the other.
void remember_copy(Runtime& rt, uint32_t t_owner, uint8_t const* d, uint32_t z_owner, uint32_t s) {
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
bool copy_over_known_start(Runtime& rt, uint8_t* d, uint16_t tonum, uint8_t type1, uint16_t fromnum) {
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
bool store_temp_over_known_start(Runtime& rt, uint8_t* d, uint16_t number, uint16_t temp) {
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

// Stores the source text for the variable with descriptor d: over its old chain where the
// search would take it again, else by the release and the search.
void write_variable(Runtime& rt, uint8_t* d, StringSource& source) {
    cover_area(rt);
    uint32_t const len = source.length();
    if (rt.rewrite_in_place && descriptor_length(d) >= 4 && len >= 4) {
        OldChain chain;
        if (walk_old_chain<false>(AreaView(rt), desc_block(d), 0, chain)) {
            note_release(rt, chain.blocks[0]);
            set_desc_length(d, len);
            store_over_owner(rt, d, chain, source, 242, 243);
            return;
        }
    }
    if (descriptor_length(d) >= 4) release_chain_to_end(rt, desc_block(d));
    set_desc_length(d, len);
    if (len <= 3) {
        source.read(d + 3, len);
        return;
    }
    store_in_blocks(rt, d, source, 242, 243);
}

// Stores the source text into variable `number` (descriptor d), and remembers the chain.
void store_variable(Runtime& rt, uint16_t number, uint8_t* d, StringSource& source) {
    chain_memo::drop(rt, var_owner(number));
    write_variable(rt, d, source);
    remember_chain(rt, var_owner(number), d, ++rt.memo_stamps);
}

// A flat text as a source; it yields at most 65535 characters, all a descriptor can record.
StringSource text_source(Runtime& rt, uint8_t const* chars, uint32_t len) {
    return StringSource(rt, tag::function, 0, 0, chars, len, 0, 0, false);
}

[[gnu::noinline]] void putstring_in_blocks(Runtime& rt, uint16_t number, uint8_t* d, uint8_t const* chars, uint32_t len) {
    StringSource source = text_source(rt, chars, len);
    store_variable(rt, number, d, source);
}

}  // namespace

void putstring(Runtime& rt, uint16_t number, uint8_t const* chars, uint32_t len) {
    uint8_t* d = string_var_descriptor(rt, number, 511);
    // A short text over a short text: both live in the descriptor, no block is involved.
    if (len <= 3 && descriptor_length(d) <= 3) {
        chain_memo::drop(rt, var_owner(number));
        // chars may be this descriptor's own: all are read before any is written.
        uint8_t const c0 = len > 0 ? chars[0] : 0, c1 = len > 1 ? chars[1] : 0, c2 = len > 2 ? chars[2] : 0;
        set_desc_length(d, len);
        if (len > 0) d[3] = c0;
        if (len > 1) d[4] = c1;
        if (len > 2) d[5] = c2;
        return;
    }
    putstring_in_blocks(rt, number, d, chars, len);
}

void putstring_from_temp(Runtime& rt, uint16_t number, uint16_t temp) {
    string_temp_descriptor(rt, temp, 515);  // the source is checked first
    uint8_t* d = string_var_descriptor(rt, number, 511);
    if (rt.rewrite_in_place && store_temp_over_known_start(rt, d, number, temp)) return;
    // The temporary keeps its blocks, so the variable's release and its new blocks never
    // touch the text being copied.
    StringSource source(rt, tag::string_temp, temp, 0, nullptr, 0, 515, 515, true);
    store_variable(rt, number, d, source);
    ChainMemo* const z = chain_memo::valid(rt, temp_owner(temp), &rt.ssvindex[6u * temp]);
    ChainMemo* const x = chain_memo::valid(rt, var_owner(number), d);
    if (z != nullptr && x != nullptr) chain_memo::note_start_of(var_owner(number), *x, temp_owner(temp), *z);
}

void putastring(Runtime& rt, uint32_t thedata, uint8_t const* chars, uint32_t len) {
    uint8_t* d = element_descriptor(rt, thedata);
    cover_area(rt);
    StringSource source = text_source(rt, chars, len);
    len = source.length();
    uint32_t old = descriptor_length(d);
    OldChain chain;
    bool const over_old = rt.rewrite_in_place && old >= 4 && len >= 4 &&
                          walk_old_chain<true>(AreaView(rt), desc_block(d), blocks_for(old), chain);
    if (over_old) note_release(rt, chain.blocks[0]);
    else if (old >= 4) erasestring(rt, desc_block(d), old);
    else if (old >= 1) std::memset(d, 0, 6);
    set_desc_length(d, len);
    if (len <= 3) {
        if (len > 0) std::memmove(d + 3, chars, len);  // chars may be this descriptor's own
        return;
    }
    if (beyond_limit(rt, rt.firstemptyblock) && rt.traits.warns_past_string_area) {
        rt.host->write_stdout("svdatap error...");
        rt.host->wait_for_key(stop_source(rt));
    }
    if (over_old) store_over_owner(rt, d, chain, source, 525, 241);
    else store_in_blocks(rt, d, source, 525, 241);
}

void erasestring(Runtime& rt, uint32_t block, uint32_t length) {
    cover_area(rt);
    if (block < rt.firstemptyblock) rt.firstemptyblock = block;
    rt.temp_chain_end.temp = TempChainEnd::none;
    if (length > 0) release_blocks<false>(rt, block, length);
}

namespace {

// A copy starts a temporary's chain in the first free block, even for an empty text.
ChainEnd start_temp_chain(Runtime& rt, uint8_t* d) {
    uint32_t const b = find_free(rt, 0, 244);
    set_desc_block(d, b);
    return {b, 0};
}

// An append continues after the l0 characters already in the temporary: where the last
// store into it left them, if that is still so, else found by walking the chain.
// `memo` is the temporary's memo from before the append, if it was valid: then the blocks
// are its own and need not be touched.
ChainEnd end_of_temp_chain(Runtime& rt, uint8_t* d, uint16_t tonum, uint32_t l0, ChainMemo const* memo) {
    uint32_t current = desc_block(d);
    if (memo != nullptr && l0 > 0) return {memo->last, used_in_last(l0)};
    TempChainEnd const& e = rt.temp_chain_end;
    if (l0 > 0 && e.temp == tonum && e.first == current && e.length == l0 && e.last < rt.svdata.size() / 8 &&
        link_at(rt.svdata.data() + 8 * e.last) == end_mark) {
        chain_memo::touch(rt, e.last);
        return {e.last, e.used};
    }
    // An empty temporary names the block its copy chose; should that block have been
    // taken since, start from a free one instead of writing into another text.
    if (l0 == 0 && link_of(rt, current) != 0) {
        current = find_free(rt, 0, 244);
        set_desc_block(d, current);
    }
    uint32_t walked = 0;
    uint32_t dropped = 0;
    while (l0 - walked > chars_per_block) {
        chain_memo::touch(rt, current, dropped);
        current = link_of(rt, current);
        walked += chars_per_block;
    }
    chain_memo::touch(rt, current, dropped);
    return {current, l0 - walked};
}

// The source of a store into a temporary. With `pending` the release of the temporary's old
// chain has not written its blocks yet; a source that cannot be read completes it first, as
// the release comes first in a plain copy.
StringSource copy_source(Runtime& rt, OldChain const* pending, uint8_t type1, uint16_t fromnum,
                         uint32_t sarraye, uint8_t const* chars, uint32_t len) {
    if (pending == nullptr) return StringSource(rt, type1, fromnum, sarraye, chars, len, 514, 514, false);
    try {
        return StringSource(rt, type1, fromnum, sarraye, chars, len, 514, 514, false);
    } catch (...) {
        release_recorded(AreaView(rt), *pending, 0);
        throw;
    }
}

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
    copy_few(rt.svdata.data() + 8 * std::size_t{x.last} + 2 + used, chars, len);
    x.length = length;
    x.prefix_owner = 0;
    if constexpr (NoteEnd) rt.temp_chain_end = {tonum, x.first, length, x.last, used + len};
}

// An append of a few characters to a temporary whose chain is its own.
bool append_to_own_chain(Runtime& rt, uint8_t* d, uint16_t tonum, uint8_t const* chars, uint32_t len) {
    uint32_t const owner = temp_owner(tonum);
    ChainMemo* const x = chain_memo::valid(rt, owner, d);
    if (x == nullptr) return false;
    uint32_t const used = used_in_last(x->length);
    if (!few_to_append(rt, *x, used, chars, len)) return false;
    append_few(rt, d, tonum, owner, *x, used, chars, len);
    return true;
}

void store_into_temp(Runtime& rt, uint8_t* d, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum,
                     uint32_t sarraye, uint8_t const* chars, uint32_t len);

}  // namespace

void stringtosv(Runtime& rt, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum, uint32_t sarraye,
                uint8_t const* chars, uint32_t len) {
    uint8_t* d = string_temp_descriptor(rt, tonum, 513);
    if (rt.rewrite_in_place && type1 != tag::single_const) {
        if (addnew == 0 ? copy_over_known_start(rt, d, tonum, type1, fromnum)
                        : type1 == tag::function && append_to_own_chain(rt, d, tonum, chars, len))
            return;
    }
    store_into_temp(rt, d, addnew, type1, fromnum, tonum, sarraye, chars, len);
}

namespace {

// Everything else stringtosv does: releases the temporary's old chain on a copy, and takes
// free blocks for the rest, where it cannot rewrite the old chain in place.
[[gnu::noinline]] void store_into_temp(Runtime& rt, uint8_t* d, int addnew, uint8_t type1, uint16_t fromnum,
                                       uint16_t tonum, uint32_t sarraye, uint8_t const* chars, uint32_t len) {
    cover_area(rt);
    if (rt.temp_chain_end.temp != tonum) rt.temp_chain_end.temp = TempChainEnd::none;
    uint32_t l0 = descriptor_length(d);
    if (type1 == tag::single_const) fatal_error(rt, err::single_constant_as_string);
    uint32_t const t_owner = temp_owner(tonum);
    // An append keeps the memo of a temporary whose chain was its own: its text still
    // starts the same.
    ChainMemo* const memo = addnew != 0 ? chain_memo::valid(rt, t_owner, d) : nullptr;
    chain_memo::drop(rt, t_owner);  // dropped, its last block and stamp stay as they were
    uint32_t const z_owner = type1 == tag::string_var                        ? var_owner(fromnum)
                             : type1 == tag::string_temp && fromnum != tonum ? temp_owner(fromnum)
                                                                             : 0;
    // A temporary copied onto itself, or appended to itself: its text is read before its
    // blocks are released or extended.
    std::unique_ptr<Text> self;
    if (type1 == tag::string_temp && fromnum == tonum) {
        self.reset(new Text);
        if (addnew == 0) read_string_temp(rt, fromnum, *self, 514);
        else self->len = StringSource(rt, type1, fromnum, 0, nullptr, 0, 514, 514, false).read(self->chars, l0);
        type1 = tag::function;
        chars = self->chars;
        len = self->len;
    }
    // A copy over a sound old chain rewrites it in place where it can (store_over_old_chain).
    OldChain chain;
    bool const over_old = rt.rewrite_in_place && addnew == 0 && l0 > 0 &&
                          walk_old_chain<true>(AreaView(rt), desc_block(d), blocks_for(l0), chain);
    if (over_old) note_release(rt, chain.blocks[0]);
    else if (addnew == 0 && l0 > 0) erasestring(rt, desc_block(d), l0);
    StringSource source = copy_source(rt, over_old ? &chain : nullptr, type1, fromnum, sarraye, chars, len);
    uint32_t s = source.length();
    uint32_t base = addnew == 0 ? 0 : l0;
    s = std::min<uint32_t>(s, 65535 - std::min<uint32_t>(base, 65535));
    uint32_t total = base + s;
    set_desc_length(d, total);
    ChainEnd at{};
    bool in_place = false;
    if (over_old) {
        if (s > 0) in_place = store_over_old_chain(rt, d, chain, 0, source, s, 245, 244, at);
        else release_recorded(AreaView(rt), chain, 0);
    }
    if (!in_place) {
        at = addnew == 0 ? start_temp_chain(rt, d) : end_of_temp_chain(rt, d, tonum, l0, memo);
        at = fill_chain(rt, at, source, s, 245, 244);
    }
    if (total > 0) {
        set_link(rt, at.block, end_mark);
        rt.temp_chain_end = {tonum, desc_block(d), total, at.block, at.used};
    }
    if (addnew == 0) {
        remember_copy(rt, t_owner, d, z_owner, s);
    } else if (memo != nullptr && l0 > 0) {
        remember_longer_chain(rt, t_owner, *memo, memo->last, l0, at.block, total);
        memo->prefix_owner = 0;
    } else if (memo != nullptr) {
        remember_chain(rt, t_owner, d, memo->stamp);
    }
}

// A = A + X where the temporary already holds A's text and both chains are the heap's own,
// and X is a few characters: the copy of A into the temporary leaves every byte as it is,
// and the append and the store write X at the ends of both chains. The three steps are
// those of stringtosv and putstring_from_temp without their lookups, in their order. False,
// with nothing changed, for any other case.
template <bool OneChar>
bool append_onto_own_texts(Runtime& rt, uint16_t number, uint16_t temp, uint8_t const* chars, uint32_t len,
                           uint16_t store_at) {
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
    copy_few(rt.svdata.data() + 8 * std::size_t{v->last} + 2 + at, chars, len);
    if (v->in_one_piece) add_to_one_piece(rt.var_texts[number], v->length, chars, len);
    v->length = t->length;
    rt.firstemptyblock = v->last + 1;
    v->stamp = ++rt.memo_stamps;
    chain_memo::note_start_of(v_owner, *v, t_owner, *t);
    return true;
}

}  // namespace

void concatenate_onto_variable(Runtime& rt, uint16_t number, uint16_t temp, uint8_t right_tag, uint16_t right_slot,
                               uint8_t const* chars, uint32_t len, uint16_t store_at) {
    if (rt.rewrite_in_place && right_tag == tag::function &&
        append_onto_own_texts<false>(rt, number, temp, chars, len, store_at))
        return;
    stringtosv(rt, 0, tag::string_var, number, temp, 0, nullptr, 0);
    stringtosv(rt, 1, right_tag, right_slot, temp, 0, chars, len);
    rt.runpoint = store_at;
    putstring_from_temp(rt, number, temp);
}

void concatenate_char_onto_variable(Runtime& rt, uint16_t number, uint16_t temp, uint16_t right_slot, uint8_t const* chars,
                                    uint16_t store_at) {
    if (rt.rewrite_in_place && append_onto_own_texts<true>(rt, number, temp, chars, 1, store_at)) return;
    concatenate_onto_variable(rt, number, temp, tag::function, right_slot, chars, 1, store_at);
}

void read_string_var(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error) {
    string_var_descriptor(rt, number, bad_number_error);
    StringSource source(rt, tag::string_var, number, 0, nullptr, 0, bad_number_error, bad_number_error, true);
    out.len = source.read(out.chars, source.length());
}

void read_string_temp(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error) {
    StringSource source(rt, tag::string_temp, number, 0, nullptr, 0, bad_number_error, bad_number_error, true);
    out.len = source.read(out.chars, source.length());
}

void read_string_elem(Runtime& rt, uint32_t thedata, Text& out) {
    StringSource source(rt, tag::string_elem, 0, thedata, nullptr, 0, 0, 0, false);
    out.len = source.read(out.chars, std::min(source.length(), Text::capacity));
}

void read_literal(Runtime& rt, uint16_t number, Text& out) {
    StringSource source(rt, tag::string_literal, number, 0, nullptr, 0, 0, 0, false);
    out.len = source.read(out.chars, std::min(source.length(), Text::capacity));
}

uint8_t const* make_var_text_one_piece(Runtime& rt, uint16_t number, ChainMemo& memo) {
    // Made for every variable at once, so that no text moves while another is being read.
    if (rt.var_texts.size() < static_cast<std::size_t>(rt.svindexmax)) rt.var_texts.resize(rt.svindexmax);
    uint8_t* const chars = one_piece_room(rt.var_texts[number], memo.length, 0);
    StringSource source(rt, tag::string_var, number, 0, nullptr, 0, 0, 0, false);
    source.read(chars, memo.length);
    memo.in_one_piece = true;
    return chars;
}

// ---- StringSource

// An element's text, or for a tag that is no string an empty text.
void StringSource::start_other(uint8_t t, uint32_t sarraye) {
    if (t != tag::string_elem) return;
    uint8_t const* d = element_descriptor(m_rt, sarraye);
    m_length = descriptor_length(d);
    if (m_length <= 3) m_flat = d + 3;
    else start_chain(static_cast<uint16_t>(desc_block(d)));
}

// Moves on to the block the current (full) one links to.
inline void StringSource::next_block() {
    AreaView const v(m_rt);
    m_block = v.link(m_block);
    m_in_block = 0;
    v.check(m_block);
}

// A chained text's characters past the current block, or a read of a damaged chain.
uint32_t StringSource::read_chain(uint8_t* out, uint32_t n) {
    if (n == 0) return 0;
    m_left -= n;
    uint8_t const* const area = m_rt.svdata.data();
    std::size_t const blocks = m_rt.svdata.size() / 8;
    std::size_t b = m_block;
    if (b >= blocks) [[unlikely]]
        corrupt_chain(m_rt);
    // The rest of the current block, then whole blocks, then the start of the last one.
    uint32_t const k = std::min(chars_per_block - m_in_block, n);
    copy_few(out, area + 8 * b + 2 + m_in_block, k);
    uint32_t in_block = m_in_block + k;
    uint8_t* o = out + k;
    uint32_t rest = n - k;
    for (; rest >= chars_per_block; rest -= chars_per_block) {
        b = link_at(area + 8 * b);
        if (b >= blocks) [[unlikely]]
            corrupt_chain(m_rt);
        std::memcpy(o, area + 8 * b + 2, chars_per_block);
        o += chars_per_block;
        in_block = chars_per_block;
    }
    if (rest > 0) {
        b = link_at(area + 8 * b);
        if (b >= blocks) [[unlikely]]
            corrupt_chain(m_rt);
        copy_few(o, area + 8 * b + 2, rest);
        in_block = rest;
    }
    m_block = static_cast<uint32_t>(b);
    m_in_block = in_block;
    return n;
}

void StringSource::skip_in_chain(uint32_t n) {
    n = std::min(n, m_left);
    if (n == 0) return;
    m_left -= n;
    uint8_t const* const area = m_rt.svdata.data();
    std::size_t const blocks = m_rt.svdata.size() / 8;
    std::size_t b = m_block;
    if (b >= blocks) [[unlikely]]
        corrupt_chain(m_rt);
    uint32_t at = m_in_block + n;  // position counted from the start of the current block
    for (; at > chars_per_block; at -= chars_per_block) {
        b = link_at(area + 8 * b);
        if (b >= blocks) [[unlikely]]
            corrupt_chain(m_rt);
    }
    m_block = static_cast<uint32_t>(b);
    m_in_block = at;
}

uint8_t const* StringSource::piece(uint32_t max, uint32_t& n) {
    n = std::min(max, m_left);
    if (m_flat != nullptr) {
        uint8_t const* p = m_flat;
        m_flat += n;
        m_left -= n;
        return p;
    }
    if (m_in_block == chars_per_block) next_block();
    else if (m_block >= m_rt.svdata.size() / 8) [[unlikely]]
        corrupt_chain(m_rt);
    n = std::min(n, chars_per_block - m_in_block);
    m_left -= n;
    uint8_t const* p = m_rt.svdata.data() + 8 * m_block + 2 + m_in_block;
    m_in_block += n;
    return p;
}
