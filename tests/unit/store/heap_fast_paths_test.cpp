// The string heap's fast paths against simple references: whole-block copies over texts that
// take turns with others (the next free block a few blocks up, across words of the used-block
// bitmap), a run out of space in the middle of a copy, damaged chains, the remembered end of
// a temporary's chain, and INSTR reading its arguments in place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/interp/run_error.h"
#include "core/store/chain_memo.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"
#include "tests/unit/store/area_bytes.h"

namespace {

constexpr uint16_t end_mark = 0xFFFF;

// The store of `text` into fresh blocks as the plain scan does it: from `from` up, each block
// the first one whose link is 0, 6 characters per block, the end mark on the last. Returns
// the first block.
uint32_t scan_store(std::vector<uint8_t>& area, uint32_t from, std::string const& text) {
    auto free_from = [&](uint32_t c) {
        while (link_in(area, c) != 0) ++c;
        return c;
    };
    uint32_t const first = free_from(from);
    uint32_t c = first;
    for (std::size_t done = 0;;) {
        for (uint32_t i = 0; i < 6 && done < text.size(); ++i) area[8 * c + 2 + i] = static_cast<uint8_t>(text[done++]);
        if (done == text.size()) break;
        uint32_t const next = free_from(c + 1);
        set_link_in(area, c, static_cast<uint16_t>(next));
        c = next;
    }
    set_link_in(area, c, end_mark);
    return first;
}

// A copy into a temporary first gives back the chain the temporary had: `length` characters
// from its first block, 6 per block.
void scan_release(std::vector<uint8_t>& area, uint8_t const* d) {
    uint32_t length = static_cast<uint32_t>(d[1] << 8 | d[2]);
    uint32_t b = first_block(d);
    while (length > 0) {
        uint16_t const link = link_in(area, b);
        set_link_in(area, b, 0);
        length = length > 6 ? length - 6 : 0;
        b = link;
    }
}

std::string random_text(std::mt19937& random, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + random() % 26);
    return s;
}

void expect_bitmap_matches_links(Runtime const& rt) {
    for (uint32_t b = 0; b < rt.svdata.size() / 8; ++b) {
        bool const in_use = link_in(rt.svdata, b) != 0;
        bool const bit = b / 64 < rt.used_blocks.size() && (rt.used_blocks[b / 64] >> (b % 64) & 1) != 0;
        ASSERT_EQ(bit, in_use) << "block " << b;
    }
}

void put(InProcess& p, int v, std::string const& s) { putstring(p.rt, static_cast<uint16_t>(v), bytes(s), size(s)); }

std::string temp_text(InProcess& p, int t) {
    Text out;
    read_string_temp(p.rt, static_cast<uint16_t>(t), out, 515);
    return std::string(reinterpret_cast<char const*>(out.chars), out.len);
}

// Variables 1..n of one block each fill blocks 0..n-1; then every block for which keep(block)
// is false is given back, so that the free blocks lie between taken ones.
void comb(InProcess& p, uint32_t n, bool (*keep)(uint32_t)) {
    for (uint32_t v = 1; v <= n; ++v) put(p, static_cast<int>(v), "v" + std::to_string(1000 + v));
    for (uint32_t v = 1; v <= n; ++v)
        if (!keep(v - 1)) put(p, static_cast<int>(v), "");
}

struct FastPaths : testing::Test {
    InProcess p;
    void SetUp() override { ASSERT_TRUE(p.load_listing(".vars string=250\n  END\n")); }
    void put(int v, std::string const& s) { ::put(p, v, s); }
    uint8_t const* temp(int t) const { return &p.rt.ssvindex[6u * t]; }
};

TEST_F(FastPaths, CopiesBetweenTakenBlocksAcrossBitmapWordsMatchTheScan) {
    // Free blocks at odd numbers, then at every third, then in runs: the copy's next block is
    // one, two or more blocks up and often in the next 64-block word of the bitmap.
    bool (*const patterns[])(uint32_t) = {
        [](uint32_t b) { return b % 2 == 0; },
        [](uint32_t b) { return b % 3 != 1; },
        [](uint32_t b) { return (b / 5) % 2 == 0; },
        [](uint32_t b) { return b % 64 < 60; },
    };
    std::mt19937 random(7);
    for (auto keep : patterns) {
        InProcess q;  // a fresh area for each pattern
        ASSERT_TRUE(q.load_listing(".vars string=250\n  END\n"));
        comb(q, 200, keep);
        for (std::size_t length : {6u, 7u, 60u, 61u, 401u, 600u}) {
            std::string const text = random_text(random, length);
            // A flat text into a temporary: the scan starts at block 0.
            std::vector<uint8_t> expected = q.rt.svdata;
            scan_release(expected, &q.rt.ssvindex[18]);
            uint32_t const first = scan_store(expected, 0, text);
            stringtosv(q.rt, 0, tag::function, 0, 3, 0, bytes(text), size(text));
            ASSERT_TRUE(q.rt.svdata == expected) << "copy of " << length;
            EXPECT_EQ(first_block(&q.rt.ssvindex[18]), first);
            // The temporary's chain into a variable: the scan starts at firstemptyblock.
            expected = q.rt.svdata;
            uint32_t const var_first = scan_store(expected, q.rt.firstemptyblock, text);
            putstring_from_temp(q.rt, 240, 3);
            ASSERT_TRUE(q.rt.svdata == expected) << "store of " << length;
            EXPECT_EQ(first_block(&q.rt.svindex[6 * 240]), var_first);
            EXPECT_EQ(q.stringvar(240), text);
            // The variable's chain into another temporary.
            expected = q.rt.svdata;
            scan_release(expected, &q.rt.ssvindex[24]);
            scan_store(expected, 0, text);
            stringtosv(q.rt, 0, tag::string_var, 240, 4, 0, nullptr, 0);
            ASSERT_TRUE(q.rt.svdata == expected) << "chained copy of " << length;
            EXPECT_EQ(temp_text(q, 4), text);
            expect_bitmap_matches_links(q.rt);
            ::put(q, 240, "");
        }
    }
}

