/*
 * Expands the run-time's statement and function lists into two constant arrays and searches them
 * front to back, by name or by code. If two entries shared a key, the earlier one would be found.
 * The spans and pointers handed out refer to these static arrays, so they stay valid for the whole
 * run and callers must not free them.
 */
#include "tools/lib/tables.h"

#include <array>
#include <cctype>

#include "core/interp/functions.h"
#include "core/interp/opcodes.h"

namespace kqasm {

namespace {

// The handler argument is dropped during expansion, so the table holds no reference to run-time
// code.
#define KQ_TOOLS_STATEMENT(code, mnemonic, handler, layout) StatementInfo{code, #mnemonic, layout},
constexpr StatementInfo statement_table[] = {KQ_OPCODES(KQ_TOOLS_STATEMENT)};
#undef KQ_TOOLS_STATEMENT

#define KQ_TOOLS_FUNCTION(code, name, handler, args, decoded) FunctionInfo{code, #name, args},
constexpr FunctionInfo function_table[] = {KQ_FUNCTIONS(KQ_TOOLS_FUNCTION)};
#undef KQ_TOOLS_FUNCTION

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::toupper is undefined for negative values other than EOF, hence the casts to unsigned
    // char.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::span<StatementInfo const> statements() {
    return statement_table;
}
std::span<FunctionInfo const> functions() {
    return function_table;
}

StatementInfo const* statement_by_name(std::string_view name) {
    for (auto const& s : statement_table)
        if (same_name(s.mnemonic, name)) return &s;
    return nullptr;
}

StatementInfo const* statement_by_code(uint8_t code) {
    for (auto const& s : statement_table)
        if (s.code == code) return &s;
    return nullptr;
}

FunctionInfo const* function_by_name(std::string_view name) {
    for (auto const& f : function_table)
        if (same_name(f.name, name)) return &f;
    return nullptr;
}

FunctionInfo const* function_by_code(uint16_t code) {
    for (auto const& f : function_table)
        if (f.code == code) return &f;
    return nullptr;
}

} // namespace kqasm
