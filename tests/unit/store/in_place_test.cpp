// Stores that write a text over the owner's old chain against the same stores with that
// turned off (every store releases and searches). Each case runs on two runtimes, one of
// each kind, and the string text area, descriptors, firstemptyblock, bitmap and any error
// must come out the same, also after errors and over damaged chains, where the literal model
// of the block rules (block_layout_test) does not read sources the way the stores do.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/interp/run_error.h"
#include "core/store/chain_memo.h"
#include "core/store/string_heap.h"
#include "core/store/string_source.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"
#include "tests/unit/store/area_bytes.h"

namespace {

// Counts up from `first` and starts again after 26 characters, so equal arguments give equal
// texts. Starting at 'A' and at 'K' gives texts that differ at every position. A character an
// in-place store failed to write over therefore stays visible in the area.
std::string letters(std::size_t n, char first) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
    return s;
}

// Damage done by hand, which no store does, through the area's writer, which forgets the
// stores' memos of their chains.
void damage_link(Runtime& rt, uint32_t b, uint16_t link) { set_link_in(StringAreaWriter(rt).bytes(), b, link); }

// A descriptor takes six bytes and the variable number is used as it is, so variable 1 starts at
// byte 6. The pointer goes straight into the runtime's table: a write through it bypasses the
// stores, and the caller has to forget the chain memos afterwards.
uint8_t* var_desc(Runtime& rt, uint32_t v) { return &rt.svindex[6 * v]; }
uint8_t* temp_desc(Runtime& rt, uint32_t t) { return &rt.ssvindex[6 * t]; }

// The blocks of the chain a descriptor names, as many as its length needs.
std::vector<uint32_t> chain_of(Runtime const& rt, uint8_t const* d) {
    // Counts blocks by the descriptor's length instead of looking for the end mark, so the walk
    // ends even over a chain that loops. Use it only for texts kept in blocks: a length of 0 gives
    // an empty list.
    std::vector<uint32_t> chain;
    // The first block number is stored high byte first: bytes 1 and 2 at offsets 4 and 5 name
    // block 258.
    uint32_t b = static_cast<uint32_t>(d[4] << 8 | d[5]);
    for (uint32_t left = desc_length(d); left > 0; left = left > 6 ? left - 6 : 0) {
        chain.push_back(b);
        // The link is followed only while more than six characters remain. For 13 characters
        // `left` goes 13, 7, 1, which gives three blocks and two links read; the last block's own
        // link is not looked at.
        if (left > 6) b = link_in(rt.svdata, b);
    }
    return chain;
}
// Both ends are included: blocks(3, 9) lists seven blocks, as many as 40 characters need.
std::vector<uint32_t> blocks(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t b = from; b <= to; ++b) v.push_back(b);
    return v;
}

// Supplies twelve string variables and one string array whose elements 0 to 7 the cases and the
// random operations store into. Running it to END leaves the array dimensioned, so its element
// descriptors exist before the first store.
constexpr char const* program = ".vars string=12\n  DIM $a0, {: #7}\n  END\n";

// Two runtimes given the same operations: `fast` rewrites old chains in place, `plain` not.
struct Twin {
    InProcess fast;
    InProcess plain;
    // Offset of element 0's descriptor within `freespace`. It is read from `fast` and used for
    // both runtimes, which holds because both ran the same program on the same kind of runtime.
    uint32_t element0 = 0;

    // Both runtimes run the program first, and only then is rewriting turned off in `plain`, so
    // the array lookup below finds a dimensioned array. From here on that setting is the one
    // intended difference between the two.
    explicit Twin(FlavourKind kind = FlavourKind::dos) : fast(kind), plain(kind) {
        EXPECT_EQ(fast.run_listing(program), RunEnd::normal);
        EXPECT_EQ(plain.run_listing(program), RunEnd::normal);
        plain.rt.rewrite_in_place = false;
        element0 = fast.rt.arrayindex[0].apointer + 3;
    }
    uint32_t element(uint32_t k) const { return element0 + 6 * k; }

    // Runs the operation on both and returns the error it ended with (0: none), which must
    // be the same.
    unsigned both(std::function<void(Runtime&)> const& op) {
        // The operation runs twice, first on `fast` and then on `plain`, so it must not draw
        // random numbers or depend on anything its first run changed. A RunError stops it midway,
        // and whatever it had done by then stays in place for expect_same to compare. Other
        // exceptions are not caught here.
        unsigned errors[2] = {0, 0};
        int i = 0;
        for (Runtime* rt : {&fast.rt, &plain.rt}) {
            try {
                op(*rt);
            } catch (RunError const& e) {
                errors[i] = e.number;
            }
            ++i;
        }
        EXPECT_EQ(errors[0], errors[1]);
        return errors[0];
    }

    // The assertions return from this function only, not from the test that called it. A caller
    // that should stop at the first difference has to ask HasFatalFailure() itself, as the random
    // tests do.
    void expect_same(std::string const& what) const {
        Runtime const& a = fast.rt;
        Runtime const& b = plain.rt;
        // The limit is compared as well as the bytes, because a store may raise it when the area
        // grows, and it decides where later stores run out.
        ASSERT_EQ(a.svdatamax, b.svdatamax) << what;
        ASSERT_TRUE(a.svdata == b.svdata) << "string text area differs: " << what;
        ASSERT_EQ(a.firstemptyblock, b.firstemptyblock) << what;
        ASSERT_TRUE(a.svindex == b.svindex) << "variable descriptors differ: " << what;
        ASSERT_TRUE(a.ssvindex == b.ssvindex) << "temporary descriptors differ: " << what;
        ASSERT_TRUE(a.freespace == b.freespace) << "element descriptors differ: " << what;
        ASSERT_TRUE(a.used_blocks == b.used_blocks) << "used-block bitmap differs: " << what;
        ASSERT_EQ(fast.host.out, plain.host.out) << what;
        ASSERT_EQ(fast.host.waits, plain.host.waits) << what;
        // `runpoint` must agree too: an error with the right number but reported at another place
        // in the program would otherwise pass.
        ASSERT_EQ(a.runpoint, b.runpoint) << "where an error is reported: " << what;
    }
};

