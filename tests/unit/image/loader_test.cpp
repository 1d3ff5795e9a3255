// The loader: tables from the image, failures, area sizes per flavour, and CHAIN.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/files/files.h"
#include "core/image/loader.h"
#include "core/interp/run_error.h"
#include "tests/support/in_process.h"
#include "tests/support/test_support.h"
#include "tools/lib/image_builder.h"

namespace {

kqimage::ProgramImage end_only() {
    kqimage::ProgramImage img;
    img.code = {0};
    return img;
}

TEST(Loader, ConstantsConvertLikeTheDosLibrary) {
    kqimage::ProgramImage img = end_only();
    img.add_int("40000");
    img.add_int("  -12xyz");
    img.add_long("70000");
    img.add_single("0.1");
    img.add_single("1.5e3   junk");
    InProcess p;
    ASSERT_TRUE(p.load_bytes(img.build()));
    ASSERT_EQ(p.rt.runtimeintc.size(), 3u);  // count + 1 spare
    EXPECT_EQ(p.rt.runtimeintc[0], -25536);
    EXPECT_EQ(p.rt.runtimeintc[1], -12);
    EXPECT_EQ(p.rt.runtimelongc[0], 70000);
    EXPECT_EQ(p.rt.runtimefloatc[0], 0.1f);
    EXPECT_NE(static_cast<double>(p.rt.runtimefloatc[0]), 0.1);
    EXPECT_EQ(p.rt.runtimefloatc[1], 1500.0f);
}

TEST(Loader, HeaderFieldsUseBytesTwoAndThreeBigEndian) {
    kqimage::ProgramImage img = end_only();
    img.rightcol = 0xABCD0040;  // high half ignored
    img.bottomrow = 20;
    img.nint = 0x0102;
    img.set_title("REPORT");
    img.set_cell(9, 16);
    InProcess p;
    ASSERT_TRUE(p.load_bytes(img.build()));
    EXPECT_EQ(p.rt.rightcol, 64);
    EXPECT_EQ(p.rt.bottomrow, 20);
    EXPECT_EQ(p.rt.runtimeintvars.size(), 0x0103u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(p.rt.gfx.windowname.data())), "REPORT");
    EXPECT_EQ(p.rt.charxsize, 8) << "the DOS flavour ignores the cell field";
}

TEST(Loader, DosAreasAreBothAtTheir65535Limit) {
    InProcess p;
    ASSERT_TRUE(p.load_bytes(end_only().build()));
    EXPECT_EQ(p.rt.maxfreespace, 65535u);
    EXPECT_EQ(p.rt.svdatamax, 65535u);
    EXPECT_EQ(p.rt.gfx.DClist[0], 1);
}

TEST(Loader, WindowsFlavourStartsSmallAndTakesTheCellSize) {
    kqimage::ProgramImage img = end_only();
    img.set_cell(9, 16);
    InProcess p(FlavourKind::windows);
    ASSERT_TRUE(p.load_bytes(img.build()));
    EXPECT_EQ(p.rt.maxfreespace, 1000u);
    EXPECT_EQ(p.rt.freespace.size(), 2000u);
    EXPECT_EQ(p.rt.svdatamax, 1000u);
    EXPECT_EQ(p.rt.svdata.size(), 2000u);
    EXPECT_EQ(p.rt.charxsize, 9);
    EXPECT_EQ(p.rt.charysize, 16);
    EXPECT_EQ(p.rt.gfx.DClist[0], 1);
}

TEST(Chain, WindowsKeepsTheScreenSurfaceAndTheCellSize) {
    InProcess p(FlavourKind::windows);
    (void)p.write_listing(".cell 20 30\n  END\n", "SECOND.EXE");
    ASSERT_TRUE(p.load_listing(".cell 9 16\n  CHAIN \"SECOND.EXE\"\n"));
    p.rt.gfx.DClist[0] = 77;  // the main window's device context, stored by the window host
    ASSERT_EQ(p.run(), RunEnd::normal) << p.number;
    EXPECT_EQ(p.rt.gfx.DClist[0], 77);
    EXPECT_EQ(p.rt.charxsize, 9);
    EXPECT_EQ(p.rt.charysize, 16);
}

TEST(Loader, EveryTruncationIs235) {
    std::vector<uint8_t> full;
    {
        kqimage::ProgramImage img = end_only();
        img.add_int("5");
        img.add_literal("hello");
        img.code = {61, 0, 254, 8, 0, 0, 0, 254, 6, 0, 0, 0};
        full = img.build();
    }
    for (std::size_t cut : {std::size_t{0}, std::size_t{100}, kqimage::prefix_size, kqimage::prefix_size + 10,
                            kqimage::prefix_size + 60, kqimage::prefix_size + 96, full.size() - 1}) {
        InProcess p;
        std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(p.load_bytes(bytes)) << cut;
        EXPECT_EQ(p.number, 235u) << cut;
        EXPECT_EQ(p.host.out, "Error #235\n") << cut;
    }
}

