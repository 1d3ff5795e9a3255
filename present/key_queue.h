#pragma once
// Keys a presenter has read (or a script holds) but not yet reported, and the decoding of
// typed text into key events.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/platform/input_queue.h"

// The keys of a --keys text: plain characters (UTF-8, shown in code page 437), {Enter} {Esc}
// {Tab} {Backspace} {Left} {Right} {Up} {Down} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
// {F1}..{F12}, {{ for a literal brace. Names are case-insensitive. Throws OptionsError for
// an unknown name or an unclosed brace.
[[nodiscard]] std::vector<KeyEvent> parse_keys(std::string const& text);

// The key event of a named key, or NamedKey::none for a name that is none (case-insensitive).
[[nodiscard]] NamedKey named_key(std::string name);

// Key events for characters: Enter, Tab, Esc and Backspace (8) are their named keys, other
// control characters (Ctrl and a letter) plain characters.
[[nodiscard]] KeyEvent key_of_char(uint8_t ch);

class KeyQueue {
public:
    void add(KeyEvent key) { m_keys.push_back(key); }
    void add(std::vector<KeyEvent> const& keys) { m_keys.insert(m_keys.end(), keys.begin(), keys.end()); }
    [[nodiscard]] bool empty() const { return m_keys.empty(); }
    [[nodiscard]] std::vector<KeyEvent> take_all() {
        std::vector<KeyEvent> all(m_keys.begin(), m_keys.end());
        m_keys.clear();
        return all;
    }
    // Reports every key into the input queue, in order.
    void feed(InputQueue& events) {
        for (KeyEvent const& k : m_keys) events.push(InputEvent::of(k));
        m_keys.clear();
    }

private:
    std::deque<KeyEvent> m_keys;
};

// Turns a byte stream of UTF-8 text into key events: a line end (LF, CR or CR LF) is Enter,
// Tab, Esc and Backspace (8 or 127) their keys, other characters through code page 437
// (characters it cannot show are dropped).
class Utf8KeyDecoder {
public:
    void put(char const* bytes, std::size_t n, KeyQueue& out);
    // End of input: an incomplete sequence left over is dropped.
    void finish() { m_pending.clear(); }

private:
    void key_for(char32_t u, KeyQueue& out);
    std::string m_pending;
    bool m_after_cr = false;
};
