/*
 * Scans one listing line from left to right with a single position, m_pos, that the methods share.
 * The accept methods are for trying alternatives: on a mismatch they return false, having moved
 * past blanks at most. expect, number and quoted throw instead when the text does not fit. Past
 * the end of the line peek gives a zero character, which ends the loops in name and token.
 */
#include "tools/lib/listing_cursor.h"

#include <cctype>

namespace kqasm {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_token_end(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == ',' || c == ')' || c == '}' || c == ':' || c == ';';
}

} // namespace

bool is_name_start(char c) {
    // The cast matters: isalpha is undefined for negative char values other than EOF, and bytes
    // above 0x7F can be negative.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

void Cursor::skip_space() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
        ++m_pos;
}

bool Cursor::at_end() {
    skip_space();
    return m_pos >= m_text.size() || m_text[m_pos] == ';';
}

char Cursor::peek(std::size_t ahead) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
}

bool Cursor::accept(char c) {
    skip_space();
    if (peek() != c) return false;
    ++m_pos;
    return true;
}

void Cursor::expect(char c, std::string_view what) {
    // accept has already skipped the blanks, so the column reported is that of the unexpected
    // character.
    if (!accept(c)) fail("expected " + std::string(what));
}

bool Cursor::accept_word(std::string_view word) {
    skip_space();
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(peek(i))) !=
            std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    // Refuses a word that is only the start of a longer name: looking for ON does not match ONE.
    if (is_name_char(peek(word.size()))) return false;
    m_pos += word.size();
    return true;
}

bool Cursor::accept_key(std::string_view key) {
    skip_space();
    std::size_t save = m_pos;
    if (!accept_word(key)) return false;
    // The equals sign must touch the key. Otherwise the position goes back to the start of the
    // key, so the caller can try another reading.
    if (peek() == '=') {
        ++m_pos;
        return true;
    }
    m_pos = save;
    return false;
}

std::string Cursor::name() {
    skip_space();
    std::size_t start = m_pos;
    if (!is_name_start(peek())) return {};
    while (is_name_char(peek()))
        ++m_pos;
    return std::string(m_text.substr(start, m_pos - start));
}

bool Cursor::number_follows() {
    skip_space();
    char c = peek();
    // Only looks ahead: a sign counts when a digit follows it directly, and neither is consumed.
    if (c == '-' || c == '+') c = peek(1);
    return c >= '0' && c <= '9';
}

long long Cursor::number(long long lo, long long hi, std::string_view what) {
    skip_space();
    std::size_t start = m_pos;
    bool negative = false;
    if (peek() == '-' || peek() == '+') {
        negative = peek() == '-';
        ++m_pos;
    }
    if (!(peek() >= '0' && peek() <= '9')) fail_at(start, "expected " + std::string(what) + " (a number)");
    int base = 10;
    // A 0x without a hex digit behind it stays decimal: the 0 is read as the number, and the x
    // left over then fails the name character check below.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X') && hex_digit(peek(2)) >= 0) {
        base = 16;
        m_pos += 2;
    }
    unsigned long long v = 0;
    bool too_big = false;
    for (int d; (d = hex_digit(peek())) >= 0 && d < base; ++m_pos) {
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (v > (1ull << 62)) too_big = true;
    }
    if (is_name_char(peek())) fail_at(start, "bad number for " + std::string(what));
    long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (too_big || value < lo || value > hi)
        fail_at(start,
                std::string(what) + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return value;
}

std::string Cursor::quoted() {
    skip_space();
    std::size_t start = m_pos;
    if (peek() != '"') fail("expected a quoted text");
    ++m_pos;
    std::string out;
    // at_end is not consulted in here, so a semicolon between the quotes is text and starts no
    // comment.
    for (;;) {
        if (m_pos >= m_text.size()) fail_at(start, "text has no closing quote");
        char c = m_text[m_pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = peek();
        ++m_pos;
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            int hi = hex_digit(peek()), lo = hex_digit(peek(1));
            // The position is still just behind the x, so two back is the backslash.
            if (hi < 0 || lo < 0) fail_at(m_pos - 2, "\\x needs two hex digits");
            out += static_cast<char>(hi * 16 + lo);
            m_pos += 2;
            break;
        }
        default: fail_at(m_pos - 2, "unknown escape in text (use \\\" \\\\ \\n \\r \\t or \\xNN)");
        }
    }
}

std::string_view Cursor::token() {
    skip_space();
    std::size_t start = m_pos;
    while (!is_token_end(peek()))
        ++m_pos;
    // A view into the line, not a copy; it is empty when a delimiter comes first.
    return m_text.substr(start, m_pos - start);
}

} // namespace kqasm
