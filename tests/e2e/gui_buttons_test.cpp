// Buttons and the mouse end to end: drawing of every type in text mode, clicks from the
// scripted mouse read by INKEY$ and INPUT, marks, removal, the slot limit and the mouse
// functions.
#include <gtest/gtest.h>

#include "tests/e2e/gui_support.h"

namespace {

// A button at x = 3, y = 2 (1-based screen column 3, row 2) is drawn from cell (1, 2).
TEST(GuiButtons, EveryTypeDrawnInTextMode) {
    // An empty string in rows stands for a screen row on which the button draws nothing. Spaces at
    // the end are not listed: the option button is 8 cells wide, but only its first four appear.
    struct Case {
        char const* name;
        int type, w, h;
        char const* text;
        std::vector<std::string> rows;  // the screen from row 2, column 3 on
    };
    // A push button one row high gets brackets only if the text leaves room for them: "Go" fits in
    // 6 cells, "Yes" fills all 3. Type 6 with two rows loses its bottom edge, and type 5 ignores
    // its text.
    Case const cases[] = {
        {"push, one row", 1, 6, 1, "Go", {"[ Go ]"}},
        {"push, framed", 1, 6, 3, "OK", {"┌────┐", "│ OK │", "└────┘"}},
        {"push, too narrow for a frame", 1, 3, 1, "Yes", {"Yes"}},
        {"option", 2, 8, 1, "Opt", {"oOpt"}},
        {"hot area", 3, 6, 3, "Hot", {"", "", ""}},
        {"check", 4, 8, 1, "Chk", {"█Chk"}},
        {"frame without text", 5, 4, 3, "No", {"┌──┐", "│  │", "└──┘"}},
        {"as push, two rows", 6, 6, 2, "Hi", {"┌────┐", "│ Hi │"}},
        {"frame with arrows", 7, 5, 4, "", {"┌───↑", "│   │", "│   │", "└───↓"}},
        {"outline", 8, 5, 3, "", {"┌───┐", "│   │", "└───┘"}},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(cbutton(c.text, 65, c.type, 3, 2, c.w, c.h, 15, 1) + "    END\n", "");
        ASSERT_EQ(run.result.exit_code, 0) << c.name << run.result.stderr_text;
        ASSERT_EQ(run.rows.size(), 25u);
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            // The two spaces are columns 1 and 2 to the left of the button. Row 2 of the screen is
            // index 1 of rows, hence the 1 + r.
            std::string expected = c.rows[r].empty() ? "" : "  " + c.rows[r];
            EXPECT_EQ(run.rows[1 + r], expected) << c.name << " row " << r;
        }
        // The face in the button's colours (15 on 1); a hot area and the inside of an
        // outline are not drawn at all.
        int face = c.type == 3 ? 0x07 : 0x1F;
        // An attribute is background * 16 + text colour, so 15 on 1 is 0x1F, and 0x07 is a cell
        // left as it was.
        EXPECT_EQ(attr_at(run, 2, 3), face) << c.name;
        if (c.type == 8) {
            EXPECT_EQ(attr_at(run, 3, 4), 0x07) << c.name;
        }
    }
}

TEST(GuiButtons, EqualColoursDrawTheInverseOfTheCurrentOnes) {
    // The button asks for 4 on 4, which would hide its text. It gets the current colours swapped
    // instead, and its own 4 appears nowhere.
    ConsoleRun run = run_gui("    COLOR2 #2, #5\n" + cbutton("X", 65, 1, 1, 1, 3, 1, 4, 4) + "    END\n", "");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "[X]");
    EXPECT_EQ(attr_at(run, 1, 1), 0x25);  // text colour 5 on face 2
}

// A push button with key 65 (A) at screen column 10..15, row 5..7: the cell (col 10, row 5)
// 1-based is driver position (72, 32).
std::string const one_button = mouse_on + cbutton("OK", 65, 1, 10, 5, 6, 3);

