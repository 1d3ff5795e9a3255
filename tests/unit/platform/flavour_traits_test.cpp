// One program under the DOS flavour and under the Windows flavour's traits, side by side
// through the same interfaces: what the traits say differs, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/in_process.h"

namespace {

// FRE and OSTYPE; a text of 2000 characters (more than the Windows string area starts with);
// a 300-element single array (more than its array area starts with); a print window from
// column 5; LOCATE at row 0, column 0 (outside the DOS print window); a PRINT line end.
std::string const program = ".vars int=9 long=9 single=9 string=9\n"
                            "    LET FRE, !1\n"
                            "    LET OSTYPE, !2\n"
                            "    LET SPACE$(#2000), $1\n"
                            "    LET LEN($1), !3\n"
                            "    DIM !a0, {: #300}\n"
                            "    SCROLLAREA {: #5}, {: #1}, {: #80}, {: #25}\n"
                            "    LOCATE {: #0}, {: #0}, {: #1}\n"
                            "    LET #1, %1\n"
                            "    PRINT \"ab\"\n"
                            "    END\n";

struct Expected {
    FlavourKind kind;
    float fre, ostype;
    bool areas_grew;
    int16_t row_after_locate;
    int16_t col_after_print;
};

TEST(FlavourTraits, OneProgramUnderBothFlavours) {
    Expected const cases[] = {
        {FlavourKind::dos, 614400, 1, false, 1, 1},
        {FlavourKind::windows, float(windows_traits.free_memory), 2, true, 0, 5},
    };
    for (Expected const& e : cases) {
        InProcess p(e.kind);
        ASSERT_EQ(p.kind(), e.kind);
        FlavourTraits const& t = p.rt.traits;
        ASSERT_EQ(p.run_listing(program), RunEnd::normal) << int(e.kind) << " " << p.number;
        EXPECT_EQ(p.singlevar(1), e.fre);
        EXPECT_EQ(p.singlevar(2), e.ostype);
        EXPECT_EQ(p.singlevar(3), 2000);
        // The areas start where the traits say and grow only where they may.
        EXPECT_EQ(p.rt.svdatamax > t.string_area_start, e.areas_grew) << p.rt.svdatamax;
        EXPECT_EQ(p.rt.maxfreespace > t.array_area_start, e.areas_grew) << p.rt.maxfreespace;
        if (e.areas_grew) {
            EXPECT_GE(p.rt.svdatamax, t.string_area_start + t.growth_step);
            EXPECT_LE(p.rt.svdatamax, t.area_limit + t.growth_step);
            EXPECT_EQ(p.rt.svdata.size(), std::size_t{t.area_allocation_factor} * p.rt.svdatamax);
        }
        EXPECT_EQ(p.rt.currentrow, e.row_after_locate) << "LOCATE 0, 0";
        EXPECT_EQ(p.rt.currentcol, e.col_after_print);
    }
}

TEST(FlavourTraits, TheRuntimeTakesItsTraitsFromTheFlavourItIsBoundTo) {
    // Binding is the only way in: a runtime bound to a flavour has that flavour's traits,
    // and binding another replaces both together.
    Runtime rt;
    DosFlavour dos;
    WindowsStandIn windows;
    bind_flavour(rt, windows);
    EXPECT_EQ(rt.backend, &windows);
    EXPECT_TRUE(rt.traits.areas_grow);
    EXPECT_EQ(rt.text, &windows.text_device());
    bind_flavour(rt, dos);
    EXPECT_EQ(rt.backend, &dos);
    EXPECT_FALSE(rt.traits.areas_grow);
    EXPECT_EQ(rt.traits.array_area_start, 65535u);
    EXPECT_EQ(rt.printer, &dos.printer());
}

}  // namespace