TEST_F(FastPaths, RunningOutInTheMiddleOfACopyLeavesTheFilledBlocks) {
    // Blocks 0..10 are usable. A text of 100 characters fills 0..10 and fails moving on (245);
    // with block 10 taken it fails while skipping it (244). Every full block before the
    // failing search is linked; the block being filled holds its characters, still unlinked.
    struct Case {
        bool block10_taken;
        unsigned error;
        uint32_t last_filled;
    } const cases[] = {{false, 245, 10}, {true, 244, 9}};
    for (auto const& c : cases) {
        InProcess q;
        ASSERT_TRUE(q.load_listing(".vars string=3\n  END\n"));
        if (c.block10_taken) {
            std::string const fill(66, 'f');  // 11 blocks: 0..10
            putstring(q.rt, 1, bytes(fill), size(fill));
            std::string const keep = "keep";
            putstring(q.rt, 2, bytes(keep), size(keep));  // block 11
            putstring(q.rt, 1, nullptr, 0);                // 0..10 free again
            // Move the kept text to block 10: give block 11 back, take 0..9 with a filler,
            // store the kept text again, release the filler.
            putstring(q.rt, 2, nullptr, 0);
            std::string const filler(60, 'g');  // 10 blocks: 0..9
            putstring(q.rt, 1, bytes(filler), size(filler));
            putstring(q.rt, 2, bytes(keep), size(keep));  // block 10
            putstring(q.rt, 1, nullptr, 0);
            ASSERT_EQ(first_block(&q.rt.svindex[12]), 10u);
        }
        q.rt.svdatamax = 8 * 10 + 16;
        std::string const text(100, 'x');
        std::vector<uint8_t> before = q.rt.svdata;
        unsigned error = 0;
        try {
            stringtosv(q.rt, 0, tag::function, 0, 0, 0, bytes(text), size(text));
        } catch (RunError const& e) {
            error = e.number;
        }
        EXPECT_EQ(error, c.error);
        for (uint32_t b = 0; b <= c.last_filled; ++b) {
            EXPECT_EQ(link_in(q.rt.svdata, b), b < c.last_filled ? b + 1 : 0) << "block " << b;
            EXPECT_EQ(std::string(reinterpret_cast<char const*>(&q.rt.svdata[8 * b + 2]), 6), "xxxxxx") << b;
        }
        EXPECT_TRUE(std::equal(q.rt.svdata.begin() + 8 * (c.last_filled + 1), q.rt.svdata.end(),
                               before.begin() + 8 * (c.last_filled + 1)));
        expect_bitmap_matches_links(q.rt);
    }
}

TEST_F(FastPaths, ALinkOutOfTheAreaEndsTheRunWhereverTheChainIsWalked) {
    std::string const text(40, 'c');  // blocks 0..6
    put(1, text);
    set_link_in(StringAreaWriter(p.rt).bytes(), 2, 0xFFF0);  // the third block now points far outside
    auto error_of = [&](auto&& action) {
        try {
            action();
        } catch (RunError const& e) {
            return e.number;
        }
        return 0u;
    };
    EXPECT_EQ(error_of([&] { stringtosv(p.rt, 0, tag::string_var, 1, 0, 0, nullptr, 0); }), 538u) << "copy";
    EXPECT_EQ(error_of([&] { (void)p.stringvar(1); }), 538u) << "read";
    EXPECT_EQ(error_of([&] { put(1, "x"); }), 538u) << "release";
}

TEST_F(FastPaths, AnAppendUsesTheRememberedChainEndOnlyWhileItStillHolds) {
    std::string const text = "abcdefghijklm";  // 13 characters: blocks 0, 1, 2
    stringtosv(p.rt, 0, tag::function, 0, 0, 0, bytes(text), size(text));
    // A damaged variable descriptor shares the temporary's chain; storing into the variable
    // frees those blocks, which then go to other texts: 0 and 1 to one text, 2 to another.
    std::copy(temp(0), temp(0) + 6, &p.rt.svindex[6]);
    put(1, "");
    put(2, "ABCDEFGHIJKL");
    put(3, "WXYZ");
    ASSERT_EQ(first_block(&p.rt.svindex[18]), 2u);
    ASSERT_EQ(link_in(p.rt.svdata, 2), end_mark);
    // The walk over 13 characters now runs into the end mark of block 1; the end the copy
    // left (block 2, which again carries an end mark) must not be taken for it.
    unsigned error = 0;
    try {
        stringtosv(p.rt, 1, tag::function, 0, 0, 0, bytes(std::string("!")), 1);
    } catch (RunError const& e) {
        error = e.number;
    }
    EXPECT_EQ(error, 538u);
    EXPECT_EQ(p.stringvar(3), "WXYZ");
}

