// DIALOG end to end: a dialog with an edit field, a list, an option group and a check box
// driven by keys and by clicks and read back with DIALOG$; the built-in file dialogs over a
// temporary directory mapped as C:.
#include <gtest/gtest.h>

#include "tests/e2e/gui_support.h"

namespace {

// Frame at (5, 3), inside from (6, 4): the edit field's text on row 5 from column 9 (both
// 0-based); Red on row 9 at column 8, Green on row 10, Bold at column 22, the list entries
// from row 6 at column 37, OK on rows 12-14 at columns 8-15, Cancel at 18-27.
std::string const spec_dialog = mouse_on +
                                "    DIM $a0, {: #10}\n"
                                "    LET \"edit,2,1,20,3,10,hello\", $a0(#0)\n"
                                "    LET \"radio,2,5,12,1,20,&Red,1\", $a0(#1)\n"
                                "    LET \"radio,2,6,12,1,21,Green\", $a0(#2)\n"
                                "    LET \"radio,2,7,12,1,23,Blue\", $a0(#3)\n"
                                "    LET \"check,16,5,12,1,30,Bold\", $a0(#4)\n"
                                "    LET \"filelist,30,1,16,8,40,*.TXT\", $a0(#5)\n"
                                "    LET \"OK,2,8,8,3,1,OK\", $a0(#6)\n"
                                "    LET \"pushbutton,12,8,10,3,2,Cancel\", $a0(#7)\n"
                                "    LET \"ltext,16,7,10,1,50,Label\", $a0(#8)\n"
                                "    DIALOG $a0(#0), #9, #5, #3, #50, #12, \"Test\"\n" +
                                dialog_results;

// No keys are sent, so the dump catches the dialog as first drawn. The size counts the inside
// only: 50 columns from column 6 put the right border at column 56, and 12 rows from row 4 put the
// bottom border on row 16.
TEST(GuiDialog, DrawnWithItsControls) {
    ConsoleRun run = run_gui(spec_dialog, "", {}, listing_dir());
    EXPECT_EQ(run.result.exit_code, 130) << "the dialog waits and no more input can come";
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(run.rows[3], "     ┌───────────────────────Test───────────────────────┐");
    EXPECT_EQ(run.rows[5], "     │  ┌──────────────────┐        ┌──────────────↑    │");
    EXPECT_EQ(run.rows[6], "     │  │hello             │        │ONE.TXT       │    │");
    EXPECT_EQ(run.rows[7], "     │  └──────────────────┘        │THREE.TXT     │    │");
    EXPECT_EQ(run.rows[9], "     │  ♦ Red         █ Bold        │              │    │");
    EXPECT_EQ(run.rows[10], "     │  o Green                     │              │    │");
    EXPECT_EQ(run.rows[11], "     │  o Blue         Label        │              │    │");
    EXPECT_EQ(run.rows[13], "     │  │  OK  │  │ Cancel │                            │");
    EXPECT_EQ(run.rows[16], "     └──────────────────────────────────────────────────┘");
    // attr_at counts rows and columns from 1, while run.rows counts from 0: 4, 6 here is the
    // corner seen in rows[3] at column 5.
    EXPECT_EQ(attr_at(run, 4, 6), 0x17) << "the frame in the dialog colours, 7 on 1";
    // Control positions are relative to the inside of the frame: 2,1 gives column 6 + 2 = 8 and
    // row 4 + 1 = 5 from 0, which is 6, 9 counted from 1.
    EXPECT_EQ(attr_at(run, 6, 9), 0x14) << "the focused edit field's frame in the highlight colour";
}

TEST(GuiDialog, DrivenByKeys) {
    for (auto const& c : dialog_key_cases) {
        ConsoleRun run = run_gui(spec_dialog, c.keys, {}, listing_dir());
        // Exit code 0 means the dialog closed and the program ran on to print its results. Without
        // it the rows would still show the dialog, so the checks below would say nothing about the
        // controls.
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.edit) << c.keys;
        std::string states = run.rows[1];
        EXPECT_EQ(states, c.states) << c.keys;
    }
}

