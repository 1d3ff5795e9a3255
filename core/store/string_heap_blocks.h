#pragma once
// The block area: the string text area as 8-byte blocks, and how the string heap finds,
// takes, fills and gives back blocks. Block b occupies svdata bytes 8b .. 8b + 7: a 2-byte
// big-endian link (0 free, 0xFFFF the last block of its chain, else the next block), then 6
// characters.
//
// Invariant: for every write the heap makes, bit b of the used-block bitmap is set exactly
// while block b's link is not 0, and every block below taken_below has its bit set, so a
// search of the bitmap finds the block a scan of the links would find (the first free block
// at or above its start; past the usable area the growing flavour grows it and the fixed
// one's search fails with the store's error). Every block number taken from a link or a
// descriptor is checked against the area before it is read or written; a bad one ends the
// run with the damaged-area error.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/runtime.h"

class StringSource;

namespace string_heap {

inline constexpr uint16_t end_mark = 0xFFFF;
inline constexpr uint32_t chars_per_block = 6;

// The blocks a chained text of n characters occupies.
constexpr uint32_t blocks_for(uint32_t n) { return (n + chars_per_block - 1) / chars_per_block; }

[[noreturn]] void corrupt_chain(Runtime& rt);

// Every block number taken from a link or a descriptor is checked against the area once,
// here.
inline void check_block(Runtime& rt, uint32_t b) {
    if (b >= rt.svdata.size() / 8) [[unlikely]]
        corrupt_chain(rt);
}

// Blocks past the used-block bitmap count as free; an area set up by hand may have no bitmap
// yet, so every entry point first makes it cover the whole area. Then a block that passed
// check_block also has its bit.
[[gnu::always_inline]] inline void cover_area(Runtime& rt) {
    std::size_t const words = (rt.svdata.size() / 8 + 63) / 64;
    if (rt.used_blocks.size() < words) [[unlikely]]
        rt.used_blocks.resize(words, 0);
}

inline uint64_t block_bit(uint32_t b) { return uint64_t{1} << (b % 64); }

// Blocks below this number lie inside the usable area: a block whose offset 8c is beyond
// svdatamax - 16 is never used.
inline uint32_t usable_blocks(Runtime const& rt) { return rt.svdatamax < 16 ? 0 : (rt.svdatamax - 16) / 8 + 1; }

// The heap's own writer of the area, for its store routines, which keep the chain memos
// exact themselves rather than forgetting them all (StringAreaWriter): a store drops the
// memo claiming a block (chain_memo::touch) before it releases or writes a block it reached
// by walking a chain; it writes other blocks only when a search found them free, and no
// valid memo claims a free block, or when they are the owner's own chain, whose memo the
// store brings up to date. The view holds the area as the chain loops see it until it next
// grows. The pointers are copied because a character stored through a byte pointer may
// alias the vectors' own pointers, which would then be loaded again after every store.
class MemoKeepingWriter {
public:
    explicit MemoKeepingWriter(Runtime& rt)
        : rt(&rt), area(rt.svdata.m_bytes.data()), bits(rt.used_blocks.data()), words(rt.used_blocks.size()),
          blocks(static_cast<uint32_t>(rt.svdata.size() / 8)), usable(usable_blocks(rt)) {}

