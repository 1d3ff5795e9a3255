// kqasm LISTING -o PROGRAM: assembles a listing into a program file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/kqasm.h"

#ifndef KQ_VERSION
#define KQ_VERSION "0"
#endif

namespace {

constexpr char const* usage = "Usage: kqasm LISTING -o PROGRAM\n"
                              "Assembles a kqasm listing into a program file.\n"
                              "\n"
                              "  -o, --output PROGRAM  the program file to write\n"
                              "  -h, --help            show this help and exit\n"
                              "      --version         show the version and exit\n"
                              "\n"
                              "Errors are reported as LISTING:line:column: message, with exit status 1.\n";

int fail(std::string const& message) {
    std::cerr << "kqasm: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "kqasm " KQ_VERSION "\n";
            return 0;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) return fail("option " + arg + " needs a file name");
            output = argv[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            output = arg.substr(9);
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            output = arg.substr(2);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return fail("unknown option " + arg + " (try --help)");
        } else if (input.empty()) {
            input = arg;
        } else {
            return fail("only one listing can be assembled at a time");
        }
    }
    if (input.empty() || output.empty()) {
        std::cerr << usage;
        return 1;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot open " + input);
    std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    try {
        bytes = kqasm::assemble(listing);
    } catch (kqasm::AsmError const& e) {
        std::cerr << kqasm::format_error(e, input) << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
