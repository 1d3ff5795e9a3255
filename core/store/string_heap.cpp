#include "core/store/string_heap.h"

#include <algorithm>
#include <cstring>

#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/string_source.h"
#include "core/store/values.h"

// Block b occupies svdata bytes 8b .. 8b+7: a 2-byte big-endian link, then 6 characters.
namespace {

constexpr uint16_t end_mark = 0xFFFF;
constexpr uint32_t chars_per_block = 6;

[[noreturn]] void corrupt_chain(Runtime& rt) { fatal_error(rt, err::string_area_corrupt); }

// Every block number taken from a link or a descriptor is checked against the area once,
// here; the used-block bitmap always covers the whole area (the loader and the Windows
// growth size it).
inline void check_block(Runtime& rt, uint32_t b) {
    if (b >= rt.svdata.size() / 8) [[unlikely]]
        corrupt_chain(rt);
}

inline uint16_t link_of(Runtime& rt, uint32_t b) {
    check_block(rt, b);
    uint8_t const* p = rt.svdata.data() + 8 * b;
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline void set_link(Runtime& rt, uint32_t b, uint16_t link) {
    check_block(rt, b);
    uint8_t* p = rt.svdata.data() + 8 * b;
    p[0] = static_cast<uint8_t>(link >> 8);
    p[1] = static_cast<uint8_t>(link);
    if (b / 64 >= rt.used_blocks.size()) [[unlikely]]
        rt.used_blocks.resize((rt.svdata.size() / 8 + 63) / 64, 0);  // an area set up by hand
    uint64_t bit = uint64_t{1} << (b % 64);
    if (link == 0) rt.used_blocks[b / 64] &= ~bit;
    else rt.used_blocks[b / 64] |= bit;
}

inline uint8_t* block_chars(Runtime& rt, uint32_t b) {
    check_block(rt, b);
    return rt.svdata.data() + 8 * b + 2;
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
    if (rt.svdatamax >= 60000) fatal_error(rt, 501);
    theneed = std::max<uint32_t>(theneed, 5000);
    rt.svdata.resize(rt.svdata.size() + 2 * static_cast<std::size_t>(theneed), 0);
    rt.used_blocks.resize((rt.svdata.size() / 8 + 63) / 64, 0);
    rt.svdatamax += theneed;
}

// The candidate block c lies beyond the usable area: the Windows flavour grows it, the DOS
// flavour's area is exhausted and the run ends with `error`.
void at_limit(Runtime& rt, uint32_t c, unsigned error) {
    while (static_cast<uint64_t>(c) * 8 > static_cast<uint64_t>(rt.svdatamax) - 16 || rt.svdatamax < 16) {
        if (rt.flavour == FlavourKind::windows) moresvdata(rt, 8 * c - rt.svdatamax + 16);
        else fatal_error(rt, error);
    }
}

[[nodiscard]] bool beyond_limit(Runtime const& rt, uint32_t c) {
    return rt.svdatamax < 16 || static_cast<uint64_t>(c) * 8 > static_cast<uint64_t>(rt.svdatamax) - 16;
}

// The first block at or above c whose used bit is clear (blocks past the bitmap are free).
uint32_t next_unused(Runtime const& rt, uint32_t c) {
    std::size_t w = c / 64;
    if (w >= rt.used_blocks.size()) return c;
    uint64_t free_bits = ~rt.used_blocks[w] & (~uint64_t{0} << (c % 64));
    while (free_bits == 0) {
        if (++w >= rt.used_blocks.size()) return static_cast<uint32_t>(w * 64);
        free_bits = ~rt.used_blocks[w];
    }
    return static_cast<uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(free_bits)));
}

// The first free block at or above c, as a scan would find it: every block in between is
// taken, and a block whose bit is clear has link 0. Past the usable area the Windows
// flavour grows it (the blocks gained are free) and the DOS flavour's search fails.
uint32_t find_free(Runtime& rt, uint32_t c, unsigned skip_error) {
    c = next_unused(rt, c);
    if (beyond_limit(rt, c)) at_limit(rt, c, skip_error);
    return c;
}

// The block after a full one, where the search for the next free block starts.
uint32_t next_candidate(Runtime& rt, uint32_t current, unsigned move_error) {
    uint32_t c = current + 1;
    if (beyond_limit(rt, c)) at_limit(rt, c, move_error);
    return c;
}

// The next free block after the full block `current`: usually the one right after it.
inline uint32_t next_free_after(Runtime& rt, uint32_t current, unsigned move_error, unsigned skip_error) {
    uint32_t c = current + 1;
    if (!beyond_limit(rt, c) && c / 64 < rt.used_blocks.size() && (rt.used_blocks[c / 64] >> (c % 64) & 1) == 0) [[likely]]
        return c;
    return find_free(rt, next_candidate(rt, current, move_error), skip_error);
}