TEST(GuiButtons, ClickReadByInkey) {
    struct Case {
        char const* keys;
        char const* printed;
    };
    // A mouse position divided by 8, plus 1, gives the cell. The button covers x 72 to 119 and y
    // 32 to 55, so x = 120 is column 16, just beside it. The printed numbers are the length of the
    // key string and the codes of its first and last characters.
    Case const cases[] = {
        {"{Click:72,32}", " 1  65  65"},
        {"{Click:119,48}", " 1  65  65"},           // the bottom right cell
        {"{Click:120,48}{Click:72,32}", " 1  65  65"},  // a click beside it is no key
        {"{Move:72,32}{Press:72,32}", " 1  65  65"},
        {"{RightClick:72,32}x", " 1  120  120"},  // only the left button clicks
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(one_button + wait_and_print_key + "    END\n", c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.printed) << c.keys;
    }
}

TEST(GuiButtons, ExtendedKeyCodeDeliversTheExtendedKey) {
    // A key number from 1000 up stands for an extended key: 1059 arrives as two characters, 0 and
    // 59. The result is printed on row 10 because the button itself occupies row 1.
    ConsoleRun run = run_gui(mouse_on + cbutton("Help", 1059, 1, 1, 1, 6, 1) +
                                 "    LOCATE {: #10}, {: #1}, {: #1}\n" + wait_and_print_key + "    END\n",
                             "{Click:8,0}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[9], " 2  0  59");  // F1
}

TEST(GuiButtons, ClickEndsInputAndTheNextInkeyReadsTheButton) {
    // The click must do two things: end INPUT with the "ab" typed so far, without any Enter, and
    // remain waiting so that the INKEY$ after it returns the key 65.
    ConsoleRun run = run_gui(one_button +
                                 "    LOCATE {: #20}, {: #1}, {: #1}\n"
                                 "    INPUT $2\n"
                                 "    PRINTSEMI \"|\"\n"
                                 "    PRINTSEMI $2\n"
                                 "    PRINT \"|\"\n" +
                                 wait_and_print_key + "    END\n",
                             "ab{Click:72,32}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[19], "ab");
    EXPECT_EQ(run.rows[20], "|ab|");
    EXPECT_EQ(run.rows[21], " 1  65  65");
}

TEST(GuiButtons, TypingAButtonsKeyEndsInputAndStaysForInkey) {
    // Only the capital A is the button's key; the small a, code 97, is ordinary text. The A is
    // neither echoed nor stored in $2, and the next INKEY$ still finds it.
    ConsoleRun run = run_gui(one_button + "    LOCATE {: #20}, {: #1}, {: #1}\n    INPUT $2\n    PRINT $2\n" +
                                 wait_and_print_key + "    END\n",
                             "abA");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[19], "ab");
    EXPECT_EQ(run.rows[20], "ab");
    EXPECT_EQ(run.rows[21], " 1  65  65");
}

// INKEY$ collected into $3 until an x arrives; then $3 is printed.
std::string const collect_until_x = "collect:\n"
                                    "    LET {: INKEY$()}, $1\n"
                                    "    IF {(> f 0 LEN($1) #0) : t%0}, collect\n"
                                    "    LET {(+ f 0 $3 $1) : t$0}, $3\n"
                                    "    IF {(= f 0 $1 \"x\") : t%0}, collect\n"
                                    "    PRINT $3\n";

TEST(GuiButtons, HoldingTheButtonDeliversTheKeyOnce) {
    // In the loop IF jumps to its label when the condition is false, so an empty INKEY$ just tries
    // again. Each key is appended before the test for x, which is why the x ends the printed text.
    ConsoleRun run = run_gui(one_button + collect_until_x + "    END\n", "{Press:72,32}{Wait:300}{Release:72,32}x");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "Ax");
    // A click gives one A and a double click two more, so three in all.
    ConsoleRun twice = run_gui(one_button + collect_until_x + "    END\n", "{Click:72,32}{DoubleClick:72,32}x");
    EXPECT_EQ(twice.rows[0], "AAAx");
}

