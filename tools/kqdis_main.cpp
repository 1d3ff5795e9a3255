// kqdis PROGRAM: prints a program file as a kqasm listing.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lib/kqasm.h"

#ifndef KQ_VERSION
#define KQ_VERSION "0"
#endif

namespace {

constexpr char const* usage =
    "Usage: kqdis PROGRAM [-o LISTING]\n"
    "Prints a program file as a kqasm listing: the header, the constant and literal\n"
    "tables, and the code, one statement per line with its code offset in a comment.\n"
    "kqasm assembles the listing back into the same bytes.\n"
    "\n"
    "  -o, --output LISTING  write the listing to a file instead of standard output\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n";

int fail(std::string const& message) {
    std::cerr << "kqdis: " << message << "\n";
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
            std::cout << "kqdis " KQ_VERSION "\n";
            return 0;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) return fail("option " + arg + " needs a file name");
            output = argv[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            output = arg.substr(9);
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            output = arg.substr(2);
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option " + arg + " (try --help)");
        } else if (input.empty()) {
            input = arg;
        } else {
            return fail("only one program file can be shown at a time");
        }
    }
    if (input.empty()) {
        std::cerr << usage;
        return 1;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot open " + input);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string listing = kqasm::disassemble(bytes);
    if (output.empty()) {
        std::cout << listing;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << listing;
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
