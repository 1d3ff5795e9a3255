/*
 * Turns an operand's tag and index into a number or a text, and stores numbers back into variables
 * and array elements. getdata tries plain operands first and then branches on the tag; elements go
 * through a byte offset into rt.freespace, where values lie low byte first. Reading an operand can
 * take subscripts or arguments from the code stream, so the order of calls matters. getdata_length
 * follows the same tags but takes a string's length from its descriptor where it can, and falls
 * back on a full read elsewhere.
 */
#include "core/store/values.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/functions.h"
#include "core/interp/handlers.h"
#include "core/interp/operand_resolver.h"
#include "core/runtime.h"
#include "core/store/arrays.h"
#include "core/store/nested_operand.h"
#include "core/store/string_heap.h"

void Text::set(char const* s) {
    std::size_t n = std::strlen(s);
    len = static_cast<uint32_t>(n > capacity ? capacity : n);
    std::memcpy(chars, s, len);
}

void Text::append(uint8_t const* p, uint32_t n) {
    // Comparing with the room left, rather than testing len + n, cannot wrap for a huge n. With
    // len 65530 and n 10, only 5 bytes are copied.
    if (n > capacity - len) n = capacity - len;
    std::memcpy(chars + len, p, n);
    len += n;
}

namespace {

// The bytes FE FF combine to 0xFFFE, which the cast turns into -2.
int16_t read_i16(Runtime const& rt, uint32_t at) {
    return static_cast<int16_t>(rt.freespace[at] | rt.freespace[at + 1] << 8);
}
int32_t read_i32(Runtime const& rt, uint32_t at) {
    // The top byte is made unsigned before its shift, since a value of 128 or more would reach the
    // sign bit of an int.
    uint32_t v = rt.freespace[at] | rt.freespace[at + 1] << 8 | rt.freespace[at + 2] << 16 |
                 static_cast<uint32_t>(rt.freespace[at + 3]) << 24;
    return static_cast<int32_t>(v);
}
void write_i16(Runtime& rt, uint32_t at, int16_t v) {
    rt.freespace[at] = static_cast<uint8_t>(v);
    rt.freespace[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void write_u32(Runtime& rt, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) rt.freespace[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A text function gets a scratch buffer when the caller wants no text, so it has somewhere to
// write. A failed call gives 0, and numbers are rounded to single unless the function is listed as
// unrounded.
double function_value(Runtime& rt, uint16_t code, Text* text) {
    Text* scratch = nullptr;
    std::unique_ptr<Text> own;
    if (text == nullptr && is_text_function(code)) {
        own.reset(new Text);  // default-initialised: no 64 KiB clear
        scratch = own.get();
    }
    FnResult result;
    result.text = text != nullptr ? text : scratch;
    // The caller's buffer may still hold an earlier text, and append would add to it.
    if (result.text != nullptr) result.text->len = 0;
    if (!call_function(rt, code, result)) return 0;
    if (is_text_function(code)) return 0;
    if (is_unrounded_function(code)) return result.number;
    return static_cast<float>(result.number);
}

}  // namespace


// Element readers shared with the evaluator.
double read_numeric_element(Runtime& rt, uint8_t t, uint32_t at) {
    switch (t) {
    case tag::int_elem: return read_i16(rt, at);
    case tag::long_elem: return read_i32(rt, at);
    default: {
        // The four bytes are a single's bit pattern, so they are copied into a float, not
        // converted by value.
        uint32_t bits = static_cast<uint32_t>(read_i32(rt, at));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    }
}

void write_int_element(Runtime& rt, uint32_t at, int16_t v) { write_i16(rt, at, v); }
void write_long_element(Runtime& rt, uint32_t at, int32_t v) { write_u32(rt, at, static_cast<uint32_t>(v)); }

double getdata(Runtime& rt, uint8_t t, uint16_t index, Text* text, uint32_t* sarraye) {
    // Emptied before any branch, so a numeric operand leaves a length of 0, which copied_length
    // relies on.
    if (text != nullptr) text->len = 0;
    if (PlainOperand o; resolve_plain(rt, t, index, o)) return plain_value(o.kind, located(rt, o));
    switch (t) {
    case tag::single_elem:
    case tag::int_elem:
    case tag::long_elem: {
        NestedOperand nested(rt);
        uint32_t at = pointtoarrayelement(rt, t, index);
        if (sarraye != nullptr) *sarraye = at;
        return read_numeric_element(rt, t, at);
    }
    case tag::string_var: {
        if (text != nullptr) read_string_var(rt, index, *text, 516);
        else if (index >= rt.svindexmax) fatal_error(rt, err::bad_string_variable_read);
        return 0;
    }
    case tag::string_temp: {
        if (text != nullptr) read_string_temp(rt, index, *text, 515);
        else if (index >= rt.ssvindexmax) fatal_error(rt, err::bad_string_temporary_read);
        return 0;
    }
    case tag::string_elem: {
        NestedOperand nested(rt);
        uint32_t at = pointtoarrayelement(rt, t, index);
        if (sarraye != nullptr) *sarraye = at;
        if (text != nullptr) read_string_elem(rt, at, *text);
        return 0;
    }
    case tag::string_literal:
        if (text != nullptr) read_literal(rt, index, *text);
        return 0;
    case tag::function: {
        NestedOperand nested(rt);
        return function_value(rt, index, text);
    }
    default: return 0;
    }
}

double getdata_next(Runtime& rt, Text* text, uint8_t* tag_out, uint16_t* index_out) {
    // Tag and index are read in separate statements because each read depends on the stream
    // position the previous one left.
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    if (tag_out != nullptr) *tag_out = t;
    if (index_out != nullptr) *index_out = index;
    return getdata(rt, t, index, text);
}

void putdata(Runtime& rt, uint8_t t, uint16_t index, double value) {
    PlainOperand o;
    switch (t) {
    case tag::single_var:
        (void)resolve_plain_of<tag::single_var>(rt, index, o);
        *static_cast<float*>(located(rt, o)) = static_cast<float>(value);
        break;
    // The value is truncated and keeps its low 16 bits: 40000.7 becomes 40000 and is stored as
    // -25536.
    case tag::int_var:
        (void)resolve_plain_of<tag::int_var>(rt, index, o);
        *static_cast<int16_t*>(located(rt, o)) = to_int16(value);
        break;
    case tag::long_var:
        (void)resolve_plain_of<tag::long_var>(rt, index, o);
        *static_cast<int32_t*>(located(rt, o)) = to_int32(value);
        break;
    case tag::single_elem: {
        uint32_t at = pointtoarrayelement(rt, t, index);
        float f = static_cast<float>(value);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        write_u32(rt, at, bits);
        break;
    }
    case tag::int_elem: write_i16(rt, pointtoarrayelement(rt, t, index), to_int16(value)); break;
    case tag::long_elem: write_u32(rt, pointtoarrayelement(rt, t, index), static_cast<uint32_t>(to_int32(value))); break;
    // Other tags store nothing, and no subscripts are read for them.
    default: break;
    }
}

namespace {

// Out of line: its text buffer would give every LEN a 64 KiB stack frame.
[[gnu::noinline]] uint32_t copied_length(Runtime& rt, uint8_t t, uint16_t index) {
    Text text;
    getdata(rt, t, index, &text);
    return text.len;
}

}  // namespace

uint32_t getdata_length(Runtime& rt, uint8_t t, uint16_t index) {
    switch (t) {
    case tag::string_var:
    case tag::string_temp: {
        bool var = t == tag::string_var;
        if (index >= (var ? rt.svindexmax : rt.ssvindexmax)) fatal_error(rt, var ? 516 : 515);
        // Descriptors are six bytes each, so index 3 starts at byte 18; the bound is tested first
        // because this address depends on it.
        uint8_t const* d = var ? &rt.svindex[6u * index] : &rt.ssvindex[6u * index];
        return readable_length(d);
    }
    case tag::string_elem: {
        uint32_t at = pointtoarrayelement(rt, t, index);
        // Widened to 64 bits because an offset near the 32-bit limit would wrap: 0xFFFFFFFC + 6
        // would come out as 2 and pass.
        if (static_cast<uint64_t>(at) + 6 > rt.freespace.size()) fatal_error(rt, err::subscript_out_of_range);
        return descriptor_length(&rt.freespace[at]);
    }
    case tag::function:
        // A function's text has no descriptor to look at beforehand, so the function is run, side
        // effects included, and its result measured.
        if (is_text_function(index)) {
            std::unique_ptr<Text> text(new Text);
            getdata(rt, t, index, text.get());
            return text->len;
        }
        (void)getdata(rt, t, index, nullptr);
        return 0;
    // Literals are measured by reading them; numeric operands are read too, which consumes their
    // subscripts, and yield 0.
    default: return copied_length(rt, t, index);
    }
}