// Stores through the ordinary variable store. An empty `s` releases the variable's blocks, which
// the cases use to make a free block at a chosen place.
void put(Runtime& rt, uint32_t v, std::string const& s) {
    putstring(rt, static_cast<uint16_t>(v), bytes(s), size(s));
}
// The descriptor offset of element k of the program's array, and a store into it.
uint32_t elem(Runtime const& rt, uint32_t k) { return rt.arrayindex[0].apointer + 3 + 6 * k; }
// The offset is looked up in the runtime being stored into, so this works inside an operation that
// runs on either half of a Twin.
void put_elem(Runtime& rt, uint32_t k, std::string const& s) {
    putastring(rt, elem(rt, k), bytes(s), size(s));
}
// The second argument of stringtosv picks between replacing the temporary's text (0) and appending
// to it (1). This one replaces it with the text of variable v; followed by store_temp it makes a
// whole assignment Y = X.
void copy_var(Runtime& rt, uint32_t v, uint32_t t) {
    stringtosv(rt, 0, tag::string_var, static_cast<uint16_t>(v), static_cast<uint16_t>(t), 0, nullptr, 0);
}
// Here the source is characters in ordinary memory and not a chain in the area, so the store only
// has the temporary's own old chain to deal with.
void copy_text(Runtime& rt, std::string const& s, uint32_t t) {
    stringtosv(rt, 0, tag::function, 0, static_cast<uint16_t>(t), 0, bytes(s), size(s));
}
// The source is itself a chain in the string text area. That is what lets the cases below make the
// blocks being read and the blocks being rewritten overlap.
void store_temp(Runtime& rt, uint32_t v, uint32_t t) {
    putstring_from_temp(rt, static_cast<uint16_t>(v), static_cast<uint16_t>(t));
}

// Variables 1..n of one block each: variable v in block v - 1.
void one_block_each(Runtime& rt, uint32_t n) {
    // Five characters are too many for the inline form, which holds up to three, and few enough
    // for one block of six. The numbering v - 1 holds only in an area that is still empty, so
    // setups call this first.
    for (uint32_t v = 1; v <= n; ++v) put(rt, v, letters(5, static_cast<char>('a' + v)));
}

// `setup` must end without an error, and `store` is the one operation under test. Both run on each
// runtime of a Twin, so they may use only the runtime passed to them.
struct Case {
    char const* name;
    FlavourKind flavour;
    std::function<void(Runtime&)> setup;
    std::function<void(Runtime&)> store;
    // The run error `store` must end with on both runtimes, 0 for none.
    unsigned error;
    // The blocks the stored text must end up in (checked on the runtime that rewrites), when
    // the case is about where they are; empty: not checked.
    std::function<std::vector<uint32_t>(Runtime&)> chain;
    // Worked out by hand from the rule that blocks are taken lowest free first, and compared in
    // chain order.
    std::vector<uint32_t> expected;
};

