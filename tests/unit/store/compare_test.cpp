// compare_texts, which reads both texts where they lie a block at a time, against
// comparestring, which reads them through StringSource 64 characters at a time: the same
// answer for every pair of variables, temporaries, elements and literals of lengths around
// the block and chunk sizes, and the same error where a chain is damaged (also where the
// texts differ before the damage but inside the chunk comparestring reads first).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/interp/run_error.h"
#include "core/store/compare.h"
#include "core/store/string_area.h"
#include "core/store/string_heap.h"
#include "tests/support/in_process.h"
#include "tests/unit/store/area_bytes.h"

namespace {

// 0..2 an answer, 1000 + n error n.
int outcome(auto&& compare) {
    try {
        return compare();
    } catch (RunError const& e) {
        return 1000 + static_cast<int>(e.number);
    }
}

struct Operand {
    uint8_t tag;
    uint16_t index;
    uint32_t at;
};

int by_reading(Runtime& rt, Operand const& l, Operand const& r) {
    return outcome([&] { return comparestring(rt, {l.tag, l.index, l.at, nullptr}, {r.tag, r.index, r.at, nullptr}); });
}
int in_place(Runtime& rt, Operand const& l, Operand const& r) {
    return outcome([&] { return compare_texts(rt, l.tag, l.index, l.at, r.tag, r.index, r.at); });
}

struct Compare : testing::Test {
    InProcess p;
    uint32_t elements = 0;  // element 0's descriptor
    void SetUp() override {
        ASSERT_TRUE(p.load_listing(".vars string=40\n  DIM $a0, {: #40}\n  LET \"ab\", $39\n  LET \"abcdefghij\", $38\n"
                                   "  END\n"));
        p.run();
        elements = p.rt.arrayindex[0].apointer + 3;
    }
    // Operand k of a table of 3 x 12 texts: variables, elements and temporaries, or a
    // literal (k 36, 37).
    Operand operand(int k) {
        if (k < 12) return {tag::string_var, static_cast<uint16_t>(k), 0};
        if (k < 24) return {tag::string_elem, 0, elements + 6u * (k - 12)};
        if (k < 36) return {tag::string_temp, static_cast<uint16_t>(k - 24), 0};
        return {tag::string_literal, static_cast<uint16_t>(k - 36), 0};
    }
    void store(Operand const& o, std::string const& s) {
        auto const* c = reinterpret_cast<uint8_t const*>(s.data());
        auto const n = static_cast<uint32_t>(s.size());
        if (o.tag == tag::string_var) putstring(p.rt, o.index, c, n);
        else if (o.tag == tag::string_elem) putastring(p.rt, o.at, c, n);
        else stringtosv(p.rt, 0, tag::function, 0, o.index, 0, c, n);
    }
};

TEST_F(Compare, EveryPairOfTextsGetsComparestringsAnswer) {
    // Lengths at and around the inline texts, one block, several blocks and the 64-character
    // chunk; texts that share long starts and differ by one character anywhere, also by a
    // byte above 127.
    std::mt19937 random(11);
    uint32_t const lengths[] = {0, 1, 3, 4, 6, 7, 12, 13, 63, 64, 65, 130};
    for (int round = 0; round < 6; ++round) {
        std::string const base(130, static_cast<char>('a' + round));
        for (int k = 0; k < 36; ++k) {
            std::string s = base.substr(0, lengths[random() % 12]);
            if (!s.empty() && random() % 2 == 0) s[random() % s.size()] = static_cast<char>(random() % 2 ? 'z' : 200);
            store(operand(k), s);
        }
        for (int l = 0; l < 38; ++l)
            for (int r = 0; r < 38; ++r)
                ASSERT_EQ(in_place(p.rt, operand(l), operand(r)), by_reading(p.rt, operand(l), operand(r)))
                    << "round " << round << ", operands " << l << " and " << r;
    }
}

TEST_F(Compare, NumbersBeyondTheirTablesEndTheRunAsComparestringEndsIt) {
    Operand const bad[] = {{tag::string_var, static_cast<uint16_t>(p.rt.svindexmax), 0}, {tag::string_temp, 200, 0}, {tag::string_literal, 60, 0},
                           {tag::string_elem, 0, static_cast<uint32_t>(p.rt.freespace.size() - 3)}};
    for (Operand const& b : bad)
        for (int k : {0, 13, 30, 36}) {
            int const expected_left = by_reading(p.rt, b, operand(k));
            int const expected_right = by_reading(p.rt, operand(k), b);
            EXPECT_GE(expected_left, 1000);
            EXPECT_EQ(in_place(p.rt, b, operand(k)), expected_left) << int(b.tag) << " " << k;
            EXPECT_EQ(in_place(p.rt, operand(k), b), expected_right) << int(b.tag) << " " << k;
        }
}

TEST_F(Compare, ADamagedChainEndsTheRunWhereComparestringWouldReadIt) {
    // Two texts of 150 characters that differ first at character `at`, the left or the right
    // one's chain sent outside the area after block `bad`: comparestring finds the damage when
    // the block lies inside the chunks up to the one that holds the difference.
    for (uint32_t at : {0u, 5u, 6u, 40u, 63u, 64u, 100u, 149u})
        for (uint32_t bad = 0; bad < 25; bad += 3)
            for (bool left : {true, false}) {
                std::string a(150, 'm'), b(150, 'm');
                b[at] = 'n';
                Operand const x = operand(1), y = operand(14);
                store(x, a);
                store(y, b);
                Operand const& damaged = left ? x : y;
                uint8_t const* d = damaged.tag == tag::string_var ? &p.rt.svindex[6u * damaged.index]
                                                                   : &p.rt.freespace[damaged.at];
                uint32_t block = first_block(d);
                for (uint32_t i = 0; i < bad; ++i) block = link_in(p.rt.svdata, block);
                uint16_t const link = link_in(p.rt.svdata, block);
                set_link_in(StringAreaWriter(p.rt).bytes(), block, 0xFFF0);
                int const expected = by_reading(p.rt, x, y);
                EXPECT_EQ(in_place(p.rt, x, y), expected) << at << " " << bad << " " << left;
                uint32_t const read_to = std::min(150u, (at / 64 + 1) * 64);
                EXPECT_EQ(expected >= 1000, bad + 1 < (read_to + 5) / 6) << at << " " << bad;
                set_link_in(StringAreaWriter(p.rt).bytes(), block, link);
                store(x, "");
                store(y, "");
            }
}

}  // namespace
