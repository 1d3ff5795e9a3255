#pragma once
// Reads the characters of a string operand in place: inline descriptor bytes, a block chain
// in the string text area, literal text or a ready-made buffer. Used where the original
// run-time read texts without copying them (concatenation, comparison).
#include <cstdint>

struct Runtime;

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
    uint32_t read(uint8_t* out, uint32_t n);
    // Passes over up to n characters without copying them.
    void skip(uint32_t n);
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
    void start_chain(uint16_t block);
    void next_block();

    Runtime& m_rt;
    uint32_t m_length = 0;
    uint32_t m_left = 0;
    uint8_t const* m_flat = nullptr;  // inline, literal or buffer text
    uint32_t m_block = 0;             // chained text: current block and position in it
    uint32_t m_in_block = 0;
};