TEST(Loader, CountsThatDoNotFitTheFileAre235) {
    kqimage::ProgramImage img = end_only();
    img.code_length = 30000;  // claims more code than the file has
    InProcess p;
    EXPECT_FALSE(p.load_bytes(img.build()));
    EXPECT_EQ(p.number, 235u);
}

TEST(Loader, NegativeCodeLengthLoadsNoCode) {
    kqimage::ProgramImage img;
    img.code = {1};
    img.code_length = 0x8000;
    InProcess p;
    ASSERT_TRUE(p.load_bytes(img.build()));
    EXPECT_EQ(p.run(), RunEnd::normal);
}

TEST(Loader, StringTableOfNoEntriesIs236) {
    kqimage::ProgramImage img = end_only();
    img.nstring = 0xFFFF;
    InProcess p;
    EXPECT_FALSE(p.load_bytes(img.build()));
    EXPECT_EQ(p.number, 236u);
}

TEST(Loader, MissingFileIs235) {
    InProcess p;
    EXPECT_THROW(readrt(p.rt, p.dir + "/NOPE.EXE", 0), LoadError);
    EXPECT_EQ(p.host.out, "Error #235\n");
}

// CHAIN keeps what lies below the COMMON boundaries and clears the rest.
TEST(Chain, KeepsCommonVariablesAndClearsTheRest) {
    InProcess p;
    (void)p.write_listing(".common int=2 long=1 single=1 string=2 array=0\n"
                                         ".vars int=5 long=5 single=5 string=5\n"
                                         "  END\n",
                                         "SECOND.EXE");
    std::string first = ".vars int=5 long=5 single=5 string=5\n"
                        "  LET #11, %1\n  LET #12, %2\n  LET #13, %3\n"
                        "  LET #&100001, &0\n  LET #&100002, &1\n"
                        "  LET #!1.5, !1\n  LET #!2.5, !2\n"
                        "  LET \"kept string one\", $1\n  LET \"gone string two\", $2\n  LET \"abc\", $3\n"
                        "  ERRORMODE #5\n"
                        "  CHAIN \"SECOND.EXE\"\n";
    ASSERT_EQ(p.run_listing(first), RunEnd::normal) << p.number;
    EXPECT_EQ(p.intvar(1), 11);
    EXPECT_EQ(p.intvar(2), 0);
    EXPECT_EQ(p.intvar(3), 0);
    EXPECT_EQ(p.longvar(0), 100001);
    EXPECT_EQ(p.longvar(1), 0);
    EXPECT_EQ(p.singlevar(1), 1.5f) << "singles keep one more variable";
    EXPECT_EQ(p.singlevar(2), 0.0f);
    EXPECT_EQ(p.stringvar(1), "kept string one");
    EXPECT_EQ(p.stringvar(2), "");
    EXPECT_EQ(p.stringvar(3), "");
    EXPECT_EQ(p.rt.debuglevel, 0) << "every load switches trapping off";
}

TEST(Chain, CompactsSurvivingArraysInAddressOrder) {
    InProcess p;
    (void)p.write_listing(".common array=2\n.vars int=5\n  END\n", "SECOND.EXE");
    std::string first = ".vars int=5 string=5\n"
                        "  DIM $a2, {: #3}\n"       // released: lies first in the area
                        "  LET \"released text\", $a2(#1)\n"
                        "  DIM %a1, {: #4}\n"       // slot 1 below slot 0
                        "  DIM %a0, {: #2}\n"
                        "  LET #41, %a1(#4)\n  LET #7, %a0(#0)\n"
                        "  CHAIN \"SECOND.EXE\"\n";
    ASSERT_EQ(p.run_listing(first), RunEnd::normal) << p.number;
    arrayheader const& s0 = p.rt.arrayindex[0];
    arrayheader const& s1 = p.rt.arrayindex[1];
    EXPECT_EQ(s1.apointer, 0u);
    EXPECT_EQ(s1.aend, 3u + 5 * 2);
    EXPECT_EQ(s0.apointer, s1.aend);
    EXPECT_EQ(s0.aend, s0.apointer + 3 + 3 * 2);
    EXPECT_EQ(p.rt.freepointer, s0.aend);
    EXPECT_EQ(p.rt.arrayindex[2].atype, 0);
    EXPECT_EQ(p.rt.freespace[s1.apointer + 3 + 8], 41);
    EXPECT_EQ(p.rt.freespace[s0.apointer + 3], 7);
    // The released element's text went back to the string area.
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(p.rt.svdata[8 * b] | p.rt.svdata[8 * b + 1], 0) << b;
}

