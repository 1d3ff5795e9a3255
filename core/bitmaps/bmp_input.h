#pragma once
// The one way the BMP reader and the bitmap queries see a file: a cursor over its bytes
// that can never move past the end. Every header field, colour-table entry, pixel row and
// RLE pair is taken through it, so no size, offset, count or delta a file claims can make
// the reader touch memory it does not own; running out of bytes is an answer (false, -1)
// that the caller turns into its error number.
//
// The bytes are either in memory (tests, the fuzz target) or read from a FILE in blocks,
// so a large file costs one block of memory, not its size.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

class BmpInput {
public:
    explicit BmpInput(std::span<uint8_t const> bytes);
    // Reads `file` from its current position; the caller keeps it open while the cursor lives
    // and closes it afterwards.
    explicit BmpInput(std::FILE* file);
    BmpInput(BmpInput const&) = delete;
    BmpInput& operator=(BmpInput const&) = delete;

    // The next byte, or -1 at the end of the file.
    int next() {
        if (m_cur == m_end && !refill()) return -1;
        return *m_cur++;
    }
    // Copies n bytes to out; false when the file ends first (what was there is consumed).
    bool read(uint8_t* out, std::size_t n);
    // Skips n bytes; false when the file ends first.
    bool skip(uint64_t n);
    // Moves to an absolute offset from the start of the bytes; false (and the cursor at the
    // end) when the offset lies beyond them.
    bool seek(uint64_t offset);

    [[nodiscard]] uint64_t position() const { return m_base + static_cast<uint64_t>(m_cur - m_begin); }
    [[nodiscard]] uint64_t size() const { return m_size; }

private:
    bool refill();

    std::FILE* m_file = nullptr;
    uint64_t m_origin = 0;  // file offset of byte 0 of the cursor
    std::vector<uint8_t> m_block;
    uint8_t const* m_begin = nullptr;  // the bytes in hand: [m_begin, m_end) at offset m_base
    uint8_t const* m_cur = nullptr;
    uint8_t const* m_end = nullptr;
    uint64_t m_base = 0;
    // Bytes from the cursor's start to the end of the file (for a file: as it was when the
    // cursor was made; a file that shrinks meanwhile just ends early).
    uint64_t m_size = 0;
};

// Little-endian fields of a header already in a byte array (the caller checked its size).
[[nodiscard]] inline uint16_t le16(uint8_t const* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
[[nodiscard]] inline uint32_t le32(uint8_t const* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