// To work out an expected chain, release the old blocks, then take the lowest free one for every
// six characters. In the second case variables 1 to 5 hold blocks 0..4 and variable 9 holds 5, 6,
// 7. Emptying variable 2 frees block 1, so 18 new characters go to 1, 5, 6 and block 7 stays free.
// Cases without an expected chain rest on the comparison of the two runtimes alone.
std::vector<Case> cases() {
    return {
        {"same length, every block below in use: all in place", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 3), put(rt, 9, letters(40, 'A')); },
         [](Runtime& rt) { put(rt, 9, letters(40, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 9)); }, blocks(3, 9)},
        {"a free block below the old chain", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 5), put(rt, 9, letters(18, 'A')), put(rt, 2, ""); },
         [](Runtime& rt) { put(rt, 9, letters(18, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 9)); }, {1, 5, 6}},
        {"a free block between old blocks", FlavourKind::dos,
         [](Runtime& rt) {
             // The 18 new characters need three blocks. With 2, 4 and 6 released and 5 already
             // free, the lowest three are 2, 4, 5. The store may keep its first two blocks but
             // must leave the old chain for the third, and block 6 ends up free.
             one_block_each(rt, 7);  // blocks 0..6
             put(rt, 3, ""), put(rt, 5, ""), put(rt, 7, "");
             put(rt, 9, letters(18, 'A'));  // 2, 4, 6
             put(rt, 6, "");                // block 5 free
         },
         [](Runtime& rt) { put(rt, 9, letters(18, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 9)); }, {2, 4, 5}},
        {"a temporary over its old chain with a free block between", FlavourKind::dos,
         [](Runtime& rt) {
             // The same layout as the case before, but the owner is a temporary, whose store is
             // reached through stringtosv instead of putstring.
             one_block_each(rt, 7);
             put(rt, 3, ""), put(rt, 5, ""), put(rt, 7, "");
             copy_text(rt, letters(18, 'A'), 0);  // 2, 4, 6
             put(rt, 6, "");
         },
         [](Runtime& rt) { copy_text(rt, letters(18, 'K'), 0); }, 0,
         [](Runtime& rt) { return chain_of(rt, temp_desc(rt, 0)); }, {2, 4, 5}},
        {"shrinking gives back the blocks not needed", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(60, 'A')), put(rt, 2, "keep"); },
         [](Runtime& rt) { put(rt, 1, letters(15, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 1)); }, {0, 1, 2}},
        {"shrinking to an inline text", FlavourKind::dos, [](Runtime& rt) { put(rt, 1, letters(60, 'A')); },
         [](Runtime& rt) { put(rt, 1, "abc"); }, 0, nullptr, {}},
        {"an inline text growing into blocks", FlavourKind::dos, [](Runtime& rt) { put(rt, 1, "abc"); },
         [](Runtime& rt) { put(rt, 1, letters(60, 'A')); }, 0, nullptr, {}},
        {"growing past the old chain into the next word of the bitmap", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(360, 'A')), put(rt, 2, letters(24, 'B')); },  // 0..59, 60..63
         [](Runtime& rt) { put(rt, 2, letters(40, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 2)); }, blocks(60, 66)},
        {"an old chain across two words of the bitmap with a free block in the second", FlavourKind::dos,
         [](Runtime& rt) {
             // The bitmap's word boundary lies between blocks 63 and 64, so the old chain has
             // blocks on both sides of it. 42 characters need seven blocks: the five old ones,
             // then 67, which is free, then 69, because variable 4 holds 68.
             put(rt, 1, letters(372, 'A'));  // 0..61
             put(rt, 2, letters(30, 'B'));   // 62..66
             // Four characters each, one more than fits inline, so that both variables really take
             // a block.
             put(rt, 3, "free"), put(rt, 4, "keep");  // 67, 68
             put(rt, 3, "");
         },
         [](Runtime& rt) { put(rt, 2, letters(42, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 2)); }, {62, 63, 64, 65, 66, 67, 69}},
        {"a temporary copied onto itself", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 2), copy_text(rt, letters(40, 'A'), 0); },
         [](Runtime& rt) { stringtosv(rt, 0, tag::string_temp, 0, 0, 0, nullptr, 0); }, 0,
         [](Runtime& rt) { return chain_of(rt, temp_desc(rt, 0)); }, blocks(2, 8)},
        {"a temporary appended to itself", FlavourKind::dos,
         [](Runtime& rt) { copy_text(rt, letters(40, 'A'), 0); },
         [](Runtime& rt) { stringtosv(rt, 1, tag::string_temp, 0, 0, 0, nullptr, 0); }, 0, nullptr, {}},
        {"a variable whose descriptor names the chain of the temporary stored into it", FlavourKind::dos,
         [](Runtime& rt) {
             // After the copy both descriptors name blocks 0..6, so the store reads the very chain
             // it is about to rewrite.
             copy_text(rt, letters(40, 'A'), 0);
             std::copy(temp_desc(rt, 0), temp_desc(rt, 0) + 6, var_desc(rt, 1));
             // The descriptor was changed without a store, so a memo kept for variable 1 could
             // describe a chain it no longer has.
             forget_chain_memos(rt);
         },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 0, nullptr, {}},
        {"a source chain that runs into an old block already rewritten", FlavourKind::dos,
         [](Runtime& rt) {
             // The variable's four target blocks are 4..7, and the source's third block is 5, the
             // second target. What is read there depends on whether block 5 has been written yet,
             // so both ways of storing must read and write in an order that gives the same bytes.
             copy_text(rt, letters(24, 'A'), 0);  // 0..3
             put(rt, 1, letters(24, 'B'));        // 4..7
             damage_link(rt, 1, 5);        // the temporary goes 0, 1, 5, 6
         },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 0, nullptr, {}},
        {"a source chain that runs into the old block after the one being rewritten", FlavourKind::dos,
         [](Runtime& rt) {
             // 24 characters go into 4, 5, 6, 7, and the third six of them, bound for block 6,
             // come from block 7. That is the next block to be written, so a store that prepares
             // its next block too early would spoil its own source.
             copy_text(rt, letters(24, 'A'), 0);  // 0..3
             put(rt, 1, letters(36, 'B'));        // 4..9
             damage_link(rt, 1, 7);        // the temporary goes 0, 1, 7, 8
         },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 0, nullptr, {}},
        {"a source chain that runs into a later old block", FlavourKind::dos,
         [](Runtime& rt) {
             // 30 characters need five of the six old blocks, 5..9, which leaves block 10 to be
             // given back. The damaged source passes through both 9 and 10, so it reads a block
             // still to be written and one that is no longer needed.
             copy_text(rt, letters(30, 'A'), 0);  // 0..4
             put(rt, 1, letters(36, 'B'));        // 5..10
             damage_link(rt, 1, 9);        // the temporary goes 0, 1, 9, 10
         },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 0, nullptr, {}},
        {"a source chain that climbs down", FlavourKind::dos,
         [](Runtime& rt) {
             // The source steps from block 3 back to block 1, which belongs to variable 2. A
             // source chain cannot be assumed to rise, nor to stay within the blocks of its owner.
             one_block_each(rt, 2);
             copy_text(rt, letters(18, 'A'), 0);  // 2..4
             put(rt, 3, letters(24, 'B'));        // 5..8
             damage_link(rt, 3, 1);        // the temporary goes 2, 3, 1
         },
         [](Runtime& rt) { store_temp(rt, 3, 0); }, 0, nullptr, {}},
        {"an old chain that loops", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(40, 'A')), damage_link(rt, 4, 2); },
         [](Runtime& rt) { put(rt, 1, letters(40, 'K')); }, 0, nullptr, {}},
        {"an old chain that climbs down into another text", FlavourKind::dos,
         [](Runtime& rt) {
             // The 40 characters call for seven blocks, but the links lead through only six, and
             // the sixth is still named by variable 2. Blocks 7 and 8 are no longer reached from
             // variable 1 at all.
             put(rt, 2, letters(12, 'B'));  // 0, 1
             put(rt, 1, letters(40, 'A'));  // 2..8
             damage_link(rt, 6, 1);  // 2, 3, 4, 5, 6, then the end of the other text
         },
         [](Runtime& rt) { put(rt, 1, letters(40, 'K')); }, 0, nullptr, {}},
        {"a temporary's old chain that climbs down into another text", FlavourKind::dos,
         [](Runtime& rt) {
             // Here the links lead through 2, 3, 4, 5, 6, 0, 1, which is exactly the seven blocks
             // the length calls for. Counting blocks does not show the damage; only the step down
             // from 6 to 0 does.
             put(rt, 2, letters(12, 'B'));        // 0, 1
             copy_text(rt, letters(40, 'A'), 0);  // 2..8
             damage_link(rt, 6, 0);        // 2..6, then block 0 and on
         },
         [](Runtime& rt) { copy_text(rt, letters(40, 'K'), 0); }, 0, nullptr, {}},
        {"an old chain shorter than its length", FlavourKind::dos,
         [](Runtime& rt) { copy_text(rt, letters(40, 'A'), 0), damage_link(rt, 3, 0); },
         [](Runtime& rt) { copy_text(rt, letters(40, 'K'), 0); }, 0, nullptr, {}},
        {"an old chain with a link out of the area", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(40, 'A')), damage_link(rt, 3, 0xFFF0); },
         [](Runtime& rt) { put(rt, 1, letters(40, 'K')); }, 538, nullptr, {}},
        {"a source chain with a link out of the area", FlavourKind::dos,
         [](Runtime& rt) {
             // The temporary has blocks 0..6 and the variable 7..13. Blocks 0..3 read normally and
             // the link after them leads out of the area, so the store fails partway through its
             // source, and the state it leaves behind must agree as well.
             copy_text(rt, letters(40, 'A'), 0);
             put(rt, 1, letters(40, 'B'));
             damage_link(rt, 3, 0xFFF0);
         },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 538, nullptr, {}},
        {"a source that cannot be named after the old chain was walked", FlavourKind::dos,
         [](Runtime& rt) { copy_text(rt, letters(40, 'A'), 0); },
         [](Runtime& rt) { stringtosv(rt, 0, tag::string_var, 4000, 0, 0, nullptr, 0); }, 514, nullptr, {}},
        {"a text in the string text area itself", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(40, 'A')); },
         [](Runtime& rt) { putstring(rt, 1, rt.svdata.data() + 8 * 2 + 2, 30); }, 0, nullptr, {}},
        {"a variable store cut at 2048 characters", FlavourKind::windows,
         [](Runtime& rt) { put(rt, 1, letters(2048, 'A')), copy_text(rt, letters(2100, 'K'), 0); },
         [](Runtime& rt) { store_temp(rt, 1, 0); }, 0, nullptr, {}},
        {"an old chain too long to record", FlavourKind::windows,
         [](Runtime& rt) { put_elem(rt, 0, letters(3300, 'A')); },
         [](Runtime& rt) { put_elem(rt, 0, letters(3300, 'K')); }, 0,
         nullptr, {}},
        {"an element over its old chain", FlavourKind::dos,
         [](Runtime& rt) {
             // 50 and 51 characters both need nine blocks, so the length in the descriptor changes
             // while the chain stays 2..10.
             one_block_each(rt, 2);
             put_elem(rt, 1, letters(50, 'A'));
         },
         [](Runtime& rt) { put_elem(rt, 1, letters(51, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, &rt.freespace[elem(rt, 1)]); }, blocks(2, 10)},
        {"a short text over a short one, every block below in use: straight into its block", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 3), put(rt, 9, "abcdef"); },
         [](Runtime& rt) { put(rt, 9, "uvwxy"); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 9)); }, {3}},
        {"a short text over a short one with a free block below", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 3), put(rt, 9, "abcdef"), put(rt, 2, ""); },
         [](Runtime& rt) { put(rt, 9, "uvwx"); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 9)); }, {1}},
        {"a short element over a short one, every block below in use", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 2), put_elem(rt, 1, "abcd"); },
         [](Runtime& rt) { put_elem(rt, 1, "uvwxyz"); }, 0,
         [](Runtime& rt) { return chain_of(rt, &rt.freespace[elem(rt, 1)]); }, {2}},
        {"a short element over a short one with a free block below", FlavourKind::dos,
         [](Runtime& rt) { one_block_each(rt, 3), put_elem(rt, 1, "abcdef"), put(rt, 1, ""); },
         [](Runtime& rt) { put_elem(rt, 1, "uvwxy"); }, 0,
         [](Runtime& rt) { return chain_of(rt, &rt.freespace[elem(rt, 1)]); }, {0}},
        {"a short text over a short one whose block links on into another text", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, "abcdef"), put(rt, 2, letters(12, 'B')), damage_link(rt, 0, 2); },
         [](Runtime& rt) { put(rt, 1, "uvwxyz"); }, 0, nullptr, {}},
        {"a short element over a short one whose block links on into another text", FlavourKind::dos,
         [](Runtime& rt) { put_elem(rt, 0, "abcdef"), put(rt, 1, letters(12, 'B')), damage_link(rt, 0, 2); },
         [](Runtime& rt) { put_elem(rt, 0, "uvwxyz"); }, 0,
         [](Runtime& rt) { return chain_of(rt, &rt.freespace[elem(rt, 0)]); }, {0}},
        {"a short text over a short one, taken from its own block", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, "abcdef"); },
         [](Runtime& rt) { putstring(rt, 1, rt.svdata.data() + 3, 5); }, 0, nullptr, {}},
        {"a short element over a short one named past the area", FlavourKind::dos,
         [](Runtime& rt) { put_elem(rt, 0, "abcdef"), rt.freespace[elem(rt, 0) + 4] = 0xFF; },
         [](Runtime& rt) { put_elem(rt, 0, "uvwxyz"); }, 538, nullptr, {}},
        {"a short element over a short one past the usable area: the warning, then the skip error",
         FlavourKind::dos,
         [](Runtime& rt) {
             // The element's only block lies just past the limit set below, while all the usable
             // blocks are taken. Writing straight into the old block would hide the error, so the
             // short store must notice the limit first.
             put(rt, 1, letters(54, 'B'));   // 0..8
             put_elem(rt, 0, "abcdef");      // 9
             // Setting `svdatamax` to 8 * n + 16 makes block n the last usable one; here n is 8.
             // The other cases that run out use the same formula.
             rt.svdatamax = 8 * 8 + 16;      // 0..8 usable
         },
         [](Runtime& rt) { put_elem(rt, 0, "uvwxyz"); }, 241, nullptr, {}},
        {"running out moving on from a rewritten chain (variable)", FlavourKind::dos,
         [](Runtime& rt) { put(rt, 1, letters(54, 'A')), rt.svdatamax = 8 * 10 + 16; },
         [](Runtime& rt) { put(rt, 1, letters(100, 'K')); }, 242, nullptr, {}},
        {"running out skipping a taken block after a rewritten chain (variable)", FlavourKind::dos,
         [](Runtime& rt) {
             // Storing 60 characters and later 54 leaves block 9 free below the taken block 10.
             // The 100 characters need 17 blocks: they use 0..8 and 9, then have to skip 10 and
             // find the area at its end. That gives 243, where the case before, with 10 free,
             // gives 242.
             put(rt, 1, letters(60, 'A')), put(rt, 2, "keep");  // 0..9, 10
             put(rt, 1, letters(54, 'A'));                      // 0..8
             rt.svdatamax = 8 * 10 + 16;
         },
         [](Runtime& rt) { put(rt, 1, letters(100, 'K')); }, 243, nullptr, {}},
        {"running out moving on from a rewritten chain (temporary)", FlavourKind::dos,
         [](Runtime& rt) { copy_text(rt, letters(54, 'A'), 0), rt.svdatamax = 8 * 10 + 16; },
         [](Runtime& rt) { copy_text(rt, letters(100, 'K'), 0); }, 245, nullptr, {}},
        {"running out moving on from a rewritten chain (element)", FlavourKind::dos,
         [](Runtime& rt) {
             // Nine blocks, 0..8, with 9 and 10 still free: the element store uses up all eleven
             // and fails on its way to a twelfth. Each kind of owner has its own error number for
             // this, 242, 245 and 525.
             put_elem(rt, 0, letters(54, 'A'));
             rt.svdatamax = 8 * 10 + 16;
         },
         [](Runtime& rt) { put_elem(rt, 0, letters(100, 'K')); }, 525,
         nullptr, {}},
        {"an element over an old chain past the usable area: the warning, then the skip error", FlavourKind::dos,
         [](Runtime& rt) {
             // The whole old chain of the element lies past the limit, not just one block as in
             // the short case, so this takes the store for longer texts to the same warning and
             // error.
             put(rt, 1, letters(54, 'B'));                                                  // 0..8
             put_elem(rt, 0, letters(54, 'A'));  // 9..17
             rt.svdatamax = 8 * 8 + 16;                                                     // 0..8 usable
         },
         [](Runtime& rt) { put_elem(rt, 0, letters(50, 'K')); }, 241,
         nullptr, {}},
        {"A = A + c in one, running out at the temporary's next block", FlavourKind::dos,
         [](Runtime& rt) {
             // The 31st character needs a sixth block, and the temporary is extended before the
             // variable. With 0..9 all in use, the temporary already finds nothing after its block
             // 9, hence the temporary's error 245.
             put(rt, 1, letters(30, 'A')), copy_var(rt, 1, 0);  // 0..4, the temporary 5..9
             rt.svdatamax = 8 * 9 + 16;                         // 0..9 usable
         },
         [](Runtime& rt) { concatenate_onto_variable(rt, 1, 0, tag::function, 0, bytes("x"), 1, 55); }, 245,
         nullptr, {}},
        {"A = A + c in one, running out at the variable's next block", FlavourKind::dos,
         [](Runtime& rt) {
             // One more usable block than in the case before lets the temporary take block 10. The
             // variable then looks onward from its block 4, finds 5..10 taken and runs out while
             // skipping them, hence 243.
             put(rt, 1, letters(30, 'A')), copy_var(rt, 1, 0);  // 0..4, the temporary 5..9
             rt.svdatamax = 8 * 10 + 16;                        // 0..10 usable
         },
         [](Runtime& rt) { concatenate_onto_variable(rt, 1, 0, tag::function, 0, bytes("x"), 1, 55); }, 243,
         nullptr, {}},
        {"the area grows while the rewritten chain is continued", FlavourKind::windows,
         [](Runtime& rt) { put(rt, 1, letters(720, 'A')); },  // 0..119 of 124 usable blocks
         [](Runtime& rt) { put(rt, 1, letters(900, 'K')); }, 0,
         [](Runtime& rt) { return chain_of(rt, var_desc(rt, 1)); }, blocks(0, 149)},
    };
}

