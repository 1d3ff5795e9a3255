// kqasm LISTING -o PROGRAM: assembles a listing into a program file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/lib/kqasm.h"
#include "tools/lib/tool_command_line.h"

#ifndef KQ_VERSION
// Has to be a string literal, because the version output joins it to its neighbours at compile
// time.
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

// Returns the exit status, so that main() can report and leave in one statement.
int fail(std::string const& message) {
    std::cerr << "kqasm: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    ToolCommandLine args = parse_tool_command_line(argc, argv, "listing");
    // Help and version come before the error check, so they are answered even if the rest of the
    // command line is wrong.
    if (args.help) {
        std::cout << usage;
        return 0;
    }
    if (args.version) {
        std::cout << "kqasm " KQ_VERSION "\n";
        return 0;
    }
    if (!args.error.empty()) return fail(args.error);
    std::string const& input = args.input;
    std::string const& output = args.output;
    if (input.empty() || output.empty()) {
        std::cerr << usage;
        return 1;
    }
    // Binary mode keeps the line ends as they are in the file; assemble() drops a carriage return
    // itself.
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail("cannot open " + input);
    std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    try {
        // Runs before the output file is opened, so a listing with an error leaves an existing
        // program file untouched.
        bytes = kqasm::assemble(listing);
    } catch (kqasm::AsmError const& e) {
        std::cerr << kqasm::format_error(e, input) << "\n";
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at this point still shows in the
    // check below.
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
