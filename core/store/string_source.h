#pragma once
// Reads the characters of a string operand in place: inline descriptor bytes, a block chain
// in the string text area, literal text or a ready-made buffer. Used where the original
// run-time read texts without copying them (concatenation, comparison).
#include <cstdint>
#include <cstring>

#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/values.h"

// The text of string literal `index` and its length; a literal table entry that names no
// text inside the literal buffer ends the run.
[[gnu::always_inline]] inline uint8_t const* literal_text(Runtime& rt, uint16_t index, uint32_t& length) {
    uint64_t const at = 6ull * index;
    if (at + 6 > static_cast<uint64_t>(rt.sliteralpbufp) || at + 6 > rt.sliteralpbuf.size())
        fatal_error(rt, err::bad_literal_index);
    uint8_t const* d = &rt.sliteralpbuf[at];
    uint32_t const offset = static_cast<uint32_t>(d[1] << 8 | d[2]);
    length = static_cast<uint32_t>(d[4] << 8 | d[5]);
    if (static_cast<uint64_t>(offset) + length > rt.sliteralbuf.size()) fatal_error(rt, err::bad_literal_index);
    return rt.sliteralbuf.data() + offset;
}

class StringSource {
public:
    // tag 2 string variable, 33 temporary, 5 element at `sarraye`, 31 literal, 253 buffer
    // chars/len. `cut` applies the 2048 limit of variable and temporary reads.
    StringSource(Runtime& rt, uint8_t tag, uint16_t index, uint32_t sarraye, uint8_t const* chars, uint32_t len,
                 unsigned var_error, unsigned temp_error, bool cut);

    [[nodiscard]] uint32_t length() const { return m_length; }
    // Characters not read yet.
    [[nodiscard]] uint32_t left() const { return m_left; }
    // The text itself when it lies in one piece (inline, literal or buffer), else null.
    [[nodiscard]] uint8_t const* flat() const { return m_flat; }
    // Copies up to n characters into out and returns how many were copied.
    uint32_t read(uint8_t* out, uint32_t n) {
        n = n < m_left ? n : m_left;
        if (m_flat != nullptr) {
            std::memcpy(out, m_flat, n);
            m_flat += n;
            m_left -= n;
            return n;
        }
        // A few characters from the current block, or from the start of the next, are copied
        // here; anything longer by the loop.
        uint8_t const* const area = m_rt.svdata.data();
        std::size_t const blocks = m_rt.svdata.size() / 8;
        if (m_in_block + n <= 6 && m_block < blocks) {
            std::memcpy(out, area + 8 * std::size_t{m_block} + 2 + m_in_block, n);
            m_in_block += n;
            m_left -= n;
            return n;
        }
        if (m_in_block == 6 && n <= 6 && m_block < blocks) {
            std::size_t const next = static_cast<std::size_t>(area[8 * m_block] << 8 | area[8 * m_block + 1]);
            if (next < blocks) {
                std::memcpy(out, area + 8 * next + 2, n);
                m_block = static_cast<uint32_t>(next);
                m_in_block = n;
                m_left -= n;
                return n;
            }
        }
        return read_chain(out, n);
    }
    // Passes over up to n characters without copying them.
    void skip(uint32_t n) {
        if (m_flat == nullptr) return skip_in_chain(n);
        n = n < m_left ? n : m_left;
        m_flat += n;
        m_left -= n;
    }
    // The next characters that lie together (the rest of the current block, or of a flat
    // text), at most max of them (max >= 1 and characters left): their count goes to n.
    // The pointer is valid until the string text area next grows.
    uint8_t const* piece(uint32_t max, uint32_t& n);
    // The next 6 characters when they lie together in one block or in a flat text, else
    // null (for the block copies of the string heap, which pass the area as it is now).
    uint8_t const* whole_block(uint8_t const* area, uint32_t blocks);

    // The reading position, for the string heap's block loops, which keep it in registers
    // while they store characters (a store through a byte pointer could otherwise alias it)
    // and hand it back when they stop. `block` is the current block of a chained text and
    // `in_block` the characters of it already read (6: the next read follows its link).
    struct Cursor {
        uint8_t const* flat;
        uint32_t left;
        uint32_t block;
        uint32_t in_block;
    };
    [[nodiscard]] Cursor cursor() const { return {m_flat, m_left, m_block, m_in_block}; }
    void set_cursor(Cursor const& c) {
        m_flat = c.flat;
        m_left = c.left;
        m_block = c.block;
        m_in_block = c.in_block;
    }

private:
    void start_other(uint8_t tag, uint32_t sarraye);
    uint32_t read_chain(uint8_t* out, uint32_t n);
    void skip_in_chain(uint32_t n);
    void start_chain(uint16_t block) {
        m_block = block;
        m_in_block = 0;
    }
    void next_block();

    Runtime& m_rt;
    uint32_t m_length = 0;
    uint32_t m_left = 0;
    uint8_t const* m_flat = nullptr;  // inline, literal or buffer text
    uint32_t m_block = 0;             // chained text: current block and position in it
    uint32_t m_in_block = 0;
};

// String variables, temporaries, literals and ready texts, the most read, are set up here;
// elements (and tags of no string) out of line.
[[gnu::always_inline]] inline StringSource::StringSource(Runtime& rt, uint8_t t, uint16_t index, uint32_t sarraye,
                                                         uint8_t const* chars, uint32_t len, unsigned var_error,
                                                         unsigned temp_error, bool cut)
    : m_rt(rt) {
    if (t == tag::string_var || t == tag::string_temp) {
        bool const var = t == tag::string_var;
        if (index >= (var ? rt.svindexmax : rt.ssvindexmax)) fatal_error(rt, var ? var_error : temp_error);
        uint8_t const* d = (var ? rt.svindex.data() : rt.ssvindex.data()) + 6u * index;
        m_length = static_cast<uint32_t>(d[1] << 8 | d[2]);
        if (var && m_length <= 3) m_flat = d + 3;  // a short variable's text is in its descriptor
        else if (m_length > 0) start_chain(static_cast<uint16_t>(d[4] << 8 | d[5]));
    } else if (t == tag::function) {
        m_length = len;
        m_flat = chars;
    } else if (t == tag::string_literal) {
        m_flat = literal_text(rt, index, m_length);
    } else {
        start_other(t, sarraye);
    }
    uint32_t const limit = cut ? rt.maxstringlen : 65535;
    if (m_length > limit) m_length = limit;
    m_left = m_length;
}