// Each case gets a fresh Twin, so damage and lowered limits do not carry over. A failed comparison
// ends only expect_same, and the loop goes on to the remaining cases.
TEST(InPlace, StoresOverOldChainsLeaveWhatReleaseAndSearchLeave) {
    for (Case const& c : cases()) {
        Twin twin(c.flavour);
        EXPECT_EQ(twin.both(c.setup), 0u) << c.name;
        // Compared before the store under test as well, so that a difference that was already
        // there after the setup is not blamed on the store.
        twin.expect_same(std::string("setup of: ") + c.name);
        EXPECT_EQ(twin.both(c.store), c.error) << c.name;
        twin.expect_same(c.name);
        if (c.chain) {
            // Looking at `fast` is enough, since the comparison above has already required `plain`
            // to have the same area and descriptors.
            EXPECT_EQ(c.chain(twin.fast.rt), c.expected) << c.name;
        }
        // expect_same only shows that both printed the same; this pins down that the warning
        // really was printed before error 241.
        if (c.error == 241) {
            EXPECT_EQ(twin.fast.host.out, "svdatap error...") << c.name;
        }
    }
}

TEST(InPlace, RunningOutLeavesTheRewrittenBlocksLinkedAndTheLastOneFilled) {
    // Blocks 0..10 usable, the variable's old chain 0..8: 100 characters fill 0..8 in place,
    // then 9 and 10, and the search after 10 fails. Blocks 0..9 are linked to the next, 10
    // holds its characters with link 0, firstemptyblock is where the release left it.
    Twin twin;
    twin.both([](Runtime& rt) { put(rt, 1, letters(54, 'A')), rt.svdatamax = 8 * 10 + 16; });
    EXPECT_EQ(twin.both([](Runtime& rt) { put(rt, 1, letters(100, 'K')); }), 242u);
    twin.expect_same("running out");
    Runtime const& rt = twin.fast.rt;
    std::string const text = letters(100, 'K');
    for (uint32_t b = 0; b <= 10; ++b) {
        EXPECT_EQ(link_in(rt.svdata, b), b < 10 ? b + 1 : 0) << "block " << b;
        std::string const chars(reinterpret_cast<char const*>(&rt.svdata[8 * b + 2]), 6);
        // Eleven blocks hold 66 of the 100 characters; block 10 must have characters 60 to 65 even
        // though the store failed right after it.
        EXPECT_EQ(chars, text.substr(6 * b, 6)) << "block " << b;
    }
    EXPECT_EQ(rt.firstemptyblock, 0u);
}