TEST_F(FastPaths, RememberedChainEndsGiveTheLayoutOfTheWalk) {
    // The same random copies and appends on two runtimes, one of which forgets the chain
    // end before every store; areas, descriptors and bitmaps must stay equal.
    InProcess walked;
    ASSERT_TRUE(walked.load_listing(".vars string=250\n  END\n"));
    std::mt19937 random(11);
    for (int step = 0; step < 4000; ++step) {
        int const op = static_cast<int>(random() % 5);
        uint16_t const t = static_cast<uint16_t>(random() % 3);
        uint16_t const v = static_cast<uint16_t>(1 + random() % 4);
        std::string const text = random_text(random, random() % 50);
        for (Runtime* rt : {&p.rt, &walked.rt}) {
            if (rt == &walked.rt) rt->temp_chain_end.temp = TempChainEnd::none;
            switch (op) {
            case 0: stringtosv(*rt, 0, tag::function, 0, t, 0, bytes(text), size(text)); break;
            case 1: stringtosv(*rt, 1, tag::function, 0, t, 0, bytes(text), size(text)); break;
            case 2: stringtosv(*rt, 1, tag::string_var, v, t, 0, nullptr, 0); break;
            case 3: stringtosv(*rt, 0, tag::string_var, v, t, 0, nullptr, 0); break;
            default: putstring_from_temp(*rt, v, t); break;
            }
        }
        ASSERT_TRUE(p.rt.svdata == walked.rt.svdata) << "step " << step;
        ASSERT_TRUE(p.rt.ssvindex == walked.rt.ssvindex) << "step " << step;
        ASSERT_TRUE(p.rt.svindex == walked.rt.svindex) << "step " << step;
        ASSERT_TRUE(p.rt.used_blocks == walked.rt.used_blocks) << "step " << step;
        if (step % 97 == 0) {
            for (uint16_t i = 0; i < 3; ++i) {
                Text a;
                read_string_temp(p.rt, i, a, 515);
                Text b;
                read_string_temp(walked.rt, i, b, 515);
                ASSERT_EQ(std::string(reinterpret_cast<char const*>(a.chars), a.len),
                          std::string(reinterpret_cast<char const*>(b.chars), b.len));
            }
        }
    }
}

float instr_result(std::string const& setup, std::string const& expression) {
    InProcess p;
    std::string const listing = ".vars string=4 single=9\n" + setup + "  LET " + expression + ", !9\n  END\n";
    EXPECT_EQ(p.run_listing(listing), RunEnd::normal) << expression << " error " << p.number;
    return p.singlevar(9);
}

TEST(InstrInPlace, ChainedTextsLiteralsAndTemporariesFindWhatTheTextHolds) {
    // $1: 61 characters over 11 blocks with "QR" across the boundary of blocks 2 and 3, $2 a
    // short text kept in its descriptor, $4 a concatenation, t$1 a temporary of 2102
    // characters with its only "QR" beyond the 2048 that a read delivers.
    std::string a;
    for (int i = 0; i < 61; ++i) a += static_cast<char>('a' + i % 26);
    a[17] = 'Q';
    a[18] = 'R';
    std::string const setup = "  LET \"" + a + "\", $1\n  LET \"QR\", $2\n" +
                              "  LET {(+ f 0 $1 \"zzQRzz\") : t$0}, $4\n"
                              "  LET \"" + std::string(2100, 'x') + "\", $3\n"
                              "  LET {(+ f 1 $3 \"QR\") : t$1}, $3\n";
    struct Case {
        char const* expression;
        float result;
    } const cases[] = {
        {"INSTR($1, \"QR\")", 18},          {"INSTR($1, $2)", 18},           {"INSTR3(#19, $1, \"QR\")", 0},
        {"INSTR($4, \"QR\")", 18},          {"INSTR3(#19, $4, \"QR\")", 64}, {"INSTR($1, \"\")", 1},
        {"INSTR3(#70, $1, \"\")", 70},      {"INSTR($2, $1)", 0},            {"INSTR(\"abQR\", $2)", 3},
        {"INSTR(LEFT$($1, #20), $2)", 18}, {"INSTR($1, LEFT$($2, #1))", 18}, {"INSTR(t$1, \"QR\")", 0},
        {"INSTR3(#2047, t$1, \"xx\")", 2047}, {"INSTR3(#2048, t$1, \"xx\")", 0}, {"INSTR($3, \"x\")", 1},
    };
    for (auto const& c : cases) EXPECT_EQ(instr_result(setup, c.expression), c.result) << c.expression;
}

}  // namespace
