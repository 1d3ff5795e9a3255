// StringSource's reads that walk block chains (string_source.h): every block number taken
// from a link is checked against the area before the block is read.
#include "core/store/string_source.h"

#include "core/store/string_descriptor.h"
#include "core/store/string_heap_blocks.h"

using namespace string_heap;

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
    m_block = link_at(m_rt.svdata.data() + 8 * std::size_t{m_block});
    m_in_block = 0;
    check_block(m_rt, m_block);
}

// The block after `b` in its chain; a link past the area is a damaged chain.
static std::size_t checked_link(Runtime& rt, uint8_t const* area, std::size_t blocks, std::size_t b) {
    std::size_t const next = link_at(area + 8 * b);
    if (next >= blocks) [[unlikely]]
        corrupt_chain(rt);
    return next;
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
        b = checked_link(m_rt, area, blocks, b);
        std::memcpy(o, area + 8 * b + 2, chars_per_block);
        o += chars_per_block;
        in_block = chars_per_block;
    }
    if (rest > 0) {
        b = checked_link(m_rt, area, blocks, b);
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
        b = checked_link(m_rt, area, blocks, b);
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