// String-building loops as the compiler emits them, run to the end or until the area runs
// out, with and without the stores over old chains: the same area, descriptors, results,
// error number and error position.
TEST(InPlace, StringBuildingLoopsEndTheSameEitherWay) {
    // Each pass adds one character to $1 and two to $2, then joins $2 onto $1, and a $1 of more
    // than 300 characters is cut back with MID$. $2 is never cut: it has 5 + 2 * n characters
    // after n passes. The temporaries hold the joined texts on the way, so the old chains of
    // variables and temporaries are both written over again and again.
    std::string const loop =
        ".vars int=2 string=3\n"
        "  LET \"\", $1\n"
        "  LET \"start\", $2\n"
        "  FOR #1, #COUNT, #1, %1, done\n"
        "  LET {(+ f 0 $1 CHR$(#66)) : t$0}, $1\n"
        "  LET {(+ f 1 $2 \"xy\") : t$1}, $2\n"
        "  LET {(+ f 0 $1 $2) : t$0}, $1\n"
        "  IF {(> f 0 LEN($1) #300) : t%0}, short\n"
        "  LET MID$($1, #120, #40), $1\n"
        "short:\n"
        "  NEXT\n"
        "done:\n"
        "  END\n";
    for (FlavourKind kind : {FlavourKind::dos, FlavourKind::windows}) {
        // After 40 passes $2 has 85 characters, 15 blocks. The 400th would bring it to 805, 135
        // blocks, while the variable still holds 803 in 134. The 201 blocks left usable on DOS
        // below cannot hold both, so that run covers running out in the middle of a loop.
        for (char const* count : {"40", "400"}) {
            std::string listing = loop;
            listing.replace(listing.find("COUNT"), 5, count);
            InProcess runs[2] = {InProcess(kind), InProcess(kind)};
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(runs[i].load_listing(listing));
                // Only the first run rewrites in place. The setting and the DOS limit are both put
                // in before run(), so they hold for every store of the program.
                runs[i].rt.rewrite_in_place = i == 0;
                if (kind == FlavourKind::dos) runs[i].rt.svdatamax = 8 * 200 + 16;
                runs[i].run();
            }
            std::string const what = std::string(kind == FlavourKind::dos ? "DOS " : "Windows ") + count;
            EXPECT_EQ(runs[0].end, runs[1].end) << what;
            // A run that ends in an error is an allowed outcome here, as long as the other run
            // ends with the same number at the same position.
            EXPECT_EQ(runs[0].number, runs[1].number) << what;
            EXPECT_EQ(runs[0].position, runs[1].position) << what;
            EXPECT_TRUE(runs[0].rt.svdata == runs[1].rt.svdata) << what;
            EXPECT_TRUE(runs[0].rt.svindex == runs[1].rt.svindex) << what;
            EXPECT_TRUE(runs[0].rt.ssvindex == runs[1].rt.ssvindex) << what;
            EXPECT_EQ(runs[0].rt.firstemptyblock, runs[1].rt.firstemptyblock) << what;
            EXPECT_EQ(runs[0].stringvar(1), runs[1].stringvar(1)) << what;
        }
    }
}

