/*
 * Translates between operator codes and their spellings by scanning operator_names, one way from a
 * code and the other way from the text at a cursor.
 */
#include "tools/lib/operators.h"

#include <cctype>

#include "tools/lib/listing_cursor.h"

namespace kqasm {

std::string_view operator_name(uint8_t code) {
    for (auto const& op : operator_names)
        if (op.code == code) return op.name;
    return {};
}

std::optional<uint8_t> operator_code_at(Cursor& c) {
    c.skip_space();
    for (auto const& op : operator_names) {
        if (std::isalpha(static_cast<unsigned char>(op.name[0]))) {
            if (c.accept_word(op.name)) return op.code;
            continue;
        }
        bool match = true;
        for (std::size_t i = 0; i < op.name.size() && match; ++i)
            match = c.peek(i) == op.name[i];
        // The first match wins, so a symbol that begins a longer one must come after it in the
        // table.
        if (match) {
            c.advance(op.name.size());
            return op.code;
        }
    }
    return std::nullopt;
}

} // namespace kqasm
