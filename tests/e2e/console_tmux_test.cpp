// The real terminal presenter, driven inside tmux: keys are sent to the pane and the drawn
// screen is read back from it, colours included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/console_support.h"
#include "tests/e2e/tmux_support.h"

namespace {

std::string const program = "    CLS\n"
                            "    COLOR2 {: #14}, {: #1}\n"
                            "    PRINT \"\\xC9\\xCD\\xCD\\xBB\"\n"
                            "    PRINT \"\\xBA\\x82\\x01\\xBA\"\n"
                            "    PRINT \"\\xC8\\xCD\\xCD\\xBC\"\n"
                            "    COLOR2 {: #7}, {: #0}\n"
                            "    PRINTSEMI \"Name? \"\n"
                            "    INPUT $1\n"
                            "    PRINTSEMI \"Hello, \"\n"
                            "    PRINT $1\n"
                            "wait:\n"
                            "    LET {: INKEY$()}, $2\n"
                            "    IF {(<> f 0 LEN($2) #0) : t%0}, wait\n"
                            "    LET {: RIGHT$($2, #1)}, $3\n"
                            "    PRINTSEMI \"key\"\n"
                            "    PRINTSEMI LEN($2)\n"
                            "    PRINT ASC($3)\n"
                            "    INPUT $4\n"
                            "    END\n";

// The pane runs a script: dkqrun, then its exit code and whether the terminal modes are the
// same as before the run.
// `terminal`: how the script sets TERM for the run.
std::string start_command(std::string const& dir, std::string const& terminal = "TERM=tmux-256color") {
    std::ofstream script(dir + "/run.sh");
    // The shell ignores Ctrl-C so that it stays to report; dkqrun installs its own handler.
    script << "trap '' INT\n"
           << "saved=$(stty -g)\n"
           << "LANG=C.UTF-8 " << terminal << " " << KQ_DKQRUN << " PROG.EXE\n"
           << "echo EXIT=$?\n"
           << "[ \"$(stty -g)\" = \"$saved\" ] && echo TTY=restored\n"
           << "sleep 60\n";
    return "cd " + dir + " && sh run.sh";
}

TEST(ConsoleTerminal, DrawsBoxesColoursAndTakesKeys) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temp_dir();
    write_program(program, dir);
    Tmux tmux(start_command(dir));
    std::string pane = tmux.wait_for("Name?");
    EXPECT_NE(pane.find("\u2554\u2550\u2550\u2557\n\u2551\u00e9\u263a\u2551\n\u255a\u2550\u2550\u255d\nName?"),
              std::string::npos)
        << pane;
    // Colour 14 on 1: bright yellow on blue.
    std::string coloured = tmux.capture(true);
    EXPECT_NE(coloured.find("\x1b[93m\x1b[44m\u2554"), std::string::npos) << coloured;

    tmux.run("send-keys -l 'Ann\u00e9'");
    tmux.run("send-keys Enter");
    pane = tmux.wait_for("Hello");
    EXPECT_NE(pane.find("Name? Ann\u00e9\nHello, Ann\u00e9\n"), std::string::npos) << pane;

    tmux.run("send-keys F1");
    pane = tmux.wait_for("key");
    EXPECT_NE(pane.find("key 2  59\n"), std::string::npos) << pane;  // the pane drops trailing blanks

    tmux.run("send-keys x Enter");
    pane = tmux.wait_for("TTY=");
    // The last screen stays on the normal screen, as it did under DOS, and the shell goes on
    // below it with the terminal as it was.
    EXPECT_NE(pane.find("Hello, Ann\u00e9\nkey 2  59\nx\nEXIT=0\nTTY=restored"), std::string::npos) << pane;
}

// Prints length and last code of every INKEY$ key until Enter.
std::string const key_codes = "    PRINT \"ready\"\n"
                              "wait:\n"
                              "    LET {: INKEY$()}, $2\n"
                              "    IF {(<> f 0 LEN($2) #0) : t%0}, wait\n"
                              "    LET {: RIGHT$($2, #1)}, $3\n"
                              "    PRINTSEMI LEN($2)\n"
                              "    PRINTSEMI ASC($3)\n"
                              "    PRINTSEMI \"/\"\n"
                              "    IF {(= f 0 ASC($3) #13) : t%0}, wait\n"
                              "    END\n";