// Every valid chain memo of the first variables and temporaries describes its owner's chain
// as it is: that many blocks from the descriptor's first, each claimed by the owner, ending
// at the memo's last block with the end mark.
void expect_memos_hold(Runtime& rt, std::string const& what) {
    // Works on one owner. A failed assertion leaves only this lambda, so the remaining owners are
    // still checked.
    auto check = [&](uint32_t owner, uint8_t const* d, bool variable) {
        ChainMemo const* m = chain_memo::valid(rt, owner, d);
        uint32_t const length = desc_length(d);
        // Without a valid memo there is nothing to hold. Variables of up to three characters are
        // inline and own no blocks, while a temporary uses a block from its first character on,
        // hence the two different limits.
        if (m == nullptr || (variable ? length <= 3 : length == 0)) return;
        uint32_t b = first_block(d);
        // The loop has no end condition of its own: it stops at the block holding the last one to
        // six characters. `length` is at least 1 here, so `left` cannot wrap below zero.
        for (uint32_t left = length;; left -= 6) {
            // Must come before the next line, which uses b as an index; a damaged link could lead
            // past the table.
            ASSERT_LT(b, rt.block_owner.size()) << what;
            ASSERT_EQ(rt.block_owner[b], owner) << what << ": block " << b;
            if (left <= 6) break;
            b = link_in(rt.svdata, b);
        }
        EXPECT_EQ(b, m->last) << what;
        EXPECT_EQ(link_in(rt.svdata, b), 0xFFFF) << what;
    };
    // Variables 1 to 4 and temporaries 0 to 2 are the ones the random operations pick from.
    for (uint32_t v = 1; v <= 4; ++v) check(chain_memo::var_owner(v), var_desc(rt, v), true);
    for (uint32_t t = 0; t < 3; ++t) check(chain_memo::temp_owner(t), temp_desc(rt, t), false);
}

