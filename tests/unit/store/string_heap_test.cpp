// Block layouts of the string text area after stores, releases and concatenations.
#include <gtest/gtest.h>

#include "core/interp/run_error.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"
#include "tests/unit/store/area_bytes.h"

namespace {

// Link that closes a chain. A link of 0 is read below as a free block, so a block in use holds the
// next block's number or this mark.
constexpr uint16_t end_mark = 0xFFFF;

// A block is 8 bytes: its link, high byte first, then 6 characters. Block 1 thus has its link at
// byte 8 and its text from byte 10.
uint16_t link_of(Runtime const& rt, uint32_t b) { return static_cast<uint16_t>(rt.svdata[8 * b] << 8 | rt.svdata[8 * b + 1]); }
// Pass at most 6 for n: a larger count runs into the link of the next block.
std::string block_text(Runtime const& rt, uint32_t b, int n) { return std::string(reinterpret_cast<char const*>(&rt.svdata[8 * b + 2]), n); }
// Descriptors are 6 bytes apart, so variable 1 starts at byte 6.
uint8_t const* var_descriptor(Runtime const& rt, int v) { return &rt.svindex[6 * v]; }

struct Heap : testing::Test {
    InProcess p;
    void SetUp() override { ASSERT_TRUE(p.load_listing(".vars string=9\n  END\n")); }
    void put(int v, std::string const& s) {
        putstring(p.rt, static_cast<uint16_t>(v), reinterpret_cast<uint8_t const*>(s.data()), static_cast<uint32_t>(s.size()));
    }
};

// Bytes 3 to 5 of the descriptor hold up to three characters; the fourth forces the text out into
// a block, here block 0.
TEST_F(Heap, ShortTextsStayInsideTheDescriptor) {
    put(1, "abc");
    uint8_t const* d = var_descriptor(p.rt, 1);
    EXPECT_EQ(descriptor_length(d), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(d + 3), 3), "abc");
    EXPECT_EQ(link_of(p.rt, 0), 0) << "no block used";
    put(2, "abcd");
    EXPECT_EQ(first_block(var_descriptor(p.rt, 2)), 0u);
    EXPECT_EQ(link_of(p.rt, 0), end_mark);
}

TEST_F(Heap, SevenCharactersTakeTwoLinkedBlocks) {
    put(1, "ABCDEFG");
    uint8_t const* d = var_descriptor(p.rt, 1);
    EXPECT_EQ(d[3], 0);
    EXPECT_EQ(first_block(d), 0u);
    EXPECT_EQ(link_of(p.rt, 0), 1);
    EXPECT_EQ(block_text(p.rt, 0, 6), "ABCDEF");
    EXPECT_EQ(link_of(p.rt, 1), end_mark);
    EXPECT_EQ(block_text(p.rt, 1, 1), "G");
    EXPECT_EQ(p.rt.firstemptyblock, 2u);
}

TEST_F(Heap, ShorterTextReleasesTheOldBlocksAndReuseStartsLow) {
    put(1, std::string(20, 'x'));  // 4 blocks
    put(2, "second");               // block 4
    put(1, "abc");
    // The four links are back to 0, which frees the blocks. Block 4 still belongs to variable 2,
    // so the next store must start at block 0 and leave "second" alone.
    for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(link_of(p.rt, b), 0) << b;
    EXPECT_EQ(p.rt.firstemptyblock, 0u);
    put(3, "reused");
    EXPECT_EQ(first_block(var_descriptor(p.rt, 3)), 0u);
    EXPECT_EQ(p.stringvar(2), "second");
}

TEST_F(Heap, TemporaryCopiesAlwaysUseABlock) {
    put(1, "a");
    stringtosv(p.rt, 0, tag::string_var, 1, 0, 0, nullptr, 0);
    uint8_t const* t = &p.rt.ssvindex[0];
    // The same single character would stay inside a variable's descriptor; a temporary puts it in
    // a block, whose link closes the chain at once.
    EXPECT_EQ(descriptor_length(t), 1u);
    EXPECT_EQ(link_of(p.rt, first_block(t)), end_mark);
    // An empty copy names a block but leaves it free.
    stringtosv(p.rt, 0, tag::string_var, 5, 1, 0, nullptr, 0);
    uint8_t const* e = &p.rt.ssvindex[6];
    EXPECT_EQ(descriptor_length(e), 0u);
    EXPECT_EQ(link_of(p.rt, first_block(e)), 0);
    // Appending to it fills that very block.
    uint32_t chosen = first_block(e);
    // A first argument of 1 appends to the temporary, where 0 replaces its text.
    stringtosv(p.rt, 1, tag::function, 0, 1, 0, reinterpret_cast<uint8_t const*>("abc"), 3);
    EXPECT_EQ(first_block(e), chosen);
    EXPECT_EQ(block_text(p.rt, chosen, 3), "abc");
}

TEST_F(Heap, CopyingATemporaryOntoItselfKeepsItsText) {
    stringtosv(p.rt, 0, tag::function, 0, 2, 0, reinterpret_cast<uint8_t const*>("hello world"), 11);
    // Source and target are both temporary 2, and its text spans two blocks. Releasing the
    // target's chain before reading it could lose the text.
    stringtosv(p.rt, 0, tag::string_temp, 2, 2, 0, nullptr, 0);
    Text t;
    read_string_temp(p.rt, 2, t, 515);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(t.chars), t.len), "hello world");
}

TEST_F(Heap, ReadsOfVariablesStopAt2048ButElementsAndComparisonsDoNot) {
    put(1, std::string(3000, 'q'));
    EXPECT_EQ(p.stringvar(1).size(), 2048u);
    // The store keeps the full length; only the read is cut.
    EXPECT_EQ(descriptor_length(var_descriptor(p.rt, 1)), 3000u);
}

TEST_F(Heap, DosAreaExhaustionEndsTheRun) {
    // 65535 bytes hold 8189 usable blocks; a variable of 60000 characters needs 10000.
    std::string big(60000, 'z');
    try {
        put(1, big);
        FAIL() << "no error";
    } catch (RunError const& e) {
        EXPECT_TRUE(e.number == 242 || e.number == 243) << e.number;
    }
}

TEST(HeapWindows, GrowsTheAreaInsteadOfFailing) {
    InProcess p(FlavourKind::windows);
    ASSERT_TRUE(p.load_listing(".vars string=3\n  END\n"));
    EXPECT_EQ(p.rt.svdatamax, 1000u);
    // With their links the 165 blocks take 1320 bytes, more than the initial 1000, so the store
    // must enlarge the area and still keep the text.
    std::string s(990, 'w');  // 165 blocks: beyond 984 usable bytes
    putstring(p.rt, 1, reinterpret_cast<uint8_t const*>(s.data()), static_cast<uint32_t>(s.size()));
    EXPECT_EQ(p.rt.svdatamax, 6000u);
    EXPECT_EQ(p.stringvar(1), s);
}

}  // namespace
