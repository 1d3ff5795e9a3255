// kqdis PROGRAM: prints a program file as a kqasm listing.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lib/kqasm.h"
#include "tools/lib/tool_command_line.h"

#ifndef KQ_VERSION
// A fallback for builds that do not define it; it must be a string literal to be joined with the
// text around it.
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

// The message goes to standard error, so it never mixes with a listing on standard output.
int fail(std::string const& message) {
    std::cerr << "kqdis: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    ToolCommandLine args = parse_tool_command_line(argc, argv, "program file");
    if (args.help) {
        std::cout << usage;
        return 0;
    }
    if (args.version) {
        std::cout << "kqdis " KQ_VERSION "\n";
        return 0;
    }
    if (!args.error.empty()) return fail(args.error);
    std::string const& input = args.input;
    std::string const& output = args.output;
    // Only the input is required; without an output name the listing goes to standard output.
    if (input.empty()) {
        std::cerr << usage;
        return 1;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot open " + input);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string listing = kqasm::disassemble(bytes);
    if (output.empty()) {
        std::cout << listing;
        // Turns a failed write to standard output into exit status 1.
        return std::cout ? 0 : 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << listing;
    // Closed before the check, because buffered text may fail to be written only now.
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