// Random statements shaped like string loops, with damage done to descriptors and links now
// and then; the runtimes go on after errors. Areas, descriptors, bitmaps and errors must
// agree after every operation.
struct RandomTwin : testing::TestWithParam<std::tuple<FlavourKind, unsigned>> {
    Twin twin{std::get<0>(GetParam())};
    // Seeded from the test parameter, so a failing seed can be run again and goes through the same
    // steps.
    std::mt19937 random{std::get<1>(GetParam())};
    // Scratch text shared by the operations. Each run fills it before using it, so nothing is
    // carried from one runtime to the other.
    Text work;
    // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap for 0.
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }

    // Returns a copy outside the string text area, so the caller may store into the same variable
    // without its source changing underneath it.
    std::string text_of(Runtime& rt, uint32_t v) {
        Text out;
        read_string_var(rt, static_cast<uint16_t>(v), out, 516);
        return std::string(reinterpret_cast<char const*>(out.chars), out.len);
    }

    // One operation, drawn once and applied to both runtimes.
    std::string operation() {
        // All draws are made out here, not inside the operations, since those run once per runtime
        // and would otherwise get different values. x and y may be equal, which gives statements
        // such as X = X + X.
        uint32_t const x = 1 + pick(4), y = 1 + pick(4), t = pick(3);
        uint32_t const k = pick(8);
        uint32_t const at = twin.element(k);
        // Usually a single character, as string loops add them; one time in ten between 1 and 30,
        // enough to cross several blocks in one append.
        std::string const c(1 + (pick(10) == 0 ? pick(30) : 0), static_cast<char>('a' + pick(26)));
        uint32_t const cut = pick(200), from = pick(60);
        // The numbers 8 to 11 have no case of their own and fall to the default, which makes the
        // plain X = X + c the most frequent operation.
        switch (pick(18)) {
        case 0:  // X = MID$(X, from, cut)
            twin.both([&](Runtime& rt) {
                std::string const s = text_of(rt, x);
                // The check on `from` is needed because substr throws std::out_of_range when it
                // starts past the end, and both() catches only RunError.
                put(rt, x, from < s.size() ? s.substr(from, cut) : "");
            });
            return "trim";
        case 1:
            twin.both([&](Runtime& rt) { put(rt, x, letters(cut, 'p')); });
            return "store of a text";
        case 2:  // E = E + c through a temporary
            twin.both([&](Runtime& rt) {
                // An error in any of these four steps skips the ones after it, so the element may
                // keep its old text while the temporary has already changed.
                stringtosv(rt, 0, tag::string_elem, 0, static_cast<uint16_t>(t), at, nullptr, 0);
                stringtosv(rt, 1, tag::function, 0, static_cast<uint16_t>(t), 0, bytes(c), size(c));
                read_string_temp(rt, static_cast<uint16_t>(t), work, 515);
                putastring(rt, at, work.chars, work.len);
            });
            return "element grown";
        case 3:
            twin.both([&](Runtime& rt) { putastring(rt, at, bytes(letters(cut, 'e')), cut); });
            return "element stored";
        case 4:  // t = X + Y, then Y = t
            twin.both([&](Runtime& rt) {
                // The append reads variable y while the temporary grows, and the last step then
                // writes over y's old chain from that temporary.
                copy_var(rt, x, t);
                stringtosv(rt, 1, tag::string_var, static_cast<uint16_t>(y), static_cast<uint16_t>(t), 0, nullptr, 0);
                store_temp(rt, y, t);
            });
            return "concatenation of two variables";
        case 5: {  // damage: one owner's descriptor copied over another's, by hand
            // Drawn outside the operation so that both runtimes get the copy in the same place.
            // Afterwards two owners name the same blocks, and a store to one releases or rewrites
            // the text of the other.
            bool const onto_var = pick(2) == 0;
            twin.both([&](Runtime& rt) {
                uint8_t* const d = onto_var ? var_desc(rt, y) : temp_desc(rt, t);
                std::copy(var_desc(rt, x), var_desc(rt, x) + 6, d);
                forget_chain_memos(rt);
            });
            return "descriptor copied";
        }
        case 12:  // a variable's descriptor in an element, as a store of another type leaves it there
            // Unlike the descriptor copy above, this does not forget any memo. X's memo may stay
            // in force while the element names the same blocks, and a later store into that
            // element can take them away from X, which expect_memos_hold would then notice.
            twin.both([&](Runtime& rt) { std::copy(var_desc(rt, x), var_desc(rt, x) + 6, &rt.freespace[at]); });
            return "descriptor in an element";
        case 13:  // Y = X
            twin.both([&](Runtime& rt) {
                copy_var(rt, x, t);
                store_temp(rt, y, t);
            });
            return "copy of a variable";
        case 14:  // a temporary copied into another, then stored
            twin.both([&](Runtime& rt) {
                // (t + 1) % 3 always differs from t, so source and target are two temporaries;
                // copying one onto itself is an operation of its own.
                stringtosv(rt, 0, tag::string_temp, static_cast<uint16_t>(t), static_cast<uint16_t>((t + 1) % 3), 0,
                           nullptr, 0);
                store_temp(rt, x, static_cast<uint16_t>((t + 1) % 3));
            });
            return "copy of a temporary";
        case 6: {  // damage: a link of a block in use changed
            // Picks from the lowest quarter of the area, where blocks in use are most likely
            // because the lowest free ones are taken first.
            uint32_t const b = pick(static_cast<uint32_t>(twin.fast.rt.svdata.size() / 8 / 4));
            // In turn: the link of a free block, the end mark, a step back, a step of one to eight
            // blocks forward, and a step that passes over exactly one block.
            uint16_t const links[] = {0, 0xFFFF, static_cast<uint16_t>(b / 2), static_cast<uint16_t>(b + 1 + pick(8)),
                                      static_cast<uint16_t>(b + 2)};
            uint16_t const link = links[pick(5)];
            // Damage is kept rare, at most one step in 18 * 20 = 360 on average, so that long
            // stretches run over sound chains. A link of 0 is left alone, since changing it would
            // make a free block look taken.
            if (pick(20) != 0 || link_in(twin.fast.rt.svdata, b) == 0) return "no damage";
            twin.both([&](Runtime& rt) { damage_link(rt, b, link); });
            return "link changed";
        }
        case 17: {  // a name of 4 to 6 letters into an element, then a swap as a sort makes it
            // 1 + cut % 7 lies between 1 and 7, so the other element is never the same one. With k
            // = 6 and cut = 10 it is (6 + 1 + 3) % 8 = 2.
            uint32_t const other = twin.element((k + 1 + cut % 7) % 8);
            std::string const name = letters(4 + from % 3, static_cast<char>('a' + cut % 26));
            // The new name goes into the first element, then variable x serves as the spare place
            // for the swap. At 4 to 6 letters the name fills one block, which exercises the short
            // stores for elements and variables in turn.
            twin.both([&](Runtime& rt) {
                putastring(rt, at, bytes(name), size(name));
                read_string_elem(rt, at, work);
                putstring(rt, x, work.chars, work.len);
                read_string_elem(rt, other, work);
                putastring(rt, at, work.chars, work.len);
                read_string_var(rt, x, work, 516);
                putastring(rt, other, work.chars, work.len);
            });
            return "swap of two elements";
        }
        case 7:  // a temporary copied onto itself
            // Source and old chain are the same blocks here, whatever state the earlier operations
            // left them in.
            twin.both([&](Runtime& rt) { stringtosv(rt, 0, tag::string_temp, 0, 0, 0, nullptr, 0); });
            return "self copy";
        case 15:
        case 16:  // X = X + c as the interpreter runs the statement
            twin.both([&](Runtime& rt) {
                // Does in one call what the default case does in three, so both routes to the same
                // statement are mixed in one run.
                concatenate_onto_variable(rt, static_cast<uint16_t>(x), static_cast<uint16_t>(t), tag::function, 0,
                                          bytes(c), size(c), 1234);
            });
            return "X = X + c in one";
        default:  // X = X + c
            twin.both([&](Runtime& rt) {
                copy_var(rt, x, t);
                stringtosv(rt, 1, tag::function, 0, static_cast<uint16_t>(t), 0, bytes(c), size(c));
                store_temp(rt, x, t);
            });
            return "X = X + c";
        }
    }
};