TEST(GuiDialog, DrivenByClicks) {
    // Separate clicks need more than 10 ticks (0.55 s) between the polls that see them, or they
    // make a double click; a loaded machine can see a press late, so the waits leave room.
    struct Case {
        char const* keys;
        char const* states;
    };
    // A click's cell is its pixels divided by 8. In the first case 64,80 is column 8, row 10
    // (Green), 176,72 is column 22, row 9 (Bold) and 72,104 is column 9, row 13 (OK). The second
    // clicks Blue on row 11, Bold on and off again, then Cancel at column 20; Red is still set in
    // its expected string. The third clicks the list entry on row 7, which changes none of the
    // states, then OK.
    Case const cases[] = {
        {"{Click:64,80}{Wait:1000}{Click:176,72}{Wait:1000}{Click:72,104}", "010110"},
        {"{Click:64,88}{Wait:1000}{Click:176,72}{Wait:1000}{Click:176,72}{Wait:1000}{Click:160,104}", "101001"},
        {"{Click:300,56}{Wait:1000}{Click:72,104}", "100010"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(spec_dialog, c.keys, {}, listing_dir());
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[1], c.states) << c.keys;
    }
}

TEST(GuiDialog, ControlsAfterALabelOfIdentifierZeroStillAnswer) {
    // The label first, with identifier 0; Bold on row 2, Red (checked) and Green on rows 3
    // and 4 from column 3; OK on rows 6-8. Printed: the states of Bold, Red, Green and OK.
    std::string const program = mouse_on +
                                "    DIM $a0, {: #5}\n"
                                "    LET \"ltext,2,0,20,1,0,Options:\", $a0(#0)\n"
                                "    LET \"check,2,1,12,1,30,Bold\", $a0(#1)\n"
                                "    LET \"radio,2,2,12,1,20,Red,1\", $a0(#2)\n"
                                "    LET \"radio,2,3,12,1,21,Green\", $a0(#3)\n"
                                "    LET \"OK,2,5,8,3,1,OK\", $a0(#4)\n"
                                "    DIALOG $a0(#0), #5, #0, #0, #40, #10, \"\"\n"
                                "    PRINTSEMI DIALOG$(#30)\n"
                                "    PRINTSEMI DIALOG$(#20)\n"
                                "    PRINTSEMI DIALOG$(#21)\n"
                                "    PRINT DIALOG$(#1)\n"
                                "    END\n";
    struct Case {
        char const* keys;
        char const* states;
    };
    // The label is no stop for Tab: the focus starts on Bold, and three Tabs pass Red and Green to
    // reach OK. In the second case the first space checks Bold and the second picks Green, which
    // clears Red. The clicks do the same at column 4 on rows 4, 2 and 7.
    Case const cases[] = {
        {"{Tab}{Tab}{Tab}{Enter}", "0101"},
        {" {Tab}{Tab} {Tab}{Enter}", "1011"},
        {"{Click:32,32}{Wait:1000}{Click:32,16}{Wait:1000}{Click:32,56}", "1011"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_gui(program, c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.keys << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.states) << c.keys;
    }
}

TEST(GuiDialog, ListScrollsWithKeysAndArrowCells) {
    std::string dir = make_temp_dir();
    // Nine matching files against three visible lines, so the list has to scroll.
    for (int i = 0; i < 9; ++i) touch(dir + "/F" + std::to_string(i) + ".TXT");
    std::string const program = mouse_on +
                                "    DIM $a0, {: #3}\n"
                                "    LET \"filelist,2,1,12,5,40,*.TXT\", $a0(#0)\n"
                                "    LET \"filenameR,20,1,16,3,41,\", $a0(#1)\n"
                                "    DIALOG $a0(#0), #2, #0, #0, #40, #8, \"\"\n"
                                "    END\n";
    // The list shows 3 lines from row 3 (0-based) at column 4; its arrows at column 14.
    ConsoleRun keys = run_gui(program, "{Tab}{Down}{Down}{Down}{Down}{Enter}", {}, dir);
    // Enter in the list does not close this dialog, and it has no button, so the run ends with 130
    // once the input is used up.
    EXPECT_EQ(keys.result.exit_code, 130);
    // The first Down selects F0 and the fourth F3. That is one entry more than the three lines
    // hold, so the list has scrolled by one and starts at F1.
    EXPECT_EQ(keys.rows[3].rfind("│  │F1.TXT    │", 0), 0u) << keys.rows[3];
    EXPECT_EQ(keys.rows[5].rfind("│  │F3.TXT    │", 0), 0u) << keys.rows[5];
    EXPECT_EQ(attr_at(keys, 6, 5), 0x71) << "the selected entry in the inverse colours";
    EXPECT_EQ(attr_at(keys, 5, 5), 0x17);
    // The search starts at byte 20 to get past the list: the box characters take three bytes each
    // in UTF-8, so the list's right border ends at byte 20.
    EXPECT_NE(keys.rows[3].find("F3.TXT", 20), std::string::npos) << "Enter copies it into the name field";
    // The up arrow at the top does nothing at the top; the down arrow scrolls one line a click.
    ConsoleRun clicks = run_gui(program, "{Click:112,16}{Wait:1000}{Click:112,48}{Wait:1000}{Click:112,48}", {}, dir);
    // Column 14 is pixel 112; the up arrow is on row 2 (pixel 16) and the down arrow on row 6
    // (pixel 48). Two clicks that count move the top line from F0 to F2. The waits keep them from
    // making a double click.
    EXPECT_EQ(clicks.result.exit_code, 130);
    EXPECT_EQ(clicks.rows[3].rfind("│  │F2.TXT    │", 0), 0u) << clicks.rows[3];
    EXPECT_EQ(clicks.rows[5].rfind("│  │F4.TXT    │", 0), 0u) << clicks.rows[5];
}

// Builds a program around one built-in file dialog, 45 to open or 46 to save. The results land on
// fixed rows: the file on row 0, the directory on row 1, and 102 and 103 together on row 2,
// because PRINTSEMI keeps the line open. The initial name goes into the listing as it is, so it
// must not contain a quote.
std::string file_form(int opcode, std::string const& initial = "") {
    return mouse_on + "    DIALOG" + std::to_string(opcode) + " \"Text files\\x00*.TXT\", \"" + initial +
           "\", \"\", \"Open\"\n"
           "    PRINT DIALOG$(#100)\n"
           "    PRINT DIALOG$(#101)\n"
           "    PRINTSEMI DIALOG$(#102)\n"
           "    PRINT DIALOG$(#103)\n"
           "    PRINT CURDIR$()\n"
           "    END\n";
}

ConsoleRun run_file_form(std::string const& program, std::string const& keys) {
    std::string dir = file_dir();
    return run_gui(program, keys, {"--drive", "C=" + dir}, dir);
}

TEST(GuiFileDialog, OpenFormShowsTheListsOfTheMappedDrive) {
    ConsoleRun run = run_file_form(file_form(45), "");
    EXPECT_EQ(run.result.exit_code, 130);
    EXPECT_EQ(run.rows[2], " │                                                  │");
    // The click tests below rely on this layout: 48,72 is column 6, row 9, the first file entry,
    // and 192,112 is column 24, row 14, the SUB entry.
    EXPECT_EQ(run.rows[9], " │  │README.TXT   │                 └──────────┘    │");
    EXPECT_EQ(run.rows[12], " │  │             │   │C:              │  │C:    │  │");
    EXPECT_EQ(run.rows[13], " │  │             │   │ OTHER          │  │      │  │");
    EXPECT_EQ(run.rows[14], " │  │             │   │ SUB            │  │      │  │");
}

TEST(GuiFileDialog, OpenFormNavigatesAndPicks) {
    struct Case {
        char const* name;
        char const* keys;
        char const* file;
        char const* dir;
        char const* status;  // 102 then 103
    };
    // Five Dels clear a five-character pattern, *.TXT or *.BIN, before a name is typed. The
    // directory result depends on the way taken: entering SUB through the list or by a pattern
    // gives C:\SUB, a typed path gives SUB as written, and a bare name gives an empty string.
    Case const cases[] = {
        {"keys into SUB", "{Tab}{Tab}{Tab}{Tab}{Down}{Down}{Down}{Enter}{Tab}{Tab}{Del}{Del}{Del}{Del}{Del}NOTES.TXT{Enter}",
         "NOTES.TXT", "C:\\SUB", "10"},
        {"clicks into SUB", "{Click:192,112}{Wait:1000}{DoubleClick:48,72}", "NOTES.TXT", "C:\\SUB", "10"},
        {"typed path", "SUB\\NOTES.TXT{Enter}", "NOTES.TXT", "SUB", "10"},
        {"a pattern, then a name", "SUB\\*.BIN{Enter}{Del}{Del}{Del}{Del}{Del}DATA.BIN{Enter}", "DATA.BIN", "C:\\SUB",
         "10"},
        {"README at once", "README.TXT{Enter}", "README.TXT", "", "10"},
        {"cancelled", "{Click:296,56}", "", "", "01"},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_file_form(file_form(45), c.keys);
        ASSERT_EQ(run.result.exit_code, 0) << c.name << run.result.stderr_text;
        EXPECT_EQ(run.rows[0], c.file) << c.name;
        EXPECT_EQ(run.rows[1], c.dir) << c.name;
        EXPECT_EQ(run.rows[2], c.status) << c.name;
    }
}

TEST(GuiFileDialog, DoubleClickWithinTenTicksActsAsOk) {
    ConsoleRun twice = run_file_form(file_form(45), "{DoubleClick:48,72}");
    ASSERT_EQ(twice.result.exit_code, 0) << twice.result.stderr_text;
    EXPECT_EQ(twice.rows[0], "README.TXT");
    EXPECT_EQ(twice.rows[2], "10");
    // At about 55 ms a tick, 700 ms is more than 12 ticks and so past the limit of ten.
    ConsoleRun apart = run_file_form(file_form(45), "{Click:48,72}{Wait:700}{Click:48,72}");
    EXPECT_EQ(apart.result.exit_code, 130) << "two clicks 700 ms apart only select";
    EXPECT_NE(apart.rows[5].find("README.TXT"), std::string::npos) << "the click copied the name";
}

// Compare the save form below, which accepts a name that does not exist yet.
TEST(GuiFileDialog, OpenFormKeepsAMissingNameOpen) {
    ConsoleRun run = run_file_form(file_form(45), "NOPE.TXT{Enter}");
    EXPECT_EQ(run.result.exit_code, 130) << "a file that is not there keeps the dialog open";
    EXPECT_EQ(run.rows[9], " │  │             │                 └──────────┘    │") << "nothing matches the name";
}

TEST(GuiFileDialog, SaveFormChecksOnlyTheDirectory) {
    ConsoleRun fresh = run_file_form(file_form(46, "NEW.TXT"), "{Enter}");
    ASSERT_EQ(fresh.result.exit_code, 0) << fresh.result.stderr_text;
    EXPECT_EQ(fresh.rows[0], "NEW.TXT");
    EXPECT_EQ(fresh.rows[2], "10");
    // The open form splits a typed path and returns the bare name; this form returns the whole
    // text as the file and still reports the directory on its own.
    ConsoleRun in_sub = run_file_form(file_form(46), "SUB\\NEW.TXT{Enter}");
    ASSERT_EQ(in_sub.result.exit_code, 0) << in_sub.result.stderr_text;
    EXPECT_EQ(in_sub.rows[0], "SUB\\NEW.TXT") << "the name field keeps the text as typed";
    EXPECT_EQ(in_sub.rows[1], "SUB");
    // A refused name leaves the dialog waiting for input that never comes, which shows as 130.
    ConsoleRun empty_dir = run_file_form(file_form(46), "OTHER\\NEW.TXT{Enter}");
    EXPECT_EQ(empty_dir.result.exit_code, 130) << "a directory holding nothing is refused";
}

}  // namespace