TEST(GuiButtons, MarksOfOptionAndCheckButtons) {
    std::string const three = cbutton("Push", 65, 1, 1, 1, 6, 1) + cbutton("Opt", 66, 2, 1, 2, 6, 1) +
                              cbutton("Chk", 67, 4, 1, 3, 6, 1);
    // The unmarked screen is the baseline: a push button has to keep both its text and its
    // attributes when BUTTON13 is used on it.
    ConsoleRun before = run_gui(three + "    END\n", "");
    ConsoleRun marked = run_gui(three + "    BUTTON13 #65\n    BUTTON13 #66\n    BUTTON13 #67\n    END\n", "");
    ASSERT_EQ(marked.result.exit_code, 0) << marked.result.stderr_text;
    EXPECT_EQ(before.rows[0], "[Push]");
    EXPECT_EQ(marked.rows[0], before.rows[0]) << "BUTTON 13 on a push button changes nothing";
    EXPECT_EQ(marked.attrs[0], before.attrs[0]);
    EXPECT_EQ(marked.rows[1], "♦Opt");
    EXPECT_EQ(marked.rows[2], "XChk");
    // BUTTON14 takes back the mark that BUTTON13 set. Key 99 belongs to no button, and using it
    // must leave the other rows alone.
    ConsoleRun cleared = run_gui(three + "    BUTTON13 #66\n    BUTTON13 #67\n    BUTTON14 #66\n    BUTTON14 #67\n"
                                         "    BUTTON13 #99\n    END\n",
                                 "");
    EXPECT_EQ(cleared.rows[1], "oOpt");
    EXPECT_EQ(cleared.rows[2], "█Chk");
}

