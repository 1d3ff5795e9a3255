#pragma once
// Reading any operand (getdata) and storing a number into any numeric target (putdata),
// plus the text buffer every string reader fills.
#include <cstdint>
#include <climits>

#include "core/interp/functions.h"

struct Runtime;

// A text as getdata delivers it. Variables and temporaries read at most 2048 characters,
// but literals and array elements are read whole, so the buffer holds the longest text a
// descriptor can record. Only len is initialised: a Text on the stack costs nothing.
struct Text {
    static constexpr uint32_t capacity = 65535;
    uint32_t len = 0;
    uint8_t chars[capacity + 1];

    void set(char const* s);                      // from a C string (cut at capacity)
    void append(uint8_t const* p, uint32_t n);    // cut at capacity
    [[nodiscard]] char const* c_str() { chars[len] = 0; return reinterpret_cast<char const*>(chars); }
};

// The result of a built-in function: a number (codes below 100) or a text (100 and above).
struct FnResult {
    double number = 0;
    Text* text = nullptr;
};

// Tags of operands (see code_stream.h for the encoding).
namespace tag {
inline constexpr uint8_t single_const = 1, string_var = 2, single_var = 3, single_elem = 4,
                         string_elem = 5, int_var = 6, int_elem = 7, int_const = 8, long_var = 10,
                         long_elem = 11, long_const = 12, string_literal = 31, double_temp = 32,
                         string_temp = 33, int_temp = 34, function = 253;
}

// True for the tags whose value is a string: 2, 5, 31, 33, and functions of code 100 and above.
[[nodiscard]] inline bool is_string_operand(uint8_t t, uint16_t index) {
    return t == tag::string_var || t == tag::string_elem || t == tag::string_literal ||
           t == tag::string_temp || (t == tag::function && is_text_function(index));
}

// Reads the operand whose tag and index were already taken from the code stream, with its
// subscripts or arguments. Returns the number (0 for strings); for string kinds the text
// goes to *text when text is not null. *sarraye receives the element offset for tags 4, 5,
// 7 and 11 when sarraye is not null.
double getdata(Runtime& rt, uint8_t t, uint16_t index, Text* text, uint32_t* sarraye = nullptr);

// Reads the next operand (tag, index, extras) from the code stream.
double getdata_next(Runtime& rt, Text* text, uint8_t* tag_out = nullptr, uint16_t* index_out = nullptr);

// Stores value into a numeric variable or array element (subscripts read from the stream).
// Integer and long targets receive it truncated toward zero, keeping the low 16 or 32 bits.
void putdata(Runtime& rt, uint8_t t, uint16_t index, double value);

// Conversions shared by every store: truncation toward zero keeping the low bits.
// Values beyond 64 bits (and NaN) give 0, the low bits of the indefinite integer.
[[nodiscard]] inline int64_t truncate64(double v) {
    if (!(v < 9.2e18 && v > -9.2e18)) [[unlikely]]
        return INT64_MIN;
    return static_cast<int64_t>(v);
}
[[nodiscard]] inline int16_t to_int16(double v) { return static_cast<int16_t>(static_cast<uint16_t>(truncate64(v))); }
[[nodiscard]] inline int32_t to_int32(double v) { return static_cast<int32_t>(static_cast<uint32_t>(truncate64(v))); }
[[nodiscard]] inline float to_single(double v) { return static_cast<float>(v); }

// A subscript's value from its operand's number, by the subscript reader's rule, written once
// for the byte path and the decoded elements: integer variables, constants and temporaries
// as they are, singles truncated, every other operand (longs, doubles, elements, functions)
// rounded to single first.
enum class SubscriptFrom : uint8_t { integer, single, other };
[[nodiscard]] inline int32_t subscript_from(SubscriptFrom from, double v) {
    switch (from) {
    case SubscriptFrom::integer: return static_cast<int16_t>(v);
    case SubscriptFrom::single: return to_int32(v);
    default: return to_int32(to_single(v));
    }
}

// Array element access by byte offset in freespace (little-endian, as the variable tables).
[[nodiscard]] double read_numeric_element(Runtime& rt, uint8_t t, uint32_t at);
void write_int_element(Runtime& rt, uint32_t at, int16_t v);
void write_long_element(Runtime& rt, uint32_t at, int32_t v);

// The length getdata would deliver for a string operand, without copying its text (LEN).
// Numeric operands give 0. Subscripts and function arguments are read as getdata reads them.
[[nodiscard]] uint32_t getdata_length(Runtime& rt, uint8_t t, uint16_t index);