inline void copy_chars(uint8_t* to, uint8_t const* from, uint32_t n) {
    if (n == chars_per_block) std::memcpy(to, from, chars_per_block);  // one fixed-size move
    else for (uint32_t i = 0; i < n; ++i) to[i] = from[i];
}

// Releases a variable's chain by following links to the end mark.
void release_chain_to_end(Runtime& rt, uint32_t f) {
    if (f < rt.firstemptyblock) rt.firstemptyblock = f;
    uint32_t guard = static_cast<uint32_t>(rt.svdata.size() / 8) + 1;
    uint32_t b = f;
    while (guard-- > 0) {
        uint16_t link = link_of(rt, b);
        set_link(rt, b, 0);
        if (link == end_mark || link == 0) return;
        b = link;
    }
}

// Stores a text of 4 or more characters into fresh blocks for the variable or element
// descriptor d, starting the search at firstemptyblock.
void store_in_blocks(Runtime& rt, uint8_t* d, uint8_t const* chars, uint32_t len, unsigned move_error,
                     unsigned skip_error) {
    uint32_t b = find_free(rt, rt.firstemptyblock, skip_error);
    set_desc_block(d, b);
    uint32_t done = 0;
    while (true) {
        uint32_t n = std::min(chars_per_block, len - done);
        copy_chars(block_chars(rt, b), chars + done, n);
        done += n;
        if (done == len) break;
        uint32_t next = next_free_after(rt, b, move_error, skip_error);
        set_link(rt, b, static_cast<uint16_t>(next));
        b = next;
    }
    set_link(rt, b, end_mark);
    rt.firstemptyblock = b + 1;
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

// Stores at most 65535 characters: a descriptor cannot record more.
uint32_t storable(uint32_t len) { return std::min<uint32_t>(len, 65535); }

}  // namespace

uint32_t descriptor_length(uint8_t const* d) { return static_cast<uint32_t>(d[1] << 8 | d[2]); }

void putstring(Runtime& rt, uint16_t number, uint8_t const* chars, uint32_t len) {
    uint8_t* d = string_var_descriptor(rt, number, 511);
    len = storable(len);
    if (descriptor_length(d) >= 4) release_chain_to_end(rt, desc_block(d));
    set_desc_length(d, len);
    if (len <= 3) {
        if (len > 0) std::memcpy(d + 3, chars, len);
        return;
    }
    store_in_blocks(rt, d, chars, len, 242, 243);
}

void putastring(Runtime& rt, uint32_t thedata, uint8_t const* chars, uint32_t len) {
    uint8_t* d = element_descriptor(rt, thedata);
    len = storable(len);
    uint32_t old = descriptor_length(d);
    if (old >= 4) erasestring(rt, desc_block(d), old);
    else if (old >= 1) std::memset(d, 0, 6);
    set_desc_length(d, len);
    if (len <= 3) {
        if (len > 0) std::memcpy(d + 3, chars, len);
        return;
    }
    if (beyond_limit(rt, rt.firstemptyblock) && rt.flavour == FlavourKind::dos) {
        rt.host->write_stdout("svdatap error...");
        rt.host->wait_for_key();
    }
    store_in_blocks(rt, d, chars, len, 525, 241);
}

void erasestring(Runtime& rt, uint32_t block, uint32_t length) {
    if (block < rt.firstemptyblock) rt.firstemptyblock = block;
    while (length > 0) {
        uint16_t link = link_of(rt, block);
        set_link(rt, block, 0);
        length = length > chars_per_block ? length - chars_per_block : 0;
        if (length > 0 && (link == end_mark || link == 0)) return;  // chain shorter than its length
        block = link;
    }
}

