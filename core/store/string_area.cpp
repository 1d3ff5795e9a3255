/*
 * Ties raw writes of the string area to a writer's lifetime: both its ends forget what the heap
 * remembers, and reset clears the block bookkeeping with the bytes.
 */
#include "core/store/string_area.h"

#include "core/store/chain_memo.h"
#include "core/store/store_state.h"

namespace {

void forget_what_the_heap_remembers(StoreState& s) {
    forget_chain_memos(s);
    s.temp_chain_end.temp = TempChainEnd::none;
}

}  // namespace

StringAreaWriter::StringAreaWriter(StoreState& s) : m_s(s) { forget_what_the_heap_remembers(s); }

StringAreaWriter::~StringAreaWriter() { forget_what_the_heap_remembers(m_s); }

std::vector<uint8_t>& StringAreaWriter::bytes() { return m_s.svdata.m_bytes; }

void StringAreaWriter::reset(std::size_t n) {
    m_s.svdata.m_bytes.assign(n, 0);
    // One bit per 8-byte block, rounded up to whole words: 520 bytes make 65 blocks and take 2
    // words.
    m_s.used_blocks.assign((n / 8 + 63) / 64, 0);
    m_s.taken_below = 0;
}
