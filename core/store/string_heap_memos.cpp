// Stores through the chain memos and the records of the chains stores write
// (string_heap_memos.h states the invariant: a valid memo describes a sound chain the heap
// wrote for its owner, and a store through it leaves what the plain store would).
#include "core/store/string_heap_memos.h"

#include <memory>

#include "core/store/string_heap.h"
#include "core/store/string_source.h"

namespace string_heap {

namespace {

constexpr uint32_t not_sound = 0xFFFFFFFF;

// Claims `count` blocks of a chain the owner's store has just written, from block b on, and
// returns the last; not_sound if the chain is not what a store writes (a link that does not
// climb or leaves the area, a last block without the end mark): then it gets no memo.
uint32_t claim_blocks(Runtime& rt, uint32_t owner, std::size_t b, uint32_t count) {
    MemoKeepingWriter const v(rt);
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

// The block `index` places down the sound chain from `first`.
uint32_t block_down_chain(MemoKeepingWriter const& v, uint32_t first, uint32_t index) {
    uint32_t b = first;
    for (; index > 0; --index) b = v.link(b);
    return b;
}

}  // namespace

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

void remember_longer_chain(Runtime& rt, uint32_t owner, ChainMemo& memo, uint32_t old_last, uint32_t old_length,
                           uint32_t last, uint32_t length) {
    bool const grew = blocks_for(length) > blocks_for(old_length);
    bool const sound =
        !grew || claim_blocks(rt, owner, link_of(rt, old_last), blocks_for(length) - blocks_for(old_length)) != not_sound;
    memo.last = last;
    memo.length = length;
    memo.epoch = sound ? rt.memo_epoch : 0;
}

void grow_one_piece(TextInOnePiece& text, uint32_t length, uint32_t keep) {
    uint32_t const capacity = std::max({length, 2 * text.capacity, uint32_t{64}});
    std::unique_ptr<uint8_t[]> chars(new uint8_t[capacity]);
    if (keep > 0) std::memcpy(chars.get(), text.chars.get(), keep);
    text.chars = std::move(chars);
    text.capacity = capacity;
}

void rewrite_other_end(Runtime& rt, uint32_t x_owner, ChainMemo& x, ChainMemo const& z, SourceOwner from, uint32_t n,
                       unsigned move_error, unsigned skip_error) {
    uint32_t const first = x.first;
    uint32_t const old_last = x.last;
    uint32_t const old_length = x.length;
    uint32_t const keep = blocks_for(n);
    uint32_t const had = blocks_for(old_length);
    cover_area(rt);
    MemoKeepingWriter const v(rt);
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
        copy_few(MemoKeepingWriter::bytes(rt) + 8 * std::size_t{next} + 2, added, n - old_length);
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

}  // namespace string_heap

using namespace string_heap;

uint8_t const* make_var_text_one_piece(Runtime& rt, uint16_t number, ChainMemo& memo) {
    // Made for every variable at once, so that no text moves while another is being read.
    if (rt.var_texts.size() < static_cast<std::size_t>(rt.svindexmax)) rt.var_texts.resize(rt.svindexmax);
    uint8_t* const chars = one_piece_room(rt.var_texts[number], memo.length, 0);
    StringSource source(rt, tag::string_var, number, 0, nullptr, 0, 0, 0, false);
    source.read(chars, memo.length);
    memo.in_one_piece = true;
    return chars;
}