TEST_P(RandomTwin, DamagedAndSoundChainsGiveTheSameBytesEitherWay) {
    if (twin.fast.kind() == FlavourKind::dos) {
        // Leaves blocks 0..300 usable. Both halves need the same limit, or they would run out at
        // different steps.
        for (Runtime* rt : {&twin.fast.rt, &twin.plain.rt}) rt->svdatamax = 8 * 300 + 16;
    }
    for (int step = 0; step < 3000; ++step) {
        // The steps build on each other without a reset, so texts, damage and errors of earlier
        // steps are the starting point of later ones.
        std::string const what = operation();
        twin.expect_same("step " + std::to_string(step) + ": " + what);
        expect_memos_hold(twin.fast.rt, "step " + std::to_string(step) + ": " + what);
        // A text kept in one piece (asked for now and then, so that later stores must keep
        // it up) reads as the blocks do.
        for (uint32_t v = 1; v <= 4 && pick(3) == 0; ++v) {
            // Asked of `fast` only. If asking changed anything that expect_same compares, the next
            // step would report a difference. The loop stops at the first draw that is not 0, so
            // variable 1 is asked for most often and variable 4 seldom.
            uint8_t const* one_piece = var_text_in_one_piece(twin.fast.rt, static_cast<uint16_t>(v));
            if (one_piece == nullptr) continue;
            std::string const kept(reinterpret_cast<char const*>(one_piece), desc_length(var_desc(twin.fast.rt, v)));
            std::string full(desc_length(var_desc(twin.fast.rt, v)), '\0');
            StringSource blocks(twin.fast.rt, tag::string_var, static_cast<uint16_t>(v), 0, nullptr, 0, 516, 516, false);
            // Reads the same text again by way of the blocks, which are what the kept piece has to
            // agree with.
            blocks.read(reinterpret_cast<uint8_t*>(full.data()), static_cast<uint32_t>(full.size()));
            ASSERT_EQ(kept, full) << "step " << step << ": " << what << ", variable " << v;
        }
        // The assertions in the helpers did not end this test. Stopping here reports the first
        // step that went wrong instead of all the steps that follow from it.
        if (HasFatalFailure()) return;
    }
}

// Mostly A = A + c on the same variable and temporary, the way string-building loops run,
// in an area small enough to run out at the temporary's or the variable's next block; the
// texts are cut back after an error and now and then, and other stores move blocks about.
struct BuildingTwin : RandomTwin {};

TEST_P(BuildingTwin, AppendsOntoTheirOwnTextsGiveTheSameBytesEitherWay) {
    if (twin.fast.kind() == FlavourKind::dos) {
        // Leaves 61 blocks. If variable 1 and temporary 0 had them to themselves, 180 characters
        // would take 30 blocks each, and the next append would give the last block to the
        // temporary and none to the variable. The other texts shift that balance, so either one
        // can be the first to run out.
        for (Runtime* rt : {&twin.fast.rt, &twin.plain.rt}) rt->svdatamax = 8 * 60 + 16;
    }
    for (int step = 0; step < 4000; ++step) {
        uint32_t const which = pick(100);
        // Draws 0..84 append to variable 1 through temporary 0, and 85..89 to variable 2 through
        // temporary 1. The trims at 90..94 also have x = 2, so variable 1 is cut back only after
        // an error.
        uint32_t const x = which < 85 ? 1 : 2, t = x - 1;
        std::string const c(pick(8) == 0 ? 1 + pick(8) : 1, static_cast<char>('a' + pick(26)));
        uint32_t const cut = pick(40);
        unsigned error = 0;
        std::string what;
        if (which < 90) {
            what = "X = X + c";
            error = twin.both([&](Runtime& rt) {
                // Both runtimes start the statement from the same `runpoint`, so the comparison
                // afterwards shows whether the call moves it alike on success and on error.
                rt.runpoint = 5;  // where the record leaves it
                concatenate_onto_variable(rt, static_cast<uint16_t>(x), static_cast<uint16_t>(t), tag::function, 0,
                                          bytes(c), size(c), 77);
            });
        } else if (which < 95) {
            what = "trim";
            twin.both([&](Runtime& rt) { put(rt, x, text_of(rt, x).substr(0, cut)); });
        } else {
            what = "another text";
            // Up to 39 characters, so variable 3 takes and gives back as many as seven blocks, and
            // the growing chains do not always find the same neighbours free.
            twin.both([&](Runtime& rt) { put(rt, 3, letters(cut, 'q')); });
        }
        twin.expect_same("step " + std::to_string(step) + ": " + what);
        expect_memos_hold(twin.fast.rt, "step " + std::to_string(step) + ": " + what);
        if (HasFatalFailure()) return;
        // Comes after the comparison, so the state left by the error is checked before it is
        // changed. Cutting the text to fewer than 40 characters frees room, without which the
        // following appends would mostly fail again at once.
        if (error != 0) twin.both([&](Runtime& rt) { put(rt, x, text_of(rt, x).substr(0, cut)); });
    }
}

// Two runtime kinds with two seeds each make four tests.
INSTANTIATE_TEST_SUITE_P(Seeds, BuildingTwin,
                         testing::Combine(testing::Values(FlavourKind::dos, FlavourKind::windows),
                                          testing::Values(1u, 2u)));

// The broader mix of operations gets four seeds for each kind, eight tests in all.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomTwin,
                         testing::Combine(testing::Values(FlavourKind::dos, FlavourKind::windows),
                                          testing::Values(1u, 2u, 3u, 4u)));

}  // namespace