    // The area's bytes for one write of a store routine.
    [[nodiscard]] static uint8_t* bytes(Runtime& rt) { return rt.svdata.m_bytes.data(); }
    // The area grown by n zero bytes (blocks that are free), the bitmap with it.
    static void grow(Runtime& rt, std::size_t n) {
        rt.svdata.m_bytes.resize(rt.svdata.m_bytes.size() + n, 0);
        rt.used_blocks.resize((rt.svdata.size() / 8 + 63) / 64, 0);
    }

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
    uint8_t* p = MemoKeepingWriter::bytes(rt) + 8 * b;
    p[0] = static_cast<uint8_t>(link >> 8);
    p[1] = static_cast<uint8_t>(link);
    rt.used_blocks[b / 64] |= block_bit(b);
}

// Block b's used bit is about to be cleared: the blocks below taken_below stay all in use.
inline void note_freed(Runtime& rt, uint32_t b) {
    if (b < rt.taken_below) rt.taken_below = b;
}

// Sets block b's link to 0 and clears its used bit, as the release of its chain does.
[[gnu::always_inline]] inline void unlink_block(Runtime& rt, uint32_t b) {
    uint8_t* const p = MemoKeepingWriter::bytes(rt) + 8 * std::size_t{b};
    p[0] = 0;
    p[1] = 0;
    rt.used_blocks[b / 64] &= ~block_bit(b);
    note_freed(rt, b);
}

inline uint32_t desc_block(uint8_t const* d) { return static_cast<uint32_t>(d[4] << 8 | d[5]); }

inline void set_desc_length(uint8_t* d, uint32_t len) {
    d[0] = 0;
    d[1] = static_cast<uint8_t>(len >> 8);
    d[2] = static_cast<uint8_t>(len);
}

inline void set_desc_block(uint8_t* d, uint32_t b) {
    d[3] = 0;
    d[4] = static_cast<uint8_t>(b >> 8);
    d[5] = static_cast<uint8_t>(b);
}

// The same test as c >= usable_blocks(rt), without the division.
[[nodiscard]] inline bool beyond_limit(Runtime const& rt, uint32_t c) { return 8 * uint64_t{c} + 16 > rt.svdatamax; }

inline uint32_t next_unused(Runtime& rt, uint32_t c) { return MemoKeepingWriter(rt).next_unused(c); }

// Whether every block from s up to `last` is in use and lies in the usable area (s is at
// most last): a search from s after the release of a chain whose last block is `last`
// then takes that chain's blocks again, in order. Below taken_below the bitmap is not looked
// at; a look from there up that finds every block taken raises it.
[[gnu::always_inline]] inline bool taken_up_to(Runtime& rt, uint32_t s, uint32_t last) {
    if (beyond_limit(rt, last)) return false;
    uint32_t const floor = rt.taken_below;
    if (last < floor) [[likely]]
        return true;
    std::size_t const last_word = last / 64;
    if (last_word >= rt.used_blocks.size()) return false;
    uint32_t const from = std::max(s, floor);
    uint64_t const* const bits = rt.used_blocks.data();
    std::size_t w = from / 64;
    uint64_t free_bits = ~bits[w] & (~uint64_t{0} << (from % 64));
    for (; w < last_word; free_bits = ~bits[++w])
        if (free_bits != 0) return false;
    uint64_t const up_to_last = ~uint64_t{0} >> (63 - last % 64);
    if ((free_bits & up_to_last) != 0) return false;
    if (s <= floor) rt.taken_below = last + 1;
    return true;
}

// The first free block at or above c, as a scan would find it: every block in between is
// taken, and a block whose bit is clear has link 0. Past the usable area the Windows
// flavour grows it (the blocks gained are free) and the DOS flavour's search fails.
uint32_t find_free(Runtime& rt, uint32_t c, unsigned skip_error);

// Past the usable area: the block after the full block `current` fails with move_error,
// a block further up with skip_error (the Windows flavour grows the area instead).
[[gnu::noinline]] uint32_t next_free_at_limit(Runtime& rt, uint32_t current, unsigned move_error, unsigned skip_error);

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
inline constexpr uint64_t link_mask = std::endian::native == std::endian::little ? 0xFFFF : uint64_t{0xFFFF} << 48;
inline constexpr uint64_t chars_mask = ~link_mask;

// prefix_masks[n]: the first n character positions of a block word.
inline constexpr std::array<uint64_t, chars_per_block + 1> prefix_masks = [] {
    std::array<uint64_t, chars_per_block + 1> masks{};
    for (uint32_t n = 0; n <= chars_per_block; ++n) {
        std::array<uint8_t, 8> bytes{};
        for (uint32_t i = 0; i < n; ++i) bytes[2 + i] = 0xFF;
        masks[n] = std::bit_cast<uint64_t>(bytes);
    }
    return masks;
}();

// A flat text that lies in the string text area itself could be overwritten by a store.
inline bool inside_area(Runtime const& rt, uint8_t const* p) {
    auto const at = reinterpret_cast<std::uintptr_t>(p);
    auto const start = reinterpret_cast<std::uintptr_t>(rt.svdata.data());
    return at >= start && at - start < rt.svdata.size();
}

// Where a chain being written ends: its last block and how many characters that holds.
struct ChainEnd {
    uint32_t block;
    uint32_t used;
};

// Writes count characters of source after the end of a chain, taking a new block whenever
// the last one is full. The source never lies in the blocks being written: those were free.
ChainEnd fill_chain(Runtime& rt, ChainEnd at, StringSource& source, uint32_t count, unsigned move_error,
                    unsigned skip_error);

// Frees the chain from block b: every block's link set to 0 and its used bit cleared, until
// the end mark or a free block, or (ToEnd false) once `length` characters are passed. Every
// block's memo claimant is dropped first.
template <bool ToEnd>
void release_blocks(Runtime& rt, std::size_t b, uint32_t length);

// The release's bookkeeping for an old chain whose first block is f: the search hint, and
// the remembered end of a temporary's chain, which the release may free.
inline void note_release(Runtime& rt, uint32_t f) {
    if (f < rt.firstemptyblock) rt.firstemptyblock = f;
    rt.temp_chain_end.temp = TempChainEnd::none;
}

// Releases a variable's chain by following links to the end mark.
void release_chain_to_end(Runtime& rt, uint32_t f);

// Stores the source text (4 or more characters) into fresh blocks for the variable or
// element descriptor d, starting the search at firstemptyblock.
void store_in_blocks(Runtime& rt, uint8_t* d, StringSource& source, unsigned move_error, unsigned skip_error);

}  // namespace string_heap
