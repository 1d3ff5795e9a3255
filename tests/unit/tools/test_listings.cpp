/*
 * Gathers listings from two sources: .kqa files, read whole, and string literals cut out of the
 * .cpp files under tests. For the second source, string_literals() scans the text once, joining
 * neighbouring literals and resolving their escapes. What it finds counts as a listing only if it
 * has a line break and kqasm::assemble() accepts it. Files are visited in sorted order, so the
 * result keeps the same order from run to run.
 */
#include "tests/unit/tools/test_listings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/lib/kqasm.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> files_under(fs::path const& dir, std::string const& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing directory counts as one without files; the error_code overloads keep these lookups
    // from throwing.
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == extension) out.push_back(it->path());
    }
    // Directory iteration has no specified order.
    std::sort(out.begin(), out.end());
    return out;
}

// Gives -1 for a character that is not a hex digit, which the callers use to find the end of an
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One escape sequence of an ordinary literal, starting after the backslash.
std::size_t escape(std::string const& s, std::size_t i, std::string& out) {
    char e = i < s.size() ? s[i] : '\0';
    switch (e) {
    case 'n': out += '\n'; return i + 1;
    case 't': out += '\t'; return i + 1;
    case 'r': out += '\r'; return i + 1;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
        int v = 0, n = 0;
        // An octal escape ends after three digits at the latest: \101 gives 1 * 64 + 0 * 8 + 1 =
        // 65, the letter A.
        while (n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7')
            v = v * 8 + (s[i++] - '0'), ++n;
        out += static_cast<char>(v);
        return i;
    }
    case 'u':
    case 'U': { // a universal character name, as UTF-8
        int digits = e == 'u' ? 4 : 8;
        unsigned v = 0;
        ++i;
        for (int k = 0; k < digits && i < s.size() && hex_value(s[i]) >= 0; ++k)
            v = v * 16 + static_cast<unsigned>(hex_value(s[i++]));
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | v >> 6);
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | v >> 12);
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | v >> 18);
            out += static_cast<char>(0x80 | (v >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (v >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
        return i;
    }
    case 'x': {
        int v = 0;
        ++i;
        // Unlike the octal form, a hex escape runs on for as long as hex digits follow.
        while (i < s.size() && hex_value(s[i]) >= 0)
            v = v * 16 + hex_value(s[i++]);
        out += static_cast<char>(v);
        return i;
    }
    // Covers the quote and the backslash, which stand for themselves.
    default: out += e; return i + 1;
    }
}

} // namespace

std::vector<NamedListing> string_literals(std::string const& src, std::string const& name) {
    std::vector<NamedListing> out;
    std::string current;
    int current_line = 0;
    bool open = false; // a literal is being joined with the ones that follow it
    int line = 1;
    // Ends the group of joined literals and stores it under the line where its first literal
    // began. Without an open group it stores nothing, so it can be called after any token.
    auto close = [&] {
        if (open) out.push_back({name + ":" + std::to_string(current_line), current});
        open = false;
        current.clear();
    };
    std::size_t i = 0;
    while (i < src.size()) {
        char c = src[i];
        if (c == '\n') ++line;
        // Comments do not call close(), so literals with a comment between them are still joined.
        // The line break itself is left for the next round, which counts it.
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            std::size_t end = src.find("*/", i + 2);
            end = end == std::string::npos ? src.size() : end + 2;
            // The jump to the end of the comment passes over its line breaks, so they are counted
            // here.
            line += static_cast<int>(std::count(src.begin() + static_cast<std::ptrdiff_t>(i),
                                                src.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            i = end;
            continue;
        }
        // Skipped as a unit, since a quote character inside it would otherwise start a string.
        if (c == '\'') { // character literal (digit separators are not used in this tree)
            ++i;
            while (i < src.size() && src[i] != '\'')
                i += src[i] == '\\' ? 2 : 1;
            ++i;
            close();
            continue;
        }
        // The check of the character before R keeps a name that merely ends in R from starting a
        // raw string.
        if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
            (i == 0 || !std::isalnum(static_cast<unsigned char>(src[i - 1])))) {
            std::size_t paren = src.find('(', i + 2);
            if (paren == std::string::npos) break;
            // For R"x( the closing text is )x", so a plain )" inside the literal does not end it.
            std::string delim = ")" + src.substr(i + 2, paren - i - 2) + "\"";
            std::size_t end = src.find(delim, paren + 1);
            if (end == std::string::npos) break;
            if (!open) current_line = line;
            open = true;
            current += src.substr(paren + 1, end - paren - 1);
            line += static_cast<int>(std::count(src.begin() + static_cast<std::ptrdiff_t>(paren),
                                                src.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            i = end + delim.size();
            continue;
        }
        if (c == '"') {
            if (!open) current_line = line;
            open = true;
            ++i;
            while (i < src.size() && src[i] != '"' && src[i] != '\n') {
                if (src[i] == '\\') {
                    i = escape(src, i + 1, current);
                } else {
                    current += src[i++];
                }
            }
            ++i;
            continue;
        }
        // White space leaves the group open; other characters, such as a comma or a parenthesis,
        // end it.
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) close();
        ++i;
    }
    // Stores a group that is still open when the text ends or the scan stops early.
    close();
    return out;
}

std::vector<NamedListing> listing_files() {
    std::vector<NamedListing> out;
    fs::path root = KQ_SOURCE_DIR;
    for (char const* dir : {"examples", "tests", "bench"})
        for (auto const& p : files_under(root / dir, ".kqa"))
            out.push_back({p.string(), read_file(p)});
    return out;
}

std::vector<NamedListing> listings_in_test_sources() {
    std::vector<NamedListing> out;
    fs::path root = KQ_SOURCE_DIR;
    for (auto const& p : files_under(root / "tests", ".cpp")) {
        for (auto& lit : string_literals(read_file(p), p.string())) {
            if (lit.text.find('\n') == std::string::npos) continue; // listings have lines
            // Assembling serves only as a test here; the bytes are dropped.
            try {
                (void)kqasm::assemble(lit.text);
            } catch (kqasm::AsmError const&) {
                continue; // a fragment, or a listing that is wrong on purpose
            }
            out.push_back(std::move(lit));
        }
    }
    return out;
}

std::vector<NamedListing> all_test_listings() {
    auto out = listing_files();
    auto more = listings_in_test_sources();
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return out;
}
