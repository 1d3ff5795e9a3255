// The typed store rules of the assignment: every kind of numeric source into every kind of
// numeric target, elements named by a constant and by a subscript computed in the target's
// block, each way a program runs (decoded and on the byte path, both flavours). The rules are
// written once for all of those ways, so a fault in them shows the same on each and only the
// expected values catch it: an integer target keeps the low bits of the value truncated
// toward zero, and an integer element takes the value rounded to single first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/in_process.h"

namespace {

struct StoreCase {
    char const* name;
    char const* source;  // an operand or a block, as kqasm writes a LET's source
    int16_t int_var;
    float single_var;
    int32_t long_var;
    int16_t int_elem;
    float single_elem;
    int32_t long_elem;
};

// Sources set up by the listing: %2 = -7, !2 = 3.99, !3 = -3.99, &2 = 100000,
// %a3(1) = 1234, !a4(1) = 2.5.
StoreCase const store_cases[] = {
    {"int_var", "%2", -7, -7, -7, -7, -7, -7},
    {"int_const", "#300", 300, 300, 300, 300, 300, 300},
    {"int_element", "%a3(#1)", 1234, 1234, 1234, 1234, 1234, 1234},
    {"int_temp", "{(+ i 0 %2 #-1) : t%0}", -8, -8, -8, -8, -8, -8},
    {"single_var_truncates", "!2", 3, 3.99f, 3, 3, 3.99f, 3},
    {"negative_single_truncates_toward_zero", "!3", -3, -3.99f, -3, -3, -3.99f, -3},
    {"single_element", "!a4(#1)", 2, 2.5f, 2, 2, 2.5f, 2},
    // 32767.9995 is 32767 truncated, but rounds to 32768 as a single: the integer element
    // takes the rounded value and wraps.
    {"double_that_rounds_up_as_single", "{(+ f 0 #32767 #!0.9995) : t#0}", 32767, 32768.0f, 32767, -32768, 32768.0f,
     32767},
    {"double_keeps_low_16_bits", "{(+ f 0 #&40000 #!0.7) : t#0}", -25536, 40000.7f, 40000, -25536, 40000.7f, 40000},
    {"double_keeps_low_32_bits", "{(* f 0 #&100000 #&100000) : t#0}", -7168, 1e10f, 1410065408, -7168, 1e10f,
     1410065408},
    {"negative_half", "{(/ f 0 #-1 #2) : t#0}", 0, -0.5f, 0, 0, -0.5f, 0},
    {"long_var", "&2", -31072, 100000, 100000, -31072, 100000, 100000},
    {"numeric_function", "INT(!2)", 3, 3, 3, 3, 3, 3},
};

std::string listing_of(char const* source) {
    std::string const s = source;
    return ".vars int=9 long=9 single=9\n"
           "  DIM %a0, {: #3}\n  DIM !a1, {: #3}\n  DIM &a2, {: #3}\n  DIM %a3, {: #3}\n  DIM !a4, {: #3}\n"
           "  LET #-7, %2\n  LET #1, %3\n  LET #!3.99, !2\n  LET #!-3.99, !3\n  LET #&100000, &2\n"
           "  LET #1234, {: %a3(#1)}\n  LET #!2.5, {: !a4(#1)}\n"
           "  FOR #1, #2, #1, %8, done\n"  // twice: the second pass runs what the first decoded
           "  LET " + s + ", %1\n  LET " + s + ", !1\n  LET " + s + ", &1\n"
           "  LET " + s + ", {: %a0(#1)}\n  LET " + s + ", {: !a1(#1)}\n  LET " + s + ", {: &a2(#1)}\n"
           "  LET " + s + ", {(+ i 0 %3 #1) : %a0(t%0)}\n"
           "  LET " + s + ", {(+ i 0 %3 #1) : !a1(t%0)}\n"
           "  LET " + s + ", {(+ i 0 %3 #1) : &a2(t%0)}\n"
           "  NEXT\n"
           "done:\n  END\n";
}

// Element `sub` of one-dimensional array `slot`, as stored.
template <typename T>
T element(Runtime const& rt, int slot, int sub) {
    uint32_t const at = rt.arrayindex[slot].apointer + 3 + sub * static_cast<uint32_t>(sizeof(T));
    T v;
    std::memcpy(&v, &rt.freespace[at], sizeof(T));
    return v;
}

class StoreRules : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreRules, EveryTargetKindReceivesWhatTheRulesGive) {
    StoreCase const& c = GetParam();
    for (RunWay const& way : run_ways) {
        InProcess p(way.flavour);
        ASSERT_TRUE(p.load_listing(listing_of(c.source))) << c.source;
        p.rt.exprcache.decoding = way.decoding;
        p.run();
        ASSERT_EQ(p.end, RunEnd::normal) << way.name << ": " << p.number;
        EXPECT_EQ(p.intvar(1), c.int_var) << way.name;
        EXPECT_EQ(p.singlevar(1), c.single_var) << way.name;
        EXPECT_EQ(p.longvar(1), c.long_var) << way.name;
        for (int sub : {1, 2}) {  // a constant subscript, then one computed in the target's block
            EXPECT_EQ(element<int16_t>(p.rt, 0, sub), c.int_elem) << way.name << ", subscript " << sub;
            EXPECT_EQ(element<float>(p.rt, 1, sub), c.single_elem) << way.name << ", subscript " << sub;
            EXPECT_EQ(element<int32_t>(p.rt, 2, sub), c.long_elem) << way.name << ", subscript " << sub;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Assignment, StoreRules, testing::ValuesIn(store_cases),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
