#pragma once
// Helpers of the GUI end-to-end tests: run a listing headless with scripted keys and mouse,
// and build the listing lines the tests share.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/console_support.h"

inline ConsoleRun run_gui(std::string const& listing, std::string const& keys,
                          std::vector<std::string> extra = {}, std::string workdir = "") {
    RunOptions o;
    o.workdir = workdir.empty() ? make_temp_dir() : workdir;
    o.keys = keys;
    o.extra_args = {"--attr-dump", o.workdir + "/.attr", "--time-limit", "10"};
    o.extra_args.insert(o.extra_args.end(), extra.begin(), extra.end());
    ConsoleRun run;
    run.result = run_dkqrun_listing(listing, o);
    run.rows = split_rows(run.result.screen);
    run.attrs = split_rows(slurp_file(o.workdir + "/.attr"));
    return run;
}

// CBUTTON text, key, type, x, y, width, height, text colour, face colour.
inline std::string cbutton(std::string const& text, int key, int type, int x, int y, int w, int h, int fore = 7,
                           int back = 0) {
    auto n = [](int v) { return "#" + std::to_string(v); };
    return "    BUTTONDEF \"" + text + "\", " + n(key) + ", #0, " + n(type) + ", #0, " + n(x) + ", " + n(y) + ", " +
           n(w) + ", " + n(h) + ", " + n(fore) + ", " + n(back) + "\n";
}

// Waits for a key with INKEY$ (string variable 1), then prints its length and codes.
inline std::string const wait_and_print_key = "wait_key:\n"
                                              "    LET {: INKEY$()}, $1\n"
                                              "    IF {(> f 0 LEN($1) #0) : t%0}, wait_key\n"
                                              "    PRINTSEMI LEN($1)\n"
                                              "    PRINTSEMI ASC(LEFT$($1, #1))\n"
                                              "    PRINT ASC(RIGHT$($1, #1))\n";

// Reads INKEY$ once (no waiting) and prints its length.
inline std::string const inkey_once = "    LET {: INKEY$()}, $1\n"
                                      "    PRINT LEN($1)\n";

inline std::string const mouse_on = "    LET {: MOUSEON()}, !9\n";

// After the tests' dialog: the edit field on the first row, then the marks of Red, Green,
// Blue and Bold, the OK and Cancel states and an identifier no control has.
inline std::string const dialog_results = "    PRINT DIALOG$(#10)\n"
                                          "    PRINTSEMI DIALOG$(#20)\n"
                                          "    PRINTSEMI DIALOG$(#21)\n"
                                          "    PRINTSEMI DIALOG$(#23)\n"
                                          "    PRINTSEMI DIALOG$(#30)\n"
                                          "    PRINTSEMI DIALOG$(#1)\n"
                                          "    PRINTSEMI DIALOG$(#2)\n"
                                          "    PRINT DIALOG$(#99)\n"
                                          "    END\n";

// File: New (N), a separator, Grey (G, greyed), Quit (Q), Help (F1). Edit: Copy (C), Paste (P).
inline std::string const two_menus = "    MAINMENU \"&File\", \"&Edit\", \"\", \"\", \"\", \"\", #32001, #32001, #32001, #32001, \"\"\n"
                                      "    SUBMENU #1, \"&New\", #78\n"
                                      "    SUBMENU #1, \"\", #0\n"
                                      "    SUBMENU #1, \"Grey\", #71\n"
                                      "    SUBMENU #1, \"Quit\", #81\n"
                                      "    SUBMENU #1, \"Help\", #1059\n"
                                      "    SUBMENU #2, \"Copy\", #67\n"
                                      "    SUBMENU #2, \"Paste\", #80\n"
                                      "    MENUITEM18 #71\n";

// The dialog tests' directories: ONE.TXT, TWO.TXT, THREE.TXT and SKIP.BIN; for the file
// dialogs README.TXT and the subdirectories OTHER (empty) and SUB (NOTES.TXT, DATA.BIN).
inline void touch(std::string const& path) { std::ofstream(path) << "x"; }

inline std::string listing_dir() {
    std::string dir = make_temp_dir();
    for (char const* f : {"ONE.TXT", "TWO.TXT", "THREE.TXT", "SKIP.BIN"}) touch(dir + "/" + f);
    return dir;
}

inline std::string file_dir() {
    std::string dir = make_temp_dir();
    std::filesystem::create_directories(dir + "/SUB");
    std::filesystem::create_directories(dir + "/OTHER");
    touch(dir + "/README.TXT");
    touch(dir + "/SUB/NOTES.TXT");
    touch(dir + "/SUB/DATA.BIN");
    return dir;
}

// Keys for the dialog of an edit field (10, "hello"), the option buttons Red (20, checked),
// Green (21), Blue (23), the check box Bold (30), a file list, OK (1) and Cancel (2), in
// that order; the edit text and the states DIALOG$ then gives for 20 21 23 30 1 2 and 99.
struct DialogKeyCase {
    char const* keys;
    char const* edit;
    char const* states;
};
inline DialogKeyCase const dialog_key_cases[] = {
    {"{Enter}", "hello", "100010"},
    {"XY{Right}{Right}{Del}{Backspace}{Enter}", "XYhlo", "100010"},
    {"{Tab}{Tab} {Tab}{Tab} {Tab}{Tab}{Enter}", "hello", "010110"},
    // Blue (23) is a group of its own; Bold toggled twice; then Cancel.
    {"{Tab}{Tab}{Tab} {Tab}  {Tab}{Tab}{Tab}{Enter}", "hello", "101001"},
    {"{Tab}{Esc}", "hello", "100000"},
};
