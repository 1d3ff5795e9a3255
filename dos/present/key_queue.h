#pragma once
// Keys waiting outside the BIOS buffer: the --keys text and whatever a presenter has read but
// the 15 places of the BIOS buffer could not take yet. Nothing typed is lost to a full buffer.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dos/text/key_buffer.h"

// The keys of a --keys text as BIOS key words: plain characters (UTF-8, shown in code page
// 437), {Enter} {Esc} {Tab} {Backspace} {Left} {Right} {Up} {Down} {Home} {End} {PgUp}
// {PgDn} {Ins} {Del} {F1}..{F12}, {{ for a literal brace. Names are case-insensitive.
// Throws OptionsError for an unknown name or an unclosed brace.
[[nodiscard]] std::vector<uint16_t> parse_keys(std::string const& text);

class KeyQueue {
public:
    void add(uint16_t key) { m_keys.push_back(key); }
    void add(std::vector<uint16_t> const& keys) { m_keys.insert(m_keys.end(), keys.begin(), keys.end()); }
    [[nodiscard]] bool empty() const { return m_keys.empty(); }
    [[nodiscard]] std::vector<uint16_t> take_all() {
        std::vector<uint16_t> all(m_keys.begin(), m_keys.end());
        m_keys.clear();
        return all;
    }
    // Moves keys into the BIOS buffer while it has room.
    void feed(KeyBuffer& buffer) {
        while (!m_keys.empty() && !buffer.full()) {
            buffer.push(m_keys.front());
            m_keys.pop_front();
        }
    }

private:
    std::deque<uint16_t> m_keys;
};

// Turns a byte stream of UTF-8 text into key words: a line end (LF, CR or CR LF) is Enter,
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
