#pragma once
// Helpers of the console end-to-end tests: run a listing headless and look at the screen
// dump, the attribute dump and the printer file.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

struct ConsoleRun {
    RunResult result;
    std::vector<std::string> rows;   // 25 rows, trailing blanks removed
    std::vector<std::string> attrs;  // 25 rows of 160 hex digits
    std::string printer;             // what the printer received
};

inline std::string slurp_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> split_rows(std::string const& text) {
    std::vector<std::string> rows;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t lf = text.find('\n', from);
        if (lf == std::string::npos) {
            rows.push_back(text.substr(from));
            break;
        }
        rows.push_back(text.substr(from, lf - from));
        from = lf + 1;
    }
    return rows;
}

inline ConsoleRun run_console(std::string const& listing, std::string const& keys = "") {
    RunOptions o;
    o.workdir = make_temp_dir();
    o.keys = keys;
    o.extra_args = {"--attr-dump", o.workdir + "/.attr", "--printer", o.workdir + "/printer.out"};
    ConsoleRun run;
    run.result = run_dkqrun_listing(listing, o);
    run.rows = split_rows(run.result.screen);
    run.attrs = split_rows(slurp_file(o.workdir + "/.attr"));
    run.printer = slurp_file(o.workdir + "/printer.out");
    return run;
}

// A screen row built from pieces placed at 1-based columns, trailing blanks removed.
inline std::string row_with(std::vector<std::pair<int, std::string>> const& pieces) {
    std::string row(80, ' ');
    for (auto const& [col, text] : pieces) row.replace(static_cast<std::size_t>(col - 1), text.size(), text);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

// The attribute byte of a cell (1-based row and column) from the attribute dump.
inline int attr_at(ConsoleRun const& run, int row, int col) {
    return std::stoi(run.attrs.at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>(col - 1) * 2, 2),
                     nullptr, 16);
}