TEST(ConsoleTerminal, TerminalKeysBecomePcKeys) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    struct Key {
        char const* tmux_name;
        char const* shown;  // LEN and ASC of the last character, as printed
    };
    Key const keys[] = {{"F1", " 2  59 /"},      {"S-F1", " 2  84 /"},    {"C-F1", " 2  94 /"},
                        {"M-F1", " 2  104 /"},   {"F10", " 2  68 /"},     {"F12", " 2  134 /"},
                        {"Up", " 2  72 /"},      {"Down", " 2  80 /"},    {"Left", " 2  75 /"},
                        {"Right", " 2  77 /"},   {"Home", " 2  71 /"},    {"End", " 2  79 /"},
                        {"PPage", " 2  73 /"},   {"NPage", " 2  81 /"},   {"IC", " 2  82 /"},
                        {"DC", " 2  83 /"},      {"BTab", " 2  15 /"},    {"Escape", " 1  27 /"},
                        {"M-x", " 2  45 /"},     {"Tab", " 1  9 /"},      {"BSpace", " 1  8 /"},
                        {"C-Left", " 2  115 /"}, {"C-Right", " 2  116 /"}, {"a", " 1  97 /"},
                        {"\u00e9", " 1  130 /"}, {"\u2554", " 1  201 /"}};
    std::string dir = make_temp_dir();
    write_program(key_codes, dir);
    Tmux tmux(start_command(dir));
    tmux.wait_for("ready");
    std::string expect;
    std::size_t sent = 0;
    for (auto const& k : keys) {
        tmux.run(std::string("send-keys ") + (k.tmux_name[0] & 0x80 ? "-l " : "") + "'" + k.tmux_name + "'");
        expect += k.shown;
        // One key at a time, so that Esc is not taken for the start of the next sequence.
        (void)tmux.wait_for_count("/", ++sent);
    }
    // Read while the program still waits for keys. Its output wrapped at 80 columns: the rows,
    // each padded to 80 (the codes are ASCII), make the line again.
    std::string pane = tmux.capture();
    std::string line;
    for (std::string const& row : split_rows(pane)) line += row + std::string(row.size() < 80 ? 80 - row.size() : 0, ' ');
    EXPECT_NE(line.find(expect), std::string::npos) << pane;
    tmux.run("send-keys Enter");
    EXPECT_NE(tmux.wait_for("TTY=").find("EXIT=0"), std::string::npos);
}

TEST(ConsoleTerminal, SmallTerminalShowsAMessageAndResizeRedraws) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temp_dir();
    write_program(program, dir);
    Tmux tmux(start_command(dir));
    tmux.wait_for("Name?");
    tmux.run("resize-window -x 60 -y 20");
    std::string pane = tmux.wait_for("too small");
    EXPECT_NE(pane.find("Terminal too small: 60 x 20."), std::string::npos) << pane;
    tmux.run("resize-window -x 80 -y 25");
    pane = tmux.wait_for("Name?");
    EXPECT_NE(pane.find("\u255a\u2550\u2550\u255d\nName?"), std::string::npos) << pane;
}

TEST(ConsoleTerminal, CtrlCWhileWaitingRestoresTheTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string dir = make_temp_dir();
    write_program(program, dir);
    Tmux tmux(start_command(dir));
    tmux.wait_for("Name?");
    tmux.run("send-keys C-c");
    std::string pane = tmux.wait_for("TTY=");
    EXPECT_NE(pane.find("Name?\nEXIT=130\nTTY=restored"), std::string::npos) << pane;
}

// A terminal that curses cannot drive (TERM dumb or unset) gets the program's output as a
// stream; the run-time echoes what is typed, so each typed line shows once, edits included,
// and the terminal's own modes come back at the end.
TEST(ConsoleTerminal, TypedLineShowsOnceOnATerminalWithoutCursorControl) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    for (char const* terminal : {"TERM=dumb", "env -u TERM"}) {
        SCOPED_TRACE(terminal);
        std::string dir = make_temp_dir();
        write_program("    PRINTSEMI \"Name? \"\n    INPUT $1\n    PRINTSEMI \"Hello, \"\n    PRINT $1\n"
                      "    LET {: INKEY$()}, $2\n    END\n",
                      dir);
        Tmux tmux(start_command(dir, terminal));
        tmux.wait_for("Name?");
        tmux.run("send-keys -l 'Anx'");
        tmux.run("send-keys BSpace");
        tmux.run("send-keys -l 'na'");
        tmux.run("send-keys Enter");
        std::string pane = tmux.wait_for("TTY=");
        EXPECT_NE(pane.find("Name? Anna\nHello, Anna\nEXIT=0\nTTY=restored"), std::string::npos) << pane;
        std::size_t shown = 0;
        for (std::size_t at = pane.find("Ann"); at != std::string::npos; at = pane.find("Ann", at + 1)) ++shown;
        EXPECT_EQ(shown, 2u) << pane;
    }
}

// MOUSEON finds a mouse in the terminal only where the terminal reports mouse events: tmux
// does (its terminfo entry has the mouse sequence), a VT100 does not, nor a dumb terminal.
TEST(ConsoleTerminal, MouseIsPresentWhereTheTerminalReportsIt) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        char const* terminal;
        char const* shown;
    };
    for (Case c : {Case{"TERM=tmux-256color", "mouse-1"}, Case{"TERM=vt100", "mouse 0"}, Case{"TERM=dumb", "mouse 0"}}) {
        SCOPED_TRACE(c.terminal);
        std::string dir = make_temp_dir();
        write_program("    PRINTSEMI \"mouse\"\n    PRINT MOUSEON()\n    END\n", dir);
        Tmux tmux(start_command(dir, c.terminal));
        std::string pane = tmux.wait_for("TTY=");
        EXPECT_NE(pane.find(std::string(c.shown) + "\n"), std::string::npos) << pane;
        EXPECT_NE(pane.find("EXIT=0"), std::string::npos) << pane;
    }
}

}  // namespace
