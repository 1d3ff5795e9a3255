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
    void add(KeyEvent key) { m_events.push_back(InputEvent::of(key)); }
    void add(MouseEvent mouse) { m_events.push_back(InputEvent::of(mouse)); }
    void add(std::vector<KeyEvent> const& keys) {
        for (KeyEvent const& k : keys) add(k);
    }
    [[nodiscard]] bool empty() const { return m_events.empty(); }
    // The keys held (mouse events are left out), and the queue emptied.
    [[nodiscard]] std::vector<KeyEvent> take_all() {
        std::vector<KeyEvent> all;
        for (InputEvent const& e : m_events)
            if (e.kind == InputEvent::Kind::key) all.push_back(e.key);
        m_events.clear();
        return all;
    }
    // Reports every event into the input queue, in order.
    void feed(InputQueue& events) {
        for (InputEvent const& e : m_events) events.push(e);
        m_events.clear();
    }

private:
    std::deque<InputEvent> m_events;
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
