// The DOS menu bar end to end: the bar, pull-downs opened with F10 and with the mouse, the
// arrows, Enter and Esc, greyed items and separators, the screen restored on close, and the
// chosen key reaching INKEY$ and INPUT.
#include <gtest/gtest.h>

#include "tests/e2e/gui_support.h"

namespace {

std::string const menus = two_menus;

// Some text under where the File menu opens, in two colours.
std::string const text_under = "    LOCATE {: #2}, {: #1}, {: #1}\n"
                               "    PRINT \"abcdefghijklmnop\"\n"
                               "    COLOR2 #14, #1\n"
                               "    PRINT \"ABCDEFGHIJKLMNOP\"\n"
                               "    COLOR2 #7, #0\n";

TEST(GuiMenus, BarAndAnOpenPullDown) {
    ConsoleRun run = run_gui(menus + text_under + wait_and_print_key + "    END\n", "{F10}");
    EXPECT_EQ(run.result.exit_code, 130) << "the menu waits and no more input can come";
    EXPECT_NE(run.result.stderr_text.find("waits"), std::string::npos);
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(run.rows[0], "File Edit");
    EXPECT_EQ(attr_at(run, 1, 1), 0x74);  // text colour 4 on 7
    EXPECT_EQ(attr_at(run, 1, 80), 0x74);
    EXPECT_EQ(run.rows[1], "│New │");
    EXPECT_EQ(run.rows[2], "│--- │ghijklmnop");
    EXPECT_EQ(run.rows[3], "│Grey│GHIJKLMNOP");
    EXPECT_EQ(run.rows[4], "│Quit│");
    EXPECT_EQ(run.rows[5], "│Help│");
    EXPECT_EQ(run.rows[6], "└────┘");
    EXPECT_EQ(attr_at(run, 2, 2), 0x47) << "the current item in inverse";
    EXPECT_EQ(attr_at(run, 2, 5), 0x74) << "only the item's text is inverse";
    EXPECT_EQ(attr_at(run, 4, 2), 0x71) << "a greyed item in the grey colour";
}

TEST(GuiMenus, EscRestoresTheScreenByteForByte) {
    ConsoleRun plain = run_gui(menus + text_under + inkey_once + "    END\n", "");
    ConsoleRun escaped = run_gui(menus + text_under + inkey_once + "    END\n", "{F10}{Down}{Right}{Left}{Esc}");
    ASSERT_EQ(escaped.result.exit_code, 0) << escaped.result.stderr_text;
    EXPECT_EQ(escaped.rows[2], "abcdefghijklmnop");
    EXPECT_EQ(escaped.rows[4], " 0") << "Esc makes INKEY$ return an empty string";
    EXPECT_EQ(escaped.rows, plain.rows);
    EXPECT_EQ(escaped.attrs, plain.attrs);
}

TEST(GuiMenus, ItemsChosenWithKeys) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    Case const cases[] = {
        {"{F10}{Enter}", " 1  78  78"},
        {"{F10}{Down}{Enter}", " 1  81  81"},             // Down skips the separator and Grey
        {"{F10}{Down}{Down}{Down}{Enter}", " 2  0  59"},   // Down on the last item stays
        {"{F10}{Down}{Up}{Up}{Enter}", " 1  78  78"},
        {"{F10}{Right}{Down}{Enter}", " 1  80  80"},
        {"{F10}{Right}{Right}{Enter}", " 1  67  67"},     // Right on the last menu stays
        {"{F10}{Left}{Enter}", " 1  78  78"},
        {"{F10}{Esc}x", " 1  120  120"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(menus + wait_and_print_key + "    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[1], c.printed) << c.keys;
    }
}

TEST(GuiMenus, ItemsChosenWithTheMouse) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    // Titles: File in columns 0-3, Edit in 5-8; items on rows 1, 2, ...
    Case const cases[] = {
        {"{Click:8,0}{Click:8,8}", " 1  78  78"},
        {"{Click:8,0}{Click:8,32}", " 1  81  81"},
        {"{Click:48,0}{Click:48,16}", " 1  80  80"},
        {"{Click:8,0}{Click:48,0}{Click:48,8}", " 1  67  67"},     // another title opens that menu
        {"{Click:8,0}{Click:8,24}{Click:8,16}{Click:8,8}", " 1  78  78"},  // greyed, separator: nothing
        {"{Click:8,0}{Click:400,100}x", " 1  120  120"},           // a press elsewhere cancels
        {"{F10}{Click:8,40}", " 2  0  59"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(menus + mouse_on + wait_and_print_key + "    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[1], c.printed) << c.keys;
    }
}

TEST(GuiMenus, ChoosingDuringInputEndsTheLineAndLeavesTheKey) {
    ConsoleRun run = run_gui(menus + "    INPUT $2\n    PRINT $2\n" + wait_and_print_key + "    END\n",
                             "ab{F10}{Down}{Enter}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[1], "ab");
    EXPECT_EQ(run.rows[2], "ab");
    EXPECT_EQ(run.rows[3], " 1  81  81");
}

TEST(GuiMenus, ProgramsMenuKeyAndOffsets) {
    // The menu key Alt-M (scan code 50): F10 is then an ordinary key.
    std::string const own_key =
        "    MAINMENU \"Go\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #1050, \"\"\n"
        "    SUBMENU #1, \"Run\", #82\n";
    ConsoleRun f10 = run_gui(own_key + wait_and_print_key + "    END\n", "{F10}");
    ASSERT_EQ(f10.result.exit_code, 0) << f10.result.stderr_text;
    EXPECT_EQ(f10.rows[1], " 2  0  68");
    // LOCATE and CSRLIN count rows from below the bar.
    ConsoleRun located = run_gui(own_key + "    LOCATE {: #1}, {: #3}, {: #1}\n    PRINT CSRLIN()\n    END\n", "");
    ASSERT_EQ(located.result.exit_code, 0) << located.result.stderr_text;
    EXPECT_EQ(located.rows[0], "Go");
    EXPECT_EQ(located.rows[1], "   1");
}

TEST(GuiMenus, SixEmptyTitlesShowNoBar) {
    ConsoleRun run = run_gui("    MAINMENU \"\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n" +
                                 wait_and_print_key + "    END\n",
                             "{F10}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], " 2  0  68");
}

TEST(GuiMenus, AMenuWithoutItemsShowsAndDeliversNoneOfAnEarlierBar) {
    // The second bar's Edit menu is empty; its record still holds Copy (67) of the first.
    std::string const again = menus +
                              "    MAINMENU \"File\", \"Edit\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n"
                              "    SUBMENU #1, \"Open\", #79\n";
    ConsoleRun open = run_gui(again + text_under + wait_and_print_key + "    END\n", "{F10}{Right}");
    EXPECT_EQ(open.result.exit_code, 130);
    EXPECT_EQ(open.rows[1], "     └┘") << "the empty menu is its bottom edge alone";
    EXPECT_EQ(open.rows[2], "abcdefghijklmnop");
    struct Case {
        char const* keys;
        char const* printed;
    };
    Case const cases[] = {
        {"{F10}{Right}{Enter}{Esc}x", " 1  120  120"},
        {"{F10}{Right}{Down}{Up}{Enter}{Left}{Enter}", " 1  79  79"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(again + wait_and_print_key + "    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[1], c.printed) << c.keys;
    }
}

}  // namespace
