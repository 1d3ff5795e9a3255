#pragma once
// Reading and writing the bytes of the string text area and of descriptors in the string
// heap's tests, as the block and descriptor layouts put them.
#include <cstdint>
#include <string>
#include <vector>

inline uint8_t const* bytes(std::string const& s) { return reinterpret_cast<uint8_t const*>(s.data()); }
inline uint32_t size(std::string const& s) { return static_cast<uint32_t>(s.size()); }

// The big-endian link of block b.
inline uint16_t link_in(std::vector<uint8_t> const& area, uint32_t b) {
    return static_cast<uint16_t>(area[8 * b] << 8 | area[8 * b + 1]);
}
inline void set_link_in(std::vector<uint8_t>& area, uint32_t b, uint16_t link) {
    area[8 * b] = static_cast<uint8_t>(link >> 8);
    area[8 * b + 1] = static_cast<uint8_t>(link);
}

// A descriptor's length (bytes 1-2) and first block (bytes 4-5).
inline uint32_t desc_length(uint8_t const* d) { return static_cast<uint32_t>(d[1] << 8 | d[2]); }
inline uint32_t first_block(uint8_t const* d) { return static_cast<uint32_t>(d[4] << 8 | d[5]); }