TEST(GuiButtons, RemovingAButtonErasesItAndItsKeyIsAKeyAgain) {
    // After BUTTON12 the click at the old place gives no key and the A is plain text again, so
    // INPUT now needs the Enter at the end of the script.
    ConsoleRun run = run_gui(one_button + "    BUTTON12 #65\n    LOCATE {: #20}, {: #1}, {: #1}\n    INPUT $2\n"
                                          "    PRINT $2\n    END\n",
                             "{Click:72,32}aA{Enter}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    for (int r = 4; r < 7; ++r) EXPECT_EQ(run.rows[r], "") << r;
    EXPECT_EQ(run.rows[19], "aA");
    EXPECT_EQ(run.rows[20], "aA");
}

TEST(GuiButtons, ClsRemovesEveryButton) {
    std::string twenty;
    // Ten buttons fit on a row, four columns apart: i = 13 goes to column 13 on row 2 with key 78.
    // The twenty of them use up every slot, so the button made after CLS can exist only if CLS
    // gave the slots back.
    for (int i = 0; i < 20; ++i) twenty += cbutton("B", 65 + i, 1, 1 + 4 * (i % 10), 1 + i / 10, 3, 1);
    ConsoleRun run = run_gui(mouse_on + twenty + "    CLS\n" + cbutton("New", 90, 1, 1, 5, 5, 1) +
                                 "    PRINT \"ok\"\n" + wait_and_print_key + "    END\n",
                             "{Click:0,0}{Click:0,32}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[0], "ok");
    EXPECT_EQ(run.rows[1], " 1  90  90") << "the old button under (0,0) is gone";
    EXPECT_EQ(run.rows[4], "[New]");
}

TEST(GuiButtons, TwentyFirstButtonIsError1022) {
    std::string twenty_one;
    for (int i = 0; i < 21; ++i) twenty_one += cbutton("B", 65 + i, 1, 1 + 4 * (i % 10), 1 + i / 10, 3, 1);
    ConsoleRun run = run_gui(twenty_one + "    PRINT \"not here\"\n    END\n", "");
    // The exit code keeps the low eight bits, 1022 - 3 * 256 = 254, so the full number is looked
    // for in the output as well.
    EXPECT_EQ(run.result.exit_code, 1022 & 0xFF);
    EXPECT_NE(run.result.stdout_text.find("runtime error 1022"), std::string::npos) << run.result.stdout_text;
    // With the error trapped the program goes on after the failed button. LOCATE moves the output
    // to row 10, clear of the buttons on the first two rows.
    ConsoleRun trapped = run_gui("    ERRORMODE #5\n" + twenty_one + "    LOCATE {: #10}, {: #1}, {: #1}\n    PRINT !0\n    END\n", "");
    ASSERT_EQ(trapped.result.exit_code, 0) << trapped.result.stderr_text;
    EXPECT_EQ(trapped.rows[9], " 1022");
}

std::string const mouse_readings = "    PRINTSEMI MOUSEON()\n"
                                   "    PRINTSEMI MOUSEX()\n"
                                   "    PRINTSEMI MOUSEY()\n"
                                   "    PRINT MOUSEB()\n"
                                   "    PRINTSEMI MOUSEX()\n"
                                   "    PRINTSEMI MOUSEY()\n"
                                   "    PRINT MOUSEB()\n"
                                   "    END\n";

TEST(GuiMouse, FunctionsInTextMode) {
    // Each function is one poll: it takes one scripted event first.
    ConsoleRun run = run_gui(mouse_readings, "{Move:100,50}{Press:639,199}{Move:639,199}{Release:0,0}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    // MOUSEON takes no event here. MOUSEX takes the first Move: 100 / 8 is 12, plus 1 gives 13.
    // MOUSEY takes the Press: 199 / 8 is 24, plus 1 gives 25. MOUSEB takes the second Move with
    // the button still down. Adding or removing a call shifts every later reading.
    EXPECT_EQ(run.rows[0], "-1  13  25  1");
    // The Release at (0,0) goes to the second MOUSEX. No events are left for the last two calls,
    // which repeat the last known state.
    EXPECT_EQ(run.rows[1], " 1  1  0");
    ConsoleRun none = run_gui(mouse_readings, "{Move:100,50}", {"--no-mouse"});
    ASSERT_EQ(none.result.exit_code, 0) << none.result.stderr_text;
    // Without a mouse the positions read -1, which no real cell can give, and the scripted Move
    // has no effect.
    EXPECT_EQ(none.rows[0], " 0 -1 -1  0");
}

TEST(GuiMouse, MouseYCountsFromBelowTheMenuBar) {
    // A y of 16 is screen row 3. The menu bar takes the first row, so MOUSEY gives 2, and the
    // number itself is printed on the second screen row.
    ConsoleRun run = run_gui("    MAINMENU \"File\", \"\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n" +
                                 mouse_on + "    PRINT MOUSEY()\n    END\n",
                             "{Move:0,16}");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.stderr_text;
    EXPECT_EQ(run.rows[1], " 2");
}

TEST(GuiMouse, PointerIsAnInverseCellThatMovesAndHides) {
    ConsoleRun centre = run_gui(mouse_on + "    END\n", "");
    ASSERT_EQ(centre.result.exit_code, 0) << centre.result.stderr_text;
    // 320 / 8 + 1 = 41 and 100 / 8 + 1 = 13 give the cell. The pointer flips every bit of the
    // attribute: 0x07 becomes 0xF8.
    EXPECT_EQ(attr_at(centre, 13, 41), 0xF8);  // driver position (320, 100)
    EXPECT_EQ(attr_at(centre, 1, 1), 0x07);
    // MOUSEX is called only to take the Move event, which brings the pointer to row 1, column 2.
    // PRINT then writes over that cell, so the pointer has to be lifted before the text and drawn
    // again after it.
    ConsoleRun moved = run_gui(mouse_on + "    LET {: MOUSEX()}, !1\n    PRINT \"hello\"\n    END\n", "{Move:8,0}");
    EXPECT_EQ(attr_at(moved, 13, 41), 0x07) << "the cell under the old position is put back";
    EXPECT_EQ(moved.rows[0], "hello");
    EXPECT_EQ(attr_at(moved, 1, 2), 0xF8) << "drawn again over the printed text";
    EXPECT_EQ(attr_at(moved, 1, 1), 0x07);
    ConsoleRun off = run_gui("    END\n", "");
    EXPECT_EQ(attr_at(off, 13, 41), 0x07) << "no pointer before MOUSEON";
}

TEST(GuiMouse, BadMouseTokensAreCommandLineErrors) {
    // Each token has a single mistake: no second number, letters for numbers, no value at all, a
    // negative position. The program is only END, so the exit code 2 comes from reading the
    // script.
    for (char const* keys : {"{Click:1}", "{Move:a,b}", "{Wait:}", "{Press:-1,0}"}) {
        ConsoleRun run = run_gui("    END\n", keys);
        EXPECT_EQ(run.result.exit_code, 2) << keys;
    }
}

}  // namespace
