#pragma once
// kqasm turns a listing (one statement per line, see tools/README.md) into a program file;
// kqdis turns a program file back into a listing that kqasm assembles to the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kqasm {

// A listing that cannot be assembled: 1-based line and column of the offending text.
struct AsmError {
    int line;
    int column;
    std::string message;
};

// The whole program file (prefix, header, tables and code). Throws AsmError.
[[nodiscard]] std::vector<uint8_t> assemble(std::string const& listing);

// A listing of any byte sequence: header, constant and literal tables, then the code, one
// statement per line with its code offset in a comment. Parts that cannot be read as
// statements are shown as raw bytes. Never throws for bad input.
[[nodiscard]] std::string disassemble(std::vector<uint8_t> const& program_file_bytes);

// "name:line:col: message", the form both tools print.
[[nodiscard]] std::string format_error(AsmError const& e, std::string const& listing_name);

} // namespace kqasm
