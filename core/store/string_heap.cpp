// The string heap's entry points, the routines the interpreter and the statements call:
// putstring, putastring and stringtosv (which also concatenates), erasestring, the fused
// A$ = A$ + X, and the readers. Each store takes the first route that applies: through the
// chain memos (string_heap_memos.h), over the owner's old chain in place
// (string_heap_in_place.h), or the plain release and search of the block area
// (string_heap_blocks.h); with rewrite_in_place off only the plain one.
//
// Invariant: whichever route a store takes, it leaves the string text area, the used-block
// bitmap, the descriptors, firstemptyblock, runpoint and the error that ends a run exactly
// as the plain release-and-search of the block rules would, and the chain memos true: a
// store either goes through its owner's memo and brings it up to date, or drops the memo
// before it writes and remembers the chain it wrote after.
#include "core/store/string_heap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/interp/attention.h"
#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/chain_memo.h"
#include "core/store/string_heap_blocks.h"
#include "core/store/string_heap_in_place.h"
#include "core/store/string_heap_memos.h"
#include "core/store/string_heap_short.h"
#include "core/store/string_source.h"
#include "core/store/values.h"

using namespace string_heap;

namespace {

// Stores the source text for the variable with descriptor d: over its old chain where the
// search would take it again, else by the release and the search.
void write_variable(Runtime& rt, uint8_t* d, StringSource& source) {
    cover_area(rt);
    uint32_t const len = source.length();
    if (rt.rewrite_in_place && descriptor_length(d) >= 4 && len >= 4) {
        OldChain chain;
        if (walk_old_chain<false>(MemoKeepingWriter(rt), desc_block(d), 0, chain)) {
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
    // A short text over a short one in a block (a name in a sort): mostly straight into it.
    // The variable's memo then tells of the new text; when the text cannot go there nothing
    // has changed, and the usual store drops the memo.
    if (rt.rewrite_in_place && len - 4 <= 2 && descriptor_length(d) - 4 <= 2 &&
        store_short_over_block(rt, d, chars, len, true, var_owner(number))) {
        remember_one_block(rt, var_owner(number), d, desc_block(d), len, ++rt.memo_stamps);
        return;
    }
    putstring_in_blocks(rt, number, d, chars, len);
}

void putstring_from_temp(Runtime& rt, uint16_t number, uint16_t temp) {
    string_temp_descriptor(rt, temp, 515);  // the source is checked first
    uint8_t* d = string_var_descriptor(rt, number, 511);
    if (rt.rewrite_in_place && store_temp_over_known_start(rt, d, number, temp)) return;
    ShortText text;
    if (rt.rewrite_in_place && read_short_text(rt, &rt.ssvindex[6u * temp], true, text)) {
        putstring(rt, number, text);  // a short text is read out first, and stored as any other
    } else {
        // The temporary keeps its blocks, so the variable's release and its new blocks never
        // touch the text being copied.
        StringSource source(rt, tag::string_temp, temp, 0, nullptr, 0, 515, 515, true);
        store_variable(rt, number, d, source);
    }
    ChainMemo* const z = chain_memo::valid(rt, temp_owner(temp), &rt.ssvindex[6u * temp]);
    ChainMemo* const x = chain_memo::valid(rt, var_owner(number), d);
    if (z != nullptr && x != nullptr) chain_memo::note_start_of(var_owner(number), *x, temp_owner(temp), *z);
}

namespace {

// putastring after the element's descriptor d is found.
[[gnu::noinline]] void putastring_in_blocks(Runtime& rt, uint8_t* d, uint8_t const* chars, uint32_t len) {
    cover_area(rt);
    StringSource source = text_source(rt, chars, len);
    len = source.length();
    uint32_t old = descriptor_length(d);
    OldChain chain;
    bool const over_old = rt.rewrite_in_place && old >= 4 && len >= 4 &&
                          walk_old_chain<true>(MemoKeepingWriter(rt), desc_block(d), blocks_for(old), chain);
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

}  // namespace

void putastring(Runtime& rt, uint32_t thedata, uint8_t const* chars, uint32_t len) {
    uint8_t* d = element_descriptor(rt, thedata);
    // A short text over a short one in a block (a name in a sort): mostly straight into it.
    if (rt.rewrite_in_place && len - 4 <= 2 && descriptor_length(d) - 4 <= 2 &&
        store_short_over_block(rt, d, chars, len, false, 0))
        return;
    putastring_in_blocks(rt, d, chars, len);
}

void erasestring(Runtime& rt, uint32_t block, uint32_t length) {
    cover_area(rt);
    note_release(rt, block);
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
        release_recorded(MemoKeepingWriter(rt), *pending, 0);
        throw;
    }
}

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
                          walk_old_chain<true>(MemoKeepingWriter(rt), desc_block(d), blocks_for(l0), chain);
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
        else release_recorded(MemoKeepingWriter(rt), chain, 0);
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

}  // namespace

void stringtosv(Runtime& rt, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum, uint32_t sarraye,
                uint8_t const* chars, uint32_t len) {
    uint8_t* d = string_temp_descriptor(rt, tonum, 513);
    if (rt.rewrite_in_place && type1 != tag::single_const) {
        if (addnew == 0 ? copy_over_known_start(rt, d, tonum, type1, fromnum) ||
                              (type1 == tag::string_var && copy_short_var_into_temp(rt, d, tonum, fromnum))
                        : type1 == tag::function && append_to_own_chain(rt, d, tonum, chars, len))
            return;
    }
    store_into_temp(rt, d, addnew, type1, fromnum, tonum, sarraye, chars, len);
}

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
