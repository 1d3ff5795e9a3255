#pragma once
// The BIOS keyboard buffer: a ring of 16 key words (scan code in the high byte, character
// code in the low byte, 0 for extended keys), of which 15 can be held at once, as on the PC.
#include <array>
#include <cstdint>

class KeyBuffer {
public:
    static constexpr int slots = 16;

    [[nodiscard]] bool empty() const { return m_head == m_tail; }
    [[nodiscard]] bool full() const { return next(m_tail) == m_head; }
    [[nodiscard]] int count() const { return (m_tail - m_head + slots) % slots; }

    // Stores a key; false (the key is lost) when the buffer is full.
    bool push(uint16_t key) {
        if (full()) return false;
        m_keys[m_tail] = key;
        m_tail = next(m_tail);
        return true;
    }
    // The next key without removing it, 0 when none.
    [[nodiscard]] uint16_t peek() const { return empty() ? 0 : m_keys[m_head]; }
    // Removes and returns the next key, 0 when none.
    uint16_t pop() {
        if (empty()) return 0;
        uint16_t key = m_keys[m_head];
        m_head = next(m_head);
        return key;
    }
    void clear() { m_head = m_tail = 0; }

private:
    [[nodiscard]] static int next(int i) { return (i + 1) % slots; }
    std::array<uint16_t, slots> m_keys{};
    int m_head = 0, m_tail = 0;
};
