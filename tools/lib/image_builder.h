#pragma once
// Program files field by field: a plain description of every field of a program file that
// tests can fill in (also with values that do not fit), `build` to turn it into bytes, and
// `parse_image` to read bytes back the way the loader does, front to back.
//
//   file:  prefix (19697 bytes, not interpreted)
//          header: cell | left | top | right | bottom | title (30) | 5 COMMON boundaries |
//                  NI | NL | NF | reserved | NS          (every field but the title: 4 bytes)
//          CI | CI x 10-byte slots | CL | CL x 15-byte slots | CF | CF x 13-byte slots |
//          LT | literal text | LP | literal descriptors (6 bytes each) |
//          first DATA offset | LC | code
//
// Every 4-byte field is kept as a whole 32-bit big-endian value. The run-time reads only
// bytes 2-3 (the low 16 bits); bytes 0-1 (the high 16 bits) are ignored, except in the cell
// field, whose high half is the cell width and whose low half is the cell height.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqimage {

inline constexpr std::size_t prefix_size = 19697;
inline constexpr std::size_t title_width = 30;
inline constexpr std::size_t int_slot_width = 10;
inline constexpr std::size_t long_slot_width = 15;
inline constexpr std::size_t single_slot_width = 13;
inline constexpr std::size_t descriptor_size = 6;
// Offset of the first byte after the fixed header (image offset, i.e. after the prefix).
inline constexpr std::size_t fixed_header_size = 94;

// One string literal descriptor. Bytes 0 and 3 mean nothing to the run-time.
struct LiteralDescriptor {
    uint16_t offset = 0; // first character in the literal text
    uint16_t length = 0;
    uint8_t byte0 = 0;
    uint8_t byte3 = 0;
    bool operator==(LiteralDescriptor const&) const = default;
};

struct ProgramImage {
    std::vector<uint8_t> prefix = std::vector<uint8_t>(prefix_size, 0); // written as it is

    uint32_t cell = 0; // width << 16 | height; 0 x 0 lets the Windows host choose
    uint32_t leftcol = 1, toprow = 1, rightcol = 80, bottomrow = 25;
    std::array<uint8_t, title_width> title{};
    uint32_t endcomint = 0, endcomlong = 0, endcomfloat = 0, endcomarray = 0, endcomstring = 0;
    uint32_t nint = 0, nlong = 0, nsingle = 0, reserved = 0, nstring = 0; // highest numbers

    // Constant slots as their bytes; a shorter text is padded with blanks, a longer one cut
    // at the slot width.
    std::vector<std::string> int_slots, long_slots, single_slots;

    std::vector<uint8_t> literal_text;
    std::vector<LiteralDescriptor> literals;
    std::vector<uint8_t> descriptor_extra; // bytes after the descriptors, counted in LP

    uint32_t firstdata = 0; // code offset of the first DATA statement's first text character
    std::vector<uint8_t> code;

    // Count fields written instead of the real counts, for files whose counts do not fit
    // their data. The data itself is written as it is.
    std::optional<uint32_t> int_count, long_count, single_count;
    std::optional<uint32_t> literal_text_length, descriptor_length, code_length;

    std::vector<uint8_t> tail;              // bytes after the code; the loader never reads them
    std::optional<std::size_t> truncate_at; // the file is cut here (when shorter than built)

    void set_title(std::string_view text); // cut at 30 bytes, zero-filled
    void set_cell(uint16_t width, uint16_t height) { cell = uint32_t{width} << 16 | height; }
    [[nodiscard]] uint16_t cell_width() const { return static_cast<uint16_t>(cell >> 16); }
    [[nodiscard]] uint16_t cell_height() const { return static_cast<uint16_t>(cell); }

    // Appenders returning the entry number an operand uses.
    uint16_t add_int(std::string_view slot_text);
    uint16_t add_long(std::string_view slot_text);
    uint16_t add_single(std::string_view slot_text);
    uint16_t add_literal(std::string_view text); // text appended, descriptor pointing at it

    [[nodiscard]] std::vector<uint8_t> build() const;
};

// The result of reading a file as the loader does. A file that ends early is still read as
// far as it goes: the missing fields are zero, `complete` is false, `problem` names the first
// field that was cut, and `image.truncate_at` is the file size, so that build() gives the
// same bytes back. Counts that disagree with the data read are kept in the count overrides.
struct ParsedImage {
    ProgramImage image;
    bool complete = true;
    std::string problem;
    std::size_t file_size = 0;
    bool code_length_negative = false; // LC of 32768 or more: the loader reads no code
};
[[nodiscard]] ParsedImage parse_image(std::vector<uint8_t> const& bytes);

// The conversions the loader applies to a constant slot: the slot is cut at its width (and at
// a zero byte), then read like atol (integers, longs) or atof (singles).
// slot_atol gives the number as written (before the low 16 or 32 bits are kept), for pooling
// constants by the value written.
[[nodiscard]] long long slot_atol(std::string_view slot, std::size_t width);
[[nodiscard]] double slot_atof(std::string_view slot, std::size_t width);
// A text the loader's atof reads to its end: sign, digits, point, exponent (no inf, nan or hex).
[[nodiscard]] bool is_decimal_number(std::string_view text);
[[nodiscard]] int16_t int_constant_value(std::string_view slot);
[[nodiscard]] int32_t long_constant_value(std::string_view slot);
[[nodiscard]] float single_constant_value(std::string_view slot);

// The signed 16-bit value the run-time reads from a 4-byte field (bytes 2-3).
[[nodiscard]] inline int16_t field_signed(uint32_t field) {
    return static_cast<int16_t>(field & 0xFFFF);
}
[[nodiscard]] inline uint16_t field_unsigned(uint32_t field) {
    return static_cast<uint16_t>(field & 0xFFFF);
}

// Whole bytes of a slot as build() writes them (padded with blanks or cut at the width).
[[nodiscard]] std::string slot_bytes(std::string_view text, std::size_t width);

} // namespace kqimage
