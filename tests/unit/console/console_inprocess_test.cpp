// Console statements run in-process, where the run-time's own state can be looked at: the
// menu offset, the attribute folding, the printer column and what INPUT stores.
#include <gtest/gtest.h>

#include "core/console/console.h"
#include "present/presenter.h"
#include "tests/support/in_process.h"

namespace {

TEST(ConsoleInProcess, ColourFolding) {
    struct Case {
        int f, b;
        int attribute, fore, back;
    };
    Case const cases[] = {{14, 0, 14, 6, 0},  {30, 1, 158, 6, 1},   {7, 12, 0x47, 7, 4}, {15, 15, 0x7F, 7, 7},
                          {16, 0, 128, 0, 0}, {47, 0, 128 + 15, 7, 0}, {0, 7, 0x70, 0, 7}, {31, 23, 0xFF, 7, 7}};
    for (auto const& c : cases) {
        InProcess p;
        int f = c.f, b = c.b;
        rtcolormax(p.rt, f, b);
        EXPECT_EQ(p.rt.attribute, c.attribute) << c.f << "," << c.b;
        EXPECT_EQ(f, c.fore) << c.f << "," << c.b;
        EXPECT_EQ(b, c.back) << c.f << "," << c.b;
    }
}

TEST(ConsoleInProcess, MenuOffsetMovesClsLocateAndCsrlin) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    CLS\n"
                               "    LET {: CSRLIN()}, !1\n"
                               "    LOCATE {: #1}, {: #4}, {: #1}\n"
                               "    LET {: CSRLIN()}, !2\n"
                               "    PRINTSEMI \"m\"\n"
                               "    END\n"));
    p.rt.menuoffsety = 1;  // as while a DOS menu bar takes the first row
    p.dos.text().screen.put(0, 0, '=', 0x70);
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.singlevar(1), 1.0f);
    EXPECT_EQ(p.singlevar(2), 1.0f);
    EXPECT_EQ(p.dos.text().screen.char_at(0, 0), '=') << "CLS keeps the menu bar";
    EXPECT_EQ(p.dos.text().screen.char_at(1, 3), 'm');
}

TEST(ConsoleInProcess, PrinterColumnAndPendingScroll) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    LPRINTON\n"
                               "    PRINTSEMI {: #5}\n"
                               "    LET {: POS(#0)}, !1\n"
                               "    LPRINTOFF\n"
                               "    LOCATE {: #25}, {: #80}, {: #1}\n"
                               "    PRINTSEMI \"x\"\n"
                               "    END\n"));
    p.dos.set_printer_path(p.dir + "/printer.out");
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.rt.pcurrentcol, 4) << "blank, 5, blank";
    EXPECT_EQ(p.singlevar(1), 1.0f) << "POS is the screen column, not the printer's";
    EXPECT_EQ(p.rt.pendingscroll, 1) << "the last cell is written, the scroll waits";
}

TEST(ConsoleInProcess, InputStoresTypedValues) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    INPUT %1\n"
                               "    INPUT &2\n"
                               "    INPUT !3\n"
                               "    INPUT $4\n"
                               "    END\n"));
    p.dos.set_presenter(make_headless_presenter("-3.99,70000{Enter}1e3{Enter}\"hi\", there{Enter}"));
    ASSERT_EQ(p.run(), RunEnd::normal);
    EXPECT_EQ(p.intvar(1), -3);
    EXPECT_EQ(p.longvar(2), 70000);
    EXPECT_EQ(p.singlevar(3), 1000.0f);
    EXPECT_EQ(p.stringvar(4), "hi") << "the comma ends the string item too";
}

TEST(ConsoleInProcess, WaitingWithoutKeysAborts) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("    INPUT $1\n    END\n"));
    EXPECT_EQ(p.run(), RunEnd::abort);
    EXPECT_EQ(p.number, 130u);
}

}  // namespace