void stringtosv(Runtime& rt, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum, uint32_t sarraye,
                uint8_t const* chars, uint32_t len) {
    uint8_t* d = string_temp_descriptor(rt, tonum, 513);
    uint32_t l0 = descriptor_length(d);
    if (type1 == tag::single_const) fatal_error(rt, 600);
    // A temporary copied onto itself: read the text before its blocks are released.
    std::unique_ptr<Text> self_copy;
    if (addnew == 0 && type1 == tag::string_temp && fromnum == tonum) {
        self_copy.reset(new Text);
        read_string_temp(rt, fromnum, *self_copy, 514);
        type1 = tag::function;
        chars = self_copy->chars;
        len = self_copy->len;
    }
    if (addnew == 0 && l0 > 0) erasestring(rt, desc_block(d), l0);
    StringSource source(rt, type1, fromnum, sarraye, chars, len, 514, 514, false);
    uint32_t s = source.length();
    uint32_t base = addnew == 0 ? 0 : l0;
    s = std::min<uint32_t>(s, 65535 - std::min<uint32_t>(base, 65535));
    uint32_t total = base + s;
    set_desc_length(d, total);

    uint32_t current;
    uint32_t used;
    if (addnew == 0) {
        current = find_free(rt, 0, 244);
        set_desc_block(d, current);
        used = 0;
    } else {
        current = desc_block(d);
        // An empty temporary names the block its copy chose; should that block have been
        // taken since, start from a free one instead of writing into another text.
        if (l0 == 0 && link_of(rt, current) != 0) {
            current = find_free(rt, 0, 244);
            set_desc_block(d, current);
        }
        uint32_t walked = 0;
        while (l0 - walked > chars_per_block) {
            current = link_of(rt, current);
            walked += chars_per_block;
        }
        used = l0 - walked;
    }
    // The source is read in one pass first: it never shares blocks with the temporary's new
    // chain, and block-sized pieces then fill the chain without per-piece reader calls.
    std::unique_ptr<Text> staged;
    uint8_t const* from = source.flat();
    if (from == nullptr && s > 0) {
        staged.reset(new Text);
        source.read(staged->chars, s);
        from = staged->chars;
    }
    uint32_t remaining = s;
    while (remaining > 0) {
        if (used == chars_per_block) {
            uint32_t next = next_free_after(rt, current, 245, 244);
            set_link(rt, current, static_cast<uint16_t>(next));
            current = next;
            used = 0;
        }
        uint32_t n = std::min(chars_per_block - used, remaining);
        copy_chars(block_chars(rt, current) + used, from, n);
        from += n;
        used += n;
        remaining -= n;
    }
    if (total > 0) set_link(rt, current, end_mark);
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

// ---- StringSource

StringSource::StringSource(Runtime& rt, uint8_t t, uint16_t index, uint32_t sarraye, uint8_t const* chars, uint32_t len,
                           unsigned var_error, unsigned temp_error, bool cut)
    : m_rt(rt) {
    uint32_t const limit = cut ? rt.maxstringlen : 65535;
    switch (t) {
    case tag::string_var: {
        uint8_t const* d = string_var_descriptor(rt, index, var_error);
        m_length = descriptor_length(d);
        if (m_length <= 3) m_flat = d + 3;
        else start_chain(static_cast<uint16_t>(desc_block(d)));
        break;
    }
    case tag::string_temp: {
        uint8_t const* d = string_temp_descriptor(rt, index, temp_error);
        m_length = descriptor_length(d);
        if (m_length > 0) start_chain(static_cast<uint16_t>(desc_block(d)));
        break;
    }
    case tag::string_elem: {
        uint8_t const* d = element_descriptor(rt, sarraye);
        m_length = descriptor_length(d);
        if (m_length <= 3) m_flat = d + 3;
        else start_chain(static_cast<uint16_t>(desc_block(d)));
        break;
    }
    case tag::string_literal: {
        uint64_t at = 6ull * index;
        if (at + 6 > static_cast<uint64_t>(rt.sliteralpbufp) || at + 6 > rt.sliteralpbuf.size())
            fatal_error(rt, err::bad_literal_index);
        uint8_t const* d = &rt.sliteralpbuf[at];
        uint32_t offset = static_cast<uint32_t>(d[1] << 8 | d[2]);
        m_length = static_cast<uint32_t>(d[4] << 8 | d[5]);
        if (static_cast<uint64_t>(offset) + m_length > rt.sliteralbuf.size()) fatal_error(rt, err::bad_literal_index);
        m_flat = rt.sliteralbuf.data() + offset;
        break;
    }
    case tag::function:
        m_length = len;
        m_flat = chars;
        break;
    default: break;  // not a string: an empty text
    }
    if (m_length > limit) m_length = limit;
    m_left = m_length;
}

void StringSource::start_chain(uint16_t block) {
    m_block = block;
    m_in_block = 0;
}

uint32_t StringSource::read(uint8_t* out, uint32_t n) {
    n = std::min(n, m_left);
    if (m_flat != nullptr) {
        if (n > 0) std::memcpy(out, m_flat, n);
        m_flat += n;
        m_left -= n;
        return n;
    }
    uint8_t const* area = m_rt.svdata.data();
    uint32_t const blocks = static_cast<uint32_t>(m_rt.svdata.size() / 8);
    if (n > 0 && m_block >= blocks) corrupt_chain(m_rt);
    uint32_t copied = 0;
    while (copied < n) {
        if (m_in_block == chars_per_block) {
            uint8_t const* p = area + 8 * m_block;
            m_block = static_cast<uint32_t>(p[0] << 8 | p[1]);
            if (m_block >= blocks) [[unlikely]]
                corrupt_chain(m_rt);
            m_in_block = 0;
        }
        uint32_t k = std::min(chars_per_block - m_in_block, n - copied);
        copy_chars(out + copied, area + 8 * m_block + 2 + m_in_block, k);
        m_in_block += k;
        copied += k;
    }
    m_left -= copied;
    return copied;
}
