// The GUI demo among the examples, driven headless by keys and clicks.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/gui_support.h"

namespace {

// The directory holds NOTES.TXT for the file dialog to list and is mapped as C:, so the result
// does not depend on the machine's own files. The stream is a temporary, closed at the end of its
// statement, before the demo starts.
ConsoleRun run_demo(std::string const& keys) {
    std::string dir = make_temp_dir();
    std::ofstream(dir + "/NOTES.TXT") << "x";
    RunOptions o;
    o.workdir = dir;
    o.extra_args = {"--headless", "--keys", keys, "--screen-dump", dir + "/.screen", "--time-limit", "2",
                    "--drive", "C=" + dir};
    ConsoleRun run;
    run.result = run_dkqrun({KQ_BINARY_DIR "/examples/GUIDEMO.EXE"}, o);
    run.rows = split_rows(slurp_file(dir + "/.screen"));
    return run;
}

TEST(GuiDemo, ButtonsMenuAndDialogs) {
    struct Case {
        char const* keys;
        char const* row9;
    };
    // Clicks are in pixels, 8 to a cell, counted from 0: 40,40 is column 5, row 5.
    Case const cases[] = {
        {"{Click:40,40}", "  Hello from a button!"},
        {"{F10}{Right}{Enter}", "  A compiled BASIC program with buttons, menus and dialogs."},
        {"{Click:136,40}{Wait:1000}Ann{Tab}{Tab} {Tab} {Tab}{Enter}", "  Name: Ann  red: 0  bold: 1"},
        {"O{Tab}{Down}{Enter}{Tab}{Enter}", "  You chose NOTES.TXT"},
        {"{Click:8,0}{Wait:1000}{Click:8,8}{Tab}{Tab}{Tab}{Enter}", "  Nothing chosen."},
    };
    for (auto const& c : cases) {
        ConsoleRun run = run_demo(c.keys);
        // The demo polls INKEY$ until the time limit ends it.
        EXPECT_EQ(run.result.exit_code, 124) << c.keys;
        // A short dump stops the test here, because the row indexes below would run past its end.
        ASSERT_EQ(run.rows.size(), 25u) << c.keys;
        EXPECT_EQ(run.rows[0], "File Help");
        EXPECT_EQ(run.rows[9], c.row9) << c.keys;
    }
    // This menu entry ends the program itself, hence 0 and not 124.
    ConsoleRun quit = run_demo("{F10}{Down}{Down}{Enter}");
    EXPECT_EQ(quit.result.exit_code, 0) << quit.result.stderr_text;
}

}  // namespace
