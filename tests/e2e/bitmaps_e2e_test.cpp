// LOADBITMAP, STOREBITMAP, BITMAPH and BITMAPC in programs, run in-process with the DOS
// flavour and no screen; what they drew is read back from the framebuffer, what they wrote
// from the test's C: drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/files/files.h"
#include "core/graphics/colour_tables.h"
#include "tests/support/in_process.h"
#include "tests/support/test_support.h"

namespace {

std::unique_ptr<InProcess> run(std::string const& body, FlavourKind kind = FlavourKind::dos,
                               std::string const& dir = "", Adapter adapter = Adapter::vga) {
    auto p = std::make_unique<InProcess>(kind);
    p->dos.set_adapter(adapter);
    if (!dir.empty()) configure_drives(p->rt, {{'C', dir}});
    EXPECT_TRUE(p->load_listing(body + "\n    END\n")) << body;
    p->run();
    return p;
}

std::string n(int v) { return "#" + std::to_string(v); }

// Boxes, a diagonal and single pixels: long runs, alternations and lone changes in every row.
std::string picture(int x, int y) {
    auto box = [](int x1, int y1, int x2, int y2, int c, int kind) {
        return "    LINE 0, " + n(x1) + ", " + n(y1) + ", 0, " + n(x2) + ", " + n(y2) + ", " + n(c) + ", " +
               std::to_string(kind) + ", #0\n";
    };
    std::string s;
    s += box(x, y, x + 100, y + 60, 4, 2);
    s += box(x + 20, y + 5, x + 120, y + 70, 14, 2);
    s += box(x + 3, y + 2, x + 118, y + 68, 9, 1);
    s += box(x, y, x + 129, y + 81, 15, 0);
    s += box(x + 129, y, x, y + 81, 2, 0);
    for (int i = 0; i < 12; ++i) s += "    PSET 0, " + n(x + 7 * i + 1) + ", " + n(y + 5 * i + 3) + ", " + n(i + 1) + "\n";
    return s;
}

TEST(BitmapsEndToEnd, StoreThenLoadGivesTheSameRectangleBack) {
    struct Case {
        int mode, code;
    };
    for (Case c : {Case{12, 0}, Case{12, 1}, Case{9, 0}, Case{9, 1}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", compresscode " << c.code);
        // The rectangle 15..145 x 25..107 is stored, then loaded at 300, 200: LOADBITMAP's
        // rows start one below its displayystart.
        auto p = run("    SCREEN " + n(c.mode) + ", #0, #0, #0\n" + picture(15, 25) +
                     "    STOREBITMAP #0, \"PIC.BMP\", #15, #25, #131, #83, " + n(c.code) + ", #16\n" +
                     "    LOADBITMAP \"pic.bmp\", #0, #300, #199, #0, #0, #131, #83, #0, #0, #0\n");
        ASSERT_EQ(p->end, RunEnd::normal) << p->number;
        Framebuffer const& fb = p->rt.gfx.screen;
        int differ = 0, coloured = 0;
        for (int y = 0; y < 83; ++y)
            for (int x = 0; x < 131; ++x) {
                differ += fb.pixel(15 + x, 25 + y) != fb.pixel(300 + x, 200 + y);
                coloured += fb.pixel(15 + x, 25 + y) != 0;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(coloured, 5000);
        // Nothing around the copy.
        for (int x = 299; x <= 431; ++x) {
            EXPECT_EQ(fb.pixel(x, 199), 0) << x;
            EXPECT_EQ(fb.pixel(x, 283), 0) << x;
        }
        std::string file = slurp(p->dir + "/PIC.BMP");
        ASSERT_GT(file.size(), 118u);
        EXPECT_EQ(file[30], c.code == 0 ? 0 : 2);  // uncompressed or RLE4
        EXPECT_EQ(static_cast<uint8_t>(file[28]), 4);
    }
}

TEST(BitmapsEndToEnd, FilesGoThroughTheDosDrives) {
    std::string root = make_temp_dir();
    std::filesystem::create_directories(root + "/pictures");
    auto p = run("    SCREEN #12, #0, #0, #0\n" + picture(0, 0) +
                     "    STOREBITMAP #0, \"C:\\\\PICTURES\\\\A.BMP\", #0, #0, #40, #30, #1, #16\n"
                     "    LOADBITMAP \"c:pictures\\\\a.bmp\", #0, #100, #99, #0, #0, #40, #30, #0, #0, #0\n",
                 FlavourKind::dos, root);
    ASSERT_EQ(p->end, RunEnd::normal) << p->number;
    EXPECT_TRUE(std::filesystem::exists(root + "/pictures/A.BMP"));
    Framebuffer const& fb = p->rt.gfx.screen;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(fb.pixel(x, y), fb.pixel(100 + x, 100 + y)) << x << "," << y;
}

TEST(BitmapsEndToEnd, HeaderAndColourQueriesFillALongArray) {
    auto p = run("    SCREEN #12, #0, #0, #0\n"
                 "    STOREBITMAP #0, \"Q.BMP\", #0, #0, #640, #480, #0, #16\n"
                 "    DIM &a0, {: #20}\n"
                 "    LET {: BITMAPH(\"Q.BMP\", &a0(#2))}, !1\n"
                 "    DIM &a1, {: #300}\n"
                 "    LET {: BITMAPC(\"Q.BMP\", &a1(#0))}, !2\n"
                 "    LET {: &a0(#2)}, &1\n    LET {: &a0(#3)}, &2\n    LET {: &a0(#4)}, &3\n"
                 "    LET {: &a0(#5)}, &4\n    LET {: &a0(#6)}, &5\n    LET {: &a0(#7)}, &6\n"
                 "    LET {: &a0(#8)}, &7\n    LET {: &a0(#1)}, &8\n    LET {: &a0(#13)}, &9\n"
                 "    LET {: &a1(#0)}, &10\n    LET {: &a1(#4)}, &11\n    LET {: &a1(#15)}, &12\n"
                 "    LET {: &a1(#16)}, &13\n");
    ASSERT_EQ(p->end, RunEnd::normal) << p->number;
    std::vector<int32_t> expect = {40, 640, 480, 1, 4, 0, 320 * 480, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(p->longvar(i + 1), expect[static_cast<size_t>(i)]) << i;
    // Colours 0, 4 and 15 as the screen records them; only 16 entries are written.
    auto value = [](uint32_t rgb) { return static_cast<int32_t>(rgb & 0xFFFFFF); };
    EXPECT_EQ(p->longvar(10), value(p->rt.gfx.mycolors[0]));
    EXPECT_EQ(p->longvar(11), value(p->rt.gfx.mycolors[4]));
    EXPECT_EQ(p->longvar(12), value(p->rt.gfx.mycolors[15]));
    EXPECT_NE(p->longvar(11), 0);
    EXPECT_EQ(p->longvar(13), 0);
    EXPECT_EQ(p->singlevar(1), 0);
}

TEST(BitmapsEndToEnd, QueriesNeverWritePastTheArray) {
    auto p = run("    SCREEN #12, #0, #0, #0\n"
                 "    STOREBITMAP #0, \"Q.BMP\", #0, #0, #8, #8, #0, #16\n"
                 "    DIM &a0, {: #3}\n    DIM &a1, {: #3}\n"
                 "    LET {: #77}, &a1(#0)\n"
                 "    LET {: BITMAPH(\"Q.BMP\", &a0(#1))}, !1\n"
                 "    LET {: &a0(#3)}, &1\n    LET {: &a1(#0)}, &2\n");
    ASSERT_EQ(p->end, RunEnd::normal) << p->number;
    EXPECT_EQ(p->longvar(1), 8);   // biHeight, the last that fits
    EXPECT_EQ(p->longvar(2), 77);  // the next array is untouched
}

TEST(BitmapsEndToEnd, ErrorsWithTheirNumbers) {
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/TEXT.TXT") << "not a bitmap at all, just text";
    std::filesystem::create_directory(dir + "/PICS");
    struct Case {
        char const* what;
        std::string body;
        unsigned number;
    };
    std::string const screen = "    SCREEN #12, #0, #0, #0\n";
    std::vector<Case> const cases = {
        {"no such file", screen + "    LOADBITMAP \"NONE.BMP\", #0, #0, #0, #0, #0, #10, #10, #0, #0, #0", 1009},
        {"not a BMP", screen + "    LOADBITMAP \"TEXT.TXT\", #0, #0, #0, #0, #0, #10, #10, #0, #0, #0", 1009},
        {"no such directory", screen + "    STOREBITMAP #0, \"NO\\\\DIR.BMP\", #0, #0, #8, #8, #0, #16", 1037},
        {"query of no file", "    DIM &a0, {: #20}\n    LET {: BITMAPH(\"NONE.BMP\", &a0(#0))}, !1", 1038},
        {"query into an integer array",
         screen + "    STOREBITMAP #0, \"Q.BMP\", #0, #0, #8, #8, #0, #16\n    DIM %a0, {: #20}\n"
                  "    LET {: BITMAPC(\"Q.BMP\", %a0(#0))}, !1",
         1038},
        {"query of text", "    DIM &a0, {: #20}\n    LET {: BITMAPH(\"TEXT.TXT\", &a0(#0))}, !1", 1039},
        // A directory is no file that can be opened.
        {"header query of a directory", "    DIM &a0, {: #20}\n    LET {: BITMAPH(\"PICS\", &a0(#0))}, !1", 1038},
        {"colour query of a directory", "    DIM &a0, {: #300}\n    LET {: BITMAPC(\"PICS\", &a0(#0))}, !1", 1038},
        {"load of a directory", screen + "    LOADBITMAP \"PICS\", #0, #0, #0, #0, #0, #10, #10, #0, #0, #0", 1009},
    };
    for (auto const& c : cases) {
        auto p = run(c.body, FlavourKind::dos, dir);
        EXPECT_EQ(p->end, RunEnd::run_error) << c.what;
        EXPECT_EQ(p->number, c.number) << c.what;
        // Trapped, the number lands in !0 and the program goes on.
        auto t = run("    ERRORMODE #5\n" + c.body + "\n    LET {: #1}, %1", FlavourKind::dos, dir);
        EXPECT_EQ(t->end, RunEnd::normal) << c.what;
        EXPECT_EQ(t->singlevar(0), static_cast<float>(c.number)) << c.what;
        EXPECT_EQ(t->intvar(1), 1) << c.what;
    }
}

// A file that ends early keeps its complete rows on the screen.
TEST(BitmapsEndToEnd, AShortFileKeepsTheRowsDrawnBeforeItsError) {
    auto p = run("    SCREEN #12, #0, #0, #0\n    LINE 0, #0, #0, 0, #15, #9, #12, 2, #0\n"
                 "    STOREBITMAP #0, \"FULL.BMP\", #0, #0, #16, #10, #0, #16\n");
    ASSERT_EQ(p->end, RunEnd::normal);
    std::string file = slurp(p->dir + "/FULL.BMP");
    ASSERT_EQ(file.size(), 118u + 10u * 8u);
    // 3 rows and a half are left.
    std::ofstream(p->dir + "/CUT.BMP", std::ios::binary) << file.substr(0, 118 + 28);
    std::string const load =
        "    SCREEN #12, #0, #0, #0\n    LOADBITMAP \"CUT.BMP\", #0, #100, #99, #0, #0, #16, #10, #0, #0, #0";
    auto q = run(load, FlavourKind::dos, p->dir);
    EXPECT_EQ(q->end, RunEnd::run_error);
    EXPECT_EQ(q->number, 1035u);
    // Trapped, the same rows stay and the program goes on.
    auto t = run("    ERRORMODE #5\n" + load + "\n    LET {: #1}, %1", FlavourKind::dos, p->dir);
    EXPECT_EQ(t->end, RunEnd::normal);
    EXPECT_EQ(t->singlevar(0), 1035.0f);
    EXPECT_EQ(t->intvar(1), 1);
    for (auto const* r : {q.get(), t.get()}) {
        Framebuffer const& fb = r->rt.gfx.screen;
        for (int y = 100; y < 110; ++y) EXPECT_EQ(fb.pixel(105, y), y >= 107 ? 12 : 0) << y;
    }
}

// A file colour halfway between two mode colours: DOS takes the lower colour number, the
// Windows flavour the higher.
TEST(BitmapsEndToEnd, EquallyNearColoursGoToTheFlavoursSide) {
    for (FlavourKind kind : {FlavourKind::dos, FlavourKind::windows}) {
        SCOPED_TRACE(kind == FlavourKind::dos ? "dos" : "windows");
        // The screen's own record of colour 1 (blue) tells the colour halfway to black (0).
        auto p = run("    SCREEN #12, #0, #0, #0", kind);
        ASSERT_EQ(p->end, RunEnd::normal);
        Rgb blue = unpack_rgb(p->rt.gfx.mycolors[1]);
        ASSERT_EQ(blue.b % 2, 0);
        std::vector<uint8_t> f = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0,  // file header
                                  40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0,  // 1 x 1, 8 bits
                                  0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 0, 0, 0, 0, 0, 0, 0,                           // one colour
                                  static_cast<uint8_t>(blue.b / 2), 0, 0, 0,        // blue, green, red
                                  0, 0, 0, 0};                                      // the pixel
        std::ofstream(p->dir + "/TIE.BMP", std::ios::binary).write(reinterpret_cast<char const*>(f.data()),
                                                                  static_cast<std::streamsize>(f.size()));
        auto q = run("    SCREEN #12, #0, #0, #0\n    LINE 0, #0, #0, 0, #9, #9, #7, 2, #0\n"
                     "    LOADBITMAP \"TIE.BMP\", #0, #5, #4, #0, #0, #1, #1, #0, #0, #0",
                     kind, p->dir);
        ASSERT_EQ(q->end, RunEnd::normal) << q->number;
        EXPECT_EQ(q->rt.gfx.screen.pixel(5, 5), kind == FlavourKind::dos ? 0 : 1);
        EXPECT_EQ(q->rt.gfx.screen.pixel(6, 5), 7);  // only the one pixel was drawn
    }
}

// A 2-colour screen holds 0 and 1 only, so a picture loaded there lands as 0 and 1, matched
// or converted alike, as any pixel plotted there does; GET and PUT then copy it whole.
TEST(BitmapsEndToEnd, APictureLoadedOnATwoColourScreenHoldsZeroAndOne) {
    std::string row_of_all_colours = "    SCREEN #12, #0, #0, #0\n";
    for (int c = 0; c < 16; ++c) row_of_all_colours += "    PSET 0, " + n(c) + ", #0, " + n(c) + "\n";
    auto made = run(row_of_all_colours + "    STOREBITMAP #0, \"ROW.BMP\", #0, #0, #16, #1, #0, #16");
    ASSERT_EQ(made->end, RunEnd::normal) << made->number;
    struct Case {
        char const* what;
        int mode;
        Adapter adapter;
        int colorconvert;
        bool two_colours;
    };
    std::vector<Case> const cases = {
        {"mode 2, matched", 2, Adapter::vga, 0, true},
        {"mode 2, converted", 2, Adapter::vga, 1, true},
        {"mode 1000 on CGA, matched", 1000, Adapter::cga, 0, true},
        {"mode 1000 on CGA, converted", 1000, Adapter::cga, 1, true},
        {"mode 12, matched", 12, Adapter::vga, 0, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = run("    SCREEN " + n(c.mode) + ", #0, #0, #0\n" +
                         "    LOADBITMAP \"ROW.BMP\", #0, #0, #9, #0, #0, #16, #1, " + n(c.colorconvert) + ", #0, #0\n" +
                         "    DIM %a0, {: #100}\n    GETG 0, #0, #10, 0, #15, #10, %a0(#0)\n"
                         "    PUTG 0, #0, #20, %a0(#0), 0\n",
                     FlavourKind::dos, made->dir, c.adapter);
        ASSERT_EQ(p->end, RunEnd::normal) << p->number;
        Framebuffer const& fb = p->rt.gfx.screen;
        for (int x = 0; x < 16; ++x) {
            int const expect = c.two_colours ? x != 0 : x;
            EXPECT_EQ(fb.pixel(x, 10), expect) << x;
            EXPECT_EQ(fb.pixel(x, 20), expect) << "PUT, " << x;
        }
    }
}

// The colour table STOREBITMAP writes holds the colours the screen shows: the 350-line mode
// shows colours 8..15 as its bright values 56..63, and a PALETTE change shows in the table.
TEST(BitmapsEndToEnd, TheColourTableIsTheModesTable) {
    struct Case {
        char const* what;
        std::string body;
        int entry;
        Rgb rgb;
    };
    std::string const s9 = "    SCREEN #9, #0, #0, #0\n", s12 = "    SCREEN #12, #0, #0, #0\n";
    // The 350-line mode writes the 64-colour table at the colour number (colour 8 is 96 grey
    // and 15 is 192 grey, though the screen shows them brighter), and its PALETTE changes
    // nothing there: files written under DOS hold these entries.
    std::vector<Case> const cases = {
        {"mode 9, colour 1", s9, 1, {0, 0, 128}},
        {"mode 9, colour 7", s9, 7, {128, 128, 128}},
        {"mode 9, colour 8", s9, 8, {96, 96, 96}},
        {"mode 9, colour 9", s9, 9, {0, 0, 192}},
        {"mode 9, colour 15", s9, 15, {192, 192, 192}},
        {"mode 9, colour 3 set to value 20", s9 + "    PALETTE #3, #20\n", 3, {0, 128, 128}},
        {"mode 8, colour 8", "    SCREEN #8, #0, #0, #0\n", 8, {96, 96, 96}},
        {"mode 12, colour 9", s12, 9, {0, 0, 255}},
        {"mode 12, colour 2 set to an RGB value", s12 + "    PALETTE #2, #&1193046\n", 2, {0x56, 0x34, 0x12}},
    };
    for (auto const& c : cases) {
        auto p = run(c.body + "    STOREBITMAP #0, \"T.BMP\", #0, #0, #2, #1, #0, #16");
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << ": " << p->number;
        std::string file = slurp(p->dir + "/T.BMP");
        ASSERT_EQ(file.size(), 118u + 4u) << c.what;
        std::size_t const at = 54 + 4 * static_cast<std::size_t>(c.entry);
        Rgb got{static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 1]), static_cast<uint8_t>(file[at])};
        EXPECT_EQ(got, c.rgb) << c.what;
        EXPECT_EQ(file[at + 3], 0) << c.what;
    }
}

// Operands given as the omitted-argument value: lengths past the image are cut to it, a
// start far beyond it draws nothing, and a colorconvert of 32001 takes the values as they are.
TEST(BitmapsEndToEnd, OmittedOperandsOfLoadbitmap) {
    std::string const stored = "    SCREEN #12, #0, #0, #0\n    LINE 0, #0, #0, 0, #7, #3, #12, 2, #0\n"
                               "    PSET 0, #0, #0, #5\n"
                               "    STOREBITMAP #0, \"S.BMP\", #0, #0, #8, #4, #0, #16\n    CLS\n";
    struct Case {
        char const* what;
        std::string operands;  // displayx .. yskip
        int drawn;             // pixels not 0 on the screen afterwards
    };
    std::vector<Case> const cases = {
        {"whole image", "#100, #99, #0, #0, #32001, #32001, #0, #0, #0", 32},
        {"converted", "#100, #99, #0, #0, #32001, #32001, #32001, #0, #0", 32},
        {"start column far past the image", "#100, #99, #32001, #0, #32001, #32001, #0, #0, #0", 0},
        {"start row far past the image", "#100, #99, #0, #32001, #32001, #32001, #0, #0, #0", 0},
        {"off the screen", "#32001, #99, #0, #0, #32001, #32001, #0, #0, #0", 0},
    };
    for (auto const& c : cases) {
        auto p = run(stored + "    LOADBITMAP \"S.BMP\", #32001, " + c.operands);
        ASSERT_EQ(p->end, RunEnd::normal) << c.what << ": " << p->number;
        Framebuffer const& fb = p->rt.gfx.screen;
        int drawn = 0;
        for (int y = 0; y < fb.height(); ++y)
            for (int x = 0; x < fb.width(); ++x) drawn += fb.pixel(x, y) != 0;
        EXPECT_EQ(drawn, c.drawn) << c.what;
        if (c.drawn == 0) continue;
        EXPECT_EQ(fb.pixel(100, 100), 5) << c.what;
        EXPECT_EQ(fb.pixel(107, 103), 12) << c.what;
    }
}

}  // namespace
