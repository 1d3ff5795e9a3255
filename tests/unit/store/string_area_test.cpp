// The string text area's writers: the area itself can only be read, and a raw write through
// StringAreaWriter leaves no chain memo that vouches for a chain it may have changed, so the
// stores after it take the plain route and end as the plain stores do.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/interp/run_error.h"
#include "core/store/chain_memo.h"
#include "core/store/string_area.h"
#include "core/store/string_heap.h"
#include "tests/support/in_process.h"
#include "tests/unit/store/area_bytes.h"

namespace {

constexpr uint16_t end_mark = 0xFFFF;

// Any way to write bytes of A without a writer: a mutable pointer, element, iterator or
// vector.
template <typename A>
concept writable_in_place = requires(A& a) { a.data()[0] = 0; } || requires(A& a) { a[0] = 0; } ||
                            requires(A& a) { *a.begin() = 0; } || requires(A& a) { a.bytes()[0] = 0; } ||
                            requires(A& a) { static_cast<std::vector<uint8_t>&>(a); };

static_assert(writable_in_place<std::vector<uint8_t>>, "the check finds a plain vector writable");
static_assert(!writable_in_place<StringArea>, "the string text area is written through its writers only");
static_assert(std::is_same_v<decltype(std::declval<Runtime&>().svdata), StringArea>);

struct Area : testing::Test {
    InProcess p;
    void SetUp() override { ASSERT_TRUE(p.load_listing(".vars string=4\n  END\n")); }
    void put(int v, std::string const& s) { putstring(p.rt, static_cast<uint16_t>(v), bytes(s), size(s)); }
    ChainMemo const* var_memo(int v) {
        return chain_memo::valid(p.rt, chain_memo::var_owner(v), &p.rt.svindex[6u * v]);
    }
    ChainMemo const* temp_memo(int t) {
        return chain_memo::valid(p.rt, chain_memo::temp_owner(t), &p.rt.ssvindex[6u * t]);
    }
};

TEST_F(Area, AWriterForgetsEveryMemoWhenItIsMadeAndWhenItGoes) {
    put(1, std::string(40, 'a'));
    stringtosv(p.rt, 0, tag::string_var, 1, 0, 0, nullptr, 0);
    ASSERT_NE(var_memo(1), nullptr);
    ASSERT_NE(temp_memo(0), nullptr);
    ASSERT_EQ(p.rt.temp_chain_end.temp, 0u);
    {
        StringAreaWriter const writer(p.rt);
        EXPECT_EQ(var_memo(1), nullptr) << "made";
        EXPECT_EQ(temp_memo(0), nullptr) << "made";
        EXPECT_EQ(p.rt.temp_chain_end.temp, TempChainEnd::none) << "made";
    }
    put(2, std::string(40, 'b'));
    {
        StringAreaWriter writer(p.rt);
        put(3, std::string(40, 'c'));  // a store while the writer lives remembers its chain
        ASSERT_NE(var_memo(3), nullptr);
        set_link_in(writer.bytes(), first_block(&p.rt.svindex[18]), end_mark);
    }
    EXPECT_EQ(var_memo(2), nullptr) << "gone";
    EXPECT_EQ(var_memo(3), nullptr) << "gone";
}

TEST_F(Area, ResetGivesAZeroedAreaAndBitmap) {
    put(1, std::string(400, 'a'));
    StringAreaWriter(p.rt).reset(800);
    EXPECT_EQ(p.rt.svdata.size(), 800u);
    EXPECT_EQ(p.rt.svdata, std::vector<uint8_t>(800, 0));
    EXPECT_EQ(p.rt.used_blocks, std::vector<uint64_t>(2, 0));
    EXPECT_EQ(var_memo(1), nullptr);
}

// A$ = A$ + c through the memos, then a link of A$'s chain cut short by hand, then the same
// concatenation again: with the memos forgotten the second one reads A$'s damaged chain as
// the plain route does, and both runtimes end with the same error and the same bytes.
TEST(AreaWrites, AfterARawWriteTheMemoRoutesEndAsThePlainStores) {
    struct Way {
        InProcess p;
        unsigned error = 0;
    };
    Way ways[2];
    for (int i = 0; i < 2; ++i) {
        Runtime& rt = ways[i].p.rt;
        ASSERT_TRUE(ways[i].p.load_listing(".vars string=4\n  END\n"));
        rt.rewrite_in_place = i == 0;
        std::string const text(40, 'a');
        putstring(rt, 1, bytes(text), size(text));
        uint8_t const c = 'x';
        concatenate_char_onto_variable(rt, 1, 0, 0, &c, 0);
        concatenate_char_onto_variable(rt, 1, 0, 0, &c, 0);
        // The third block of A$ now ends its chain, 24 characters before its length.
        uint32_t const first = first_block(&rt.svindex[6]);
        uint32_t second = link_in(rt.svdata, first);
        set_link_in(StringAreaWriter(rt).bytes(), link_in(rt.svdata, second), end_mark);
        try {
            concatenate_char_onto_variable(rt, 1, 0, 0, &c, 0);
        } catch (RunError const& e) {
            ways[i].error = e.number;
        }
    }
    EXPECT_NE(ways[0].error, 0u) << "the damaged chain is read";
    EXPECT_EQ(ways[0].error, ways[1].error);
    EXPECT_TRUE(ways[0].p.rt.svdata == ways[1].p.rt.svdata);
    EXPECT_TRUE(ways[0].p.rt.svindex == ways[1].p.rt.svindex);
    EXPECT_TRUE(ways[0].p.rt.ssvindex == ways[1].p.rt.ssvindex);
    EXPECT_EQ(ways[0].p.rt.firstemptyblock, ways[1].p.rt.firstemptyblock);
}

}  // namespace
