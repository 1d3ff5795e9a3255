// The terminal's mouse, under tmux: a click sent to the pane as an SGR mouse report reaches
// a button, and the program reads the button's key with INKEY$.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/gui_support.h"
#include "tests/e2e/tmux_support.h"

namespace {

TEST(GuiTerminal, SgrMouseReportClicksAButton) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temp_dir();
    // The button covers columns 10-15 and rows 5-7 (1-based), as the terminal counts them.
    write_program(mouse_on + cbutton("Go", 71, 1, 10, 5, 6, 3) + "    PRINT \"ready\"\n" + wait_and_print_key +
                      "    PRINTSEMI \"MOUSEX\"\n    PRINT MOUSEX()\n    INPUT $4\n    END\n",
                  dir);
    {
        std::ofstream script(dir + "/run.sh");
        script << "LANG=C.UTF-8 TERM=tmux-256color " << KQ_DKQRUN << " PROG.EXE\necho EXIT=$?\nsleep 60\n";
    }
    Tmux tmux("cd " + dir + " && sh run.sh");
    std::string pane = tmux.wait_for("ready");
    ASSERT_NE(pane.find("ready"), std::string::npos) << pane;
    // Press and release of the left button at column 12, row 6.
    tmux.run("send-keys -l \"$(printf '\\033[<0;12;6M')\"");
    tmux.run("send-keys -l \"$(printf '\\033[<0;12;6m')\"");
    pane = tmux.wait_for("MOUSEX");
    EXPECT_NE(pane.find(" 1  71  71"), std::string::npos) << pane;
    EXPECT_NE(pane.find("MOUSEX 12"), std::string::npos) << pane;
    tmux.run("send-keys Enter");
    pane = tmux.wait_for("EXIT=");
    EXPECT_NE(pane.find("EXIT=0"), std::string::npos) << pane;
}

}  // namespace
