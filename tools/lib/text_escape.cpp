/*
 * Turns bytes into a quoted text of printable ASCII, one byte at a time.
 */
#include "tools/lib/text_escape.h"

namespace kqasm {

std::string quote(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 32 && c < 127) {
            out += ch;
        } else {
            // Two digits even for small values: byte 10 becomes \x0A, from hex[0] and hex[10].
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += '"';
    return out;
}

} // namespace kqasm
