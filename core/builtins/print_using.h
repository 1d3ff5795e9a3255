#pragma once
// PRINT USING: the picture kept in `using_` between the items, its fields and the number
// text that fills a field. The pieces here are pure; the statements are in builtins.h.
//
//   using_:  picture characters (at most 254) | 10 (end mark) | 0
//   field:   a run of '#', '.' and ',' starting at a '#'
//   l:       number of '#' and '.' in the field (the positions the number text fills)
//   d:       number of '#' and '.' after the field's first '.' (0 without a point)
//   c:       number of ',' (each prints as ',' once a digit has been output, else a blank)
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/builtins/number_format.h"

inline constexpr uint32_t using_picture_max = 254;
inline constexpr uint8_t using_end_mark = 10;

struct UsingField {
    uint32_t length = 0;  // layout characters
    std::array<uint8_t, 256> layout{};
    int l = 0, d = 0, c = 0;
};

// Installs a picture: its first 254 characters, the end mark and a zero.
void set_using_picture(std::array<uint8_t, 256>& using_, uint8_t const* chars, uint32_t len);

// True where literal text ends: a '#' or the end mark. A zero byte is picture text like any
// other (CHR$(0) in a picture prints, and the fields after it are still used); the state
// without a picture is the end mark alone (see BuiltinsState).
[[nodiscard]] inline bool ends_literal(uint8_t ch) { return ch == '#' || ch == using_end_mark; }

// The position of the next '#' (or the end mark) at or after `from`; never beyond 255.
[[nodiscard]] uint32_t next_field_start(std::array<uint8_t, 256> const& using_, uint32_t from);

// Reads the field that starts at `at` (empty when `at` is on the end mark).
[[nodiscard]] UsingField scan_field(std::array<uint8_t, 256> const& using_, uint32_t at);

// printuinteger's text: the value in fixed point with d decimals (rounded by the first
// dropped digit, or with the fraction dropped when d is 0), right-aligned in l positions,
// walked through the layout. A number wider than its field is shown whole: its extra leading
// characters come before the layout walk. An empty field gives no text.
inline constexpr std::size_t using_text_capacity = 256 + number_text_capacity + 8;
uint32_t using_number_text(float value, UsingField const& field, char* out);