TEST(Chain, NoCommonArraysClearsEverySlot) {
    InProcess p;
    (void)p.write_listing(".vars int=1\n  END\n", "SECOND.EXE");
    ASSERT_EQ(p.run_listing(".vars int=1\n  DIM %a0, {: #4}\n  DIM !a5, {: #4}\n  CHAIN \"c:second.exe\"\n"),
              RunEnd::normal);
    EXPECT_EQ(p.rt.freepointer, 0u);
    for (auto const& a : p.rt.arrayindex) EXPECT_EQ(a.atype, 0);
}

// CHAIN finds its program as OPEN finds a file: a path that OPEN refuses (a link out of a
// confined drive, a device) is no program, whatever the host could open under that name.
TEST(Chain, FindsTheProgramAsOpenFindsFiles) {
    struct Case {
        char const* name;
        bool confine;
        bool runs;
    };
    for (Case const& c : {Case{"LINK\\\\SECOND.EXE", false, true}, Case{"link/second.exe", false, true},
                          Case{"LINK/SECOND.EXE", true, false}, Case{"c:link/second.exe", true, false},
                          Case{"NUL", false, false}}) {
        InProcess p;
        std::string outside = make_temp_dir();
        (void)write_program("  LET #7, %1\n  END\n", outside, "SECOND.EXE");
        std::filesystem::create_directory_symlink(outside, p.dir + "/LINK");
        configure_drives(p.rt, {{'C', p.dir}}, c.confine);
        // C: is also the process's directory, as in a run from the command line, so that
        // the name read as a host path would find the program too.
        std::filesystem::path const before = std::filesystem::current_path();
        std::filesystem::current_path(p.dir);
        RunEnd end = p.run_listing(".vars int=1\n  CHAIN " + std::string(1, '"') + c.name + "\"\n");
        std::filesystem::current_path(before);
        if (c.runs) {
            EXPECT_EQ(end, RunEnd::normal) << c.name << ": " << p.number;
            EXPECT_EQ(p.intvar(1), 7) << c.name;
        } else {
            EXPECT_EQ(end, RunEnd::load_error) << c.name;
            EXPECT_EQ(p.number, 235u) << c.name;
        }
        std::filesystem::remove_all(outside);
    }
}

// A program that chains to itself (a menu and its parts, chaining back and forth) gives back
// the texts of every string variable that does not survive, the highest-numbered one too, so
// that the string area does not run out after some dozens of CHAINs.
TEST(Chain, ReleasesTheTextsOfEveryStringVariableAboveTheBoundary) {
    std::string const loop = ".vars int=2 string=5\n.common int=2 string=1\n"
                             "  LET {(+ i 0 %1 #1) : t%0}, %1\n"
                             "  IF {(< i 0 %1 #300) : t%0}, done\n"
                             "  LET SPACE$(#1000), $1\n  LET SPACE$(#1000), $4\n  LET SPACE$(#1000), $5\n"
                             "  CHAIN \"LOOP.EXE\"\n"
                             "done:\n  END\n";
    InProcess p;
    (void)p.write_listing(loop, "LOOP.EXE");
    ASSERT_EQ(p.run_listing(loop), RunEnd::normal) << p.number;
    EXPECT_EQ(p.intvar(1), 300);
}

TEST(Chain, MissingProgramIs235) {
    InProcess p;
    EXPECT_EQ(p.run_listing("  CHAIN \"NOWHERE.EXE\"\n"), RunEnd::load_error);
    EXPECT_EQ(p.number, 235u);
}

}  // namespace

// The program chained to runs its own statements at the offsets where the first one's
// statements of the same shape had run (and had been decoded).
TEST(Chain, TheChainedProgramRunsItsOwnStatementsAtTheSameOffsets) {
    InProcess p;
    (void)p.write_listing(".common int=0\n.vars int=5\n"
                          "  LET {(+ i 0 %2 #5) : t%0}, %3\n"
                          "  IF {(< i 0 %2 #3) : t%0}, done\n"
                          "  LET #9, %4\n"
                          "done:\n  END\n",
                          "SECOND.EXE");
    ASSERT_EQ(p.run_listing(".vars int=5\n"
                            "start:\n  LET {(+ i 0 %1 #1) : t%0}, %1\n"
                            "  IF {(< i 0 %1 #3) : t%0}, go\n"
                            "  GOTO start\n"
                            "go:\n  CHAIN \"SECOND.EXE\"\n"),
              RunEnd::normal)
        << p.number;
    EXPECT_EQ(p.intvar(1), 0);  // cleared by CHAIN, and not stepped again
    EXPECT_EQ(p.intvar(3), 5);
    EXPECT_EQ(p.intvar(4), 9);
}
