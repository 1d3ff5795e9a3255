#pragma once
// Running file programs in-process with drive C: on the test's own temporary directory.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/files.h"
#include "tests/support/in_process.h"

struct FileRun {
    InProcess p;
    FileRun() { configure_drives(p.rt, {{'C', p.dir}}); }
    ~FileRun() { rtclose_all(p.rt); }

    // Runs the statements (one per line) with trapping off unless the body switches it on.
    RunEnd run(std::string const& body) {
        return p.run_listing(".vars int=9 long=9 single=9 string=9\n" + body + "\n  END\n");
    }

    [[nodiscard]] std::string path(std::string const& name) const { return p.dir + "/" + name; }

    [[nodiscard]] std::string read(std::string const& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void write(std::string const& name, std::string const& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }

    [[nodiscard]] bool exists(std::string const& name) const { return std::filesystem::exists(path(name)); }

    // The trapped error number (single variable 0).
    [[nodiscard]] int error() const { return static_cast<int>(p.singlevar(0)); }
};

// A text as a listing literal: backslashes and quotes escaped.
inline std::string lit(std::string const& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// OPEN statements of the listing syntax: name, number, record length, mode, access, skipped.
inline std::string open_stmt(std::string const& name, int number, int mode, int length = 0, int access = 0) {
    return "  OPEN " + lit(name) + ", #" + std::to_string(number) + ", #" + std::to_string(length) + ", " +
           std::to_string(mode) + ", " + std::to_string(access) + ", 0\n";
}
