// DIM sizes, header layout, element offsets and subscript checks.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/in_process.h"

namespace {

// Runs short listings that dimension arrays, then inspects the raw bytes of the array area and the
// table that describes it. Each dimension takes three header bytes, a zero and the upper bound
// with its high byte first, and the elements follow directly. Arrays lie end to end, so
// freepointer must equal the end of the last one that fitted. Other tests provoke bad subscripts
// and a full area.
uint16_t header_bound(Runtime const& rt, arrayheader const& a, int k) {
    uint32_t at = a.apointer + 3u * k;
    EXPECT_EQ(rt.freespace[at], 0);
    return static_cast<uint16_t>(rt.freespace[at + 1] << 8 | rt.freespace[at + 2]);
}

TEST(Dim, SizesAndHeadersOfEachElementKind) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=3 single=3 string=3\n"
                            "  DIM %a0, {: #10}\n"
                            "  DIM $a1, {: #2}, {: #3}\n"
                            "  DIM !a2, {: #1}, {: #1}, {: #1}\n"
                            "  DIM &a3, {: #-1}\n"
                            "  END\n"),
              RunEnd::normal);
    auto const& a = p.rt.arrayindex;
    EXPECT_EQ(a[0].atype, 7);
    EXPECT_EQ(a[0].aend - a[0].apointer, 25u);  // 3 + 11 x 2
    EXPECT_EQ(header_bound(p.rt, a[0], 0), 10);
    EXPECT_EQ(a[1].apointer, a[0].aend);
    // Bounds are inclusive and start at 0, so #2 and #3 make 3 x 4 = 12 elements, each a 6-byte
    // descriptor, after two 3-byte header entries.
    EXPECT_EQ(a[1].aend - a[1].apointer, 78u);  // 6 + 12 x 6
    EXPECT_EQ(header_bound(p.rt, a[1], 0), 2);
    EXPECT_EQ(header_bound(p.rt, a[1], 1), 3);
    EXPECT_EQ(a[2].aend - a[2].apointer, 9u + 8 * 4);
    EXPECT_EQ(a[3].aend - a[3].apointer, 3u) << "a bound of -1 leaves only the header";
    EXPECT_EQ(p.rt.freepointer, a[3].aend);
}

TEST(Dim, ElementOffsetsAreRowMajor) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=3 single=3 string=3\n"
                            "  DIM %a0, {: #10}\n"
                            "  DIM $a1, {: #2}, {: #3}\n"
                            "  DIM !a2, {: #1}, {: #1}, {: #1}\n"
                            "  LET #1, %a0(#0)\n  LET #2, %a0(#10)\n"
                            "  LET \"x\", $a1(#1, #2)\n"
                            "  LET #!4, !a2(#1, #0, #0)\n  LET #!2, !a2(#0, #1, #0)\n"
                            "  LET #!2.9, !1\n  LET #77, %a0(!1)\n"
                            "  END\n"),
              RunEnd::normal);
    auto const& a = p.rt.arrayindex;
    EXPECT_EQ(p.rt.freespace[a[0].apointer + 3], 1);
    EXPECT_EQ(p.rt.freespace[a[0].apointer + 3 + 20], 2);
    EXPECT_EQ(p.rt.freespace[a[0].apointer + 3 + 4], 77) << "subscript 2.9 selects element 2";
    EXPECT_EQ(p.stringelem(a[1].apointer + 6 + 36), "x");  // element 1 x 4 + 2 = 6
    auto single_at = [&](uint32_t index) {
        float f;
        // The offset need not be a multiple of 4, so the float is copied out rather than read
        // through a pointer.
        std::memcpy(&f, &p.rt.freespace[a[2].apointer + 9 + 4 * index], 4);
        return f;
    };
    // The last subscript runs fastest: (1, 0, 0) is 1 x 4 = 4 and (0, 1, 0) is 1 x 2 = 2.
    EXPECT_EQ(single_at(4), 4.0f);
    EXPECT_EQ(single_at(2), 2.0f);
}

// Bound 10 makes 11 the first subscript refused, for reads and stores alike. %a9 was not
// dimensioned and reports the wrong count, not the range error.
TEST(Dim, WrongSubscriptCountIs523AndOutOfRangeIs531) {
    struct Case {
        char const* access;
        unsigned error;
    } const cases[] = {{"LET %a0(#1, #1), %1", 523}, {"LET %a0(#11), %1", 531}, {"LET %a0(#-1), %1", 531},
                       {"LET #5, %a0(#11)", 531},    {"LET %a9(#0), %1", 523}};
    for (auto const& c : cases) {
        InProcess p;
        EXPECT_EQ(p.run_listing(std::string(".vars int=3\n  DIM %a0, {: #10}\n  ") + c.access + "\n  END\n"),
                  RunEnd::run_error)
            << c.access;
        EXPECT_EQ(p.number, c.error) << c.access;
    }
}

TEST(Dim, DosAreaFullIs524AndTheSlotIsFreedAgain) {
    InProcess p;
    // %a0 takes 3 + 30001 x 2 = 60005 bytes and stays; %a1 would need 20005 more, so its slot must
    // be cleared and freepointer left at the end of %a0.
    EXPECT_EQ(p.run_listing(".vars int=3\n  DIM %a0, {: #30000}\n  DIM %a1, {: #10000}\n  END\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 524u);
    EXPECT_EQ(p.rt.arrayindex[1].atype, 0);
    EXPECT_EQ(p.rt.freepointer, p.rt.arrayindex[0].aend);
}

TEST(Dim, WindowsAreaGrowsByAtLeast5000Bytes) {
    InProcess p(FlavourKind::windows);
    // The array needs 3 + 601 x 2 = 1205 bytes; storing into its last element, at offset 3 + 1200,
    // shows that the grown area is usable.
    ASSERT_EQ(p.run_listing(".vars int=3\n  DIM %a0, {: #600}\n  LET #9, %a0(#600)\n  END\n"), RunEnd::normal);
    EXPECT_EQ(p.rt.maxfreespace, 6000u);
    EXPECT_EQ(p.rt.freespace[p.rt.arrayindex[0].apointer + 3 + 1200], 9);
}

}  // namespace
