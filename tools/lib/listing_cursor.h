#pragma once
// A cursor over one line of a listing. Every failure throws AsmError with the line and the
// 1-based column of the text that is wrong.
#include <cstddef>
#include <string>
#include <string_view>

#include "tools/lib/kqasm.h"

namespace kqasm {

class Cursor {
  public:
    Cursor(std::string_view text, int line) : m_text(text), m_line(line) {}

    void skip_space();
    // True at the end of the line or at a comment (after skipping blanks).
    [[nodiscard]] bool at_end();
    [[nodiscard]] char peek(std::size_t ahead = 0) const;
    [[nodiscard]] std::size_t pos() const { return m_pos; }
    void set_pos(std::size_t p) { m_pos = p; }
    void advance(std::size_t n = 1) { m_pos += n; }

    // Skips blanks; consumes c and returns true when it comes next.
    bool accept(char c);
    void expect(char c, std::string_view what);
    // Skips blanks; consumes word (case-insensitive, not followed by a name character).
    bool accept_word(std::string_view word);
    // Skips blanks; consumes "key=" when it comes next (case-insensitive key).
    bool accept_key(std::string_view key);

    // A name: a letter or '_', then letters, digits, '_' and '$'. Empty when none is here.
    [[nodiscard]] std::string name();
    // An integer: optional sign, then decimal digits or 0x and hex digits; range-checked.
    [[nodiscard]] long long number(long long lo, long long hi, std::string_view what);
    [[nodiscard]] bool number_follows();
    // A quoted text with its escapes resolved.
    [[nodiscard]] std::string quoted();
    // The characters up to the next blank or one of , ) } : ; (a constant's text).
    [[nodiscard]] std::string_view token();

    [[noreturn]] void fail(std::string message) const { fail_at(m_pos, std::move(message)); }
    [[noreturn]] void fail_at(std::size_t pos, std::string message) const {
        throw AsmError{m_line, static_cast<int>(pos) + 1, std::move(message)};
    }
    [[nodiscard]] int line() const { return m_line; }

  private:
    std::string_view m_text;
    int m_line;
    std::size_t m_pos = 0;
};

[[nodiscard]] bool is_name_start(char c);
[[nodiscard]] bool is_name_char(char c);

} // namespace kqasm
