#pragma once
// Decoded operands and blocks at run time, inline in the statements that use them: the
// value of an operand, the element it names, and running a block's records.
#include <algorithm>
#include <cstring>

#include "core/builtins/scratch.h"
#include "core/interp/errors.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/runtime.h"
#include "core/store/arrays.h"
#include "core/store/compare.h"
#include "core/store/nested_operand.h"
#include "core/store/string_descriptor.h"
#include "core/store/values.h"

// ---- the values of decoded operands (element errors report the position just past the
// operand, as the byte path would)

inline int32_t decoded_subscript(DecodedOperand const& o) {
    switch (o.sub_kind) {
    case OperandKind::int16: return *static_cast<int16_t const*>(o.at);
    case OperandKind::single: return to_int32(*static_cast<float const*>(o.at));
    default: return to_int32(to_single(plain_value(o.sub_kind, o.at)));  // rounded to single first
    }
}

[[noreturn]] inline void element_error(Runtime& rt, DecodedOperand const& o, unsigned number) {
    rt.runpoint = o.after;  // where the byte path stands after reading the subscripts
    fatal_error(rt, number);
}

// The element a decoded one-dimensional operand names, checked as pointtoarrayelement does;
// the array's geometry is then kept in the operand until the next DIM.
[[gnu::noinline]] inline uint32_t checked_element(Runtime& rt, DecodedOperand const& o, int32_t s) {
    arrayheader const& a = rt.arrayindex[o.slot];
    if (a.adimensions != 1) [[unlikely]] {
        // The byte path stops at the subscript count, before the one plain subscript.
        rt.runpoint = static_cast<uint16_t>(o.after - 3);
        fatal_error(rt, err::subscript_count_mismatch);
    }
    if (a.atype == 0) [[unlikely]]
        element_error(rt, o, err::bad_array_slot);
    uint8_t const* header = rt.freespace.data() + a.apointer;
    int32_t u = static_cast<uint16_t>(header[1] << 8 | header[2]);
    uint32_t size = o.kind == OperandKind::int_element ? 2 : 4;
    uint64_t first = a.apointer + 3ull;
    uint64_t at = first + static_cast<uint64_t>(s) * size;
    if (s < 0 || s > u || at + size > a.aend) [[unlikely]]
        element_error(rt, o, err::subscript_out_of_range);
    uint64_t fitting = (a.aend - first) / size;  // aend >= at + size > first here
    o.view_first = static_cast<uint32_t>(first);
    o.view_count = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(u) + 1, fitting));
    o.view_epoch = rt.array_epoch;
    return static_cast<uint32_t>(at);
}

[[gnu::always_inline]] inline uint32_t decoded_element(Runtime& rt, DecodedOperand const& o) {
    int32_t s = decoded_subscript(o);
    if (o.view_epoch == rt.array_epoch && static_cast<uint32_t>(s) < o.view_count) [[likely]]
        return o.view_first + static_cast<uint32_t>(s) * (o.kind == OperandKind::int_element ? 2u : 4u);
    return checked_element(rt, o, s);
}

// ---- elements of every shape (DecodedElement)

// The byte path's own reading of the element, from its operand: it raises every error of a
// subscript, a dimension count or an array slot where it always has.
[[gnu::noinline]] inline uint32_t element_by_byte_path(Runtime& rt, DecodedElement const& e) {
    rt.runpoint = static_cast<uint16_t>(e.start + 3);
    NestedOperand nested(rt);
    return pointtoarrayelement(rt, e.tag, e.slot);
}

inline double element_number(Runtime& rt, DecodedOperand const& o);
inline uint32_t element_offset(Runtime& rt, DecodedElement const& e);

// A subscript that is itself an element, rounded to single first as the byte path's
// subscript reader rounds it. Out of line: it is the one place where reading an element
// reads another, and a call here lets every plain subscript be read inline.
[[gnu::noinline]] inline int32_t element_subscript(Runtime& rt, DecodedSubscript const& s) {
    DecodedOperand const& o = *s.nested;
    if (o.tag == tag::int_elem) {  // an integer is its own subscript: nothing to round
        uint8_t const* p = rt.freespace.data() + element_offset(rt, *o.element);
        return static_cast<int16_t>(p[0] | p[1] << 8);
    }
    return to_int32(to_single(element_number(rt, o)));
}

// A subscript's value, by the rules of the byte path's subscript reader: integers as they
// are, singles truncated, every other operand rounded to single first.
[[gnu::always_inline]] inline int32_t subscript_of(Runtime& rt, DecodedSubscript const& s) {
    if (s.kind == OperandKind::int16) [[likely]]
        return *static_cast<int16_t const*>(s.at);
    switch (s.kind) {
    case OperandKind::single: return to_int32(*static_cast<float const*>(s.at));
    case OperandKind::element: return element_subscript(rt, s);
    default: return to_int32(to_single(plain_value(s.kind, s.at)));
    }
}

// Takes the array's geometry into the element, once per DIM; false when it cannot be kept
// (the array is not dimensioned, has another number of subscripts, or its bounds reach past
// its storage), and every read of the element goes to the byte path.
[[gnu::noinline]] inline bool take_geometry(Runtime& rt, DecodedElement const& e) {
    arrayheader const& a = rt.arrayindex[e.slot];
    uint64_t const first = a.apointer + 3ull * e.count;
    if (a.atype == 0 || a.adimensions != e.count || a.aend > rt.freespace.size() || first > a.aend) return false;
    uint8_t const* header = rt.freespace.data() + a.apointer;
    uint64_t span = element_size(e.tag);
    for (int k = e.count - 1; k >= 0; --k) {
        e.upper[k] = static_cast<uint16_t>(header[3 * k + 1] << 8 | header[3 * k + 2]);
        e.stride[k] = static_cast<uint32_t>(span);
        span *= e.upper[k] + 1ull;
        if (first + span > a.aend) return false;
    }
    e.first = static_cast<uint32_t>(first);
    e.epoch = rt.array_epoch;
    return true;
}

// The element of a subscript list of any length, or of an array whose geometry is not kept.
[[gnu::noinline]] inline uint32_t element_offset_of_any_shape(Runtime& rt, DecodedElement const& e) {
    if (e.epoch != rt.array_epoch && !take_geometry(rt, e)) return element_by_byte_path(rt, e);
    uint32_t at = e.first;
    for (int k = 0; k < e.count; ++k) {
        int32_t const s = subscript_of(rt, e.subs[k]);
        if (static_cast<uint32_t>(s) > e.upper[k]) return element_by_byte_path(rt, e);
        at += static_cast<uint32_t>(s) * e.stride[k];
    }
    return at;
}

// Where the element lies in the array storage: one and two subscripts inline.
inline uint32_t element_offset(Runtime& rt, DecodedElement const& e) {
    if (e.epoch == rt.array_epoch) [[likely]] {
        if (e.count == 1) {
            int32_t const s = subscript_of(rt, e.subs[0]);
            if (static_cast<uint32_t>(s) <= e.upper[0]) [[likely]]
                return e.first + static_cast<uint32_t>(s) * e.stride[0];
        } else if (e.count == 2) {
            int32_t const s0 = subscript_of(rt, e.subs[0]);
            int32_t const s1 = subscript_of(rt, e.subs[1]);
            if (static_cast<uint32_t>(s0) <= e.upper[0] && static_cast<uint32_t>(s1) <= e.upper[1]) [[likely]]
                return e.first + static_cast<uint32_t>(s0) * e.stride[0] + static_cast<uint32_t>(s1) * e.stride[1];
        }
    }
    return element_offset_of_any_shape(rt, e);
}

inline double element_number(Runtime& rt, DecodedOperand const& o) {
    DecodedElement const& e = *o.element;
    uint8_t const* p = rt.freespace.data() + element_offset(rt, e);
    switch (e.tag) {
    case tag::int_elem: return static_cast<int16_t>(p[0] | p[1] << 8);
    case tag::long_elem: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    }
}

// A numeric function called with its arguments in the code stream, as getdata calls it.
// A call from plain arguments (o.call) reads no operand that nests further, and blocks run
// at the statement's own level, so it needs no nesting check of its own.
[[gnu::noinline]] inline double decoded_function_value(Runtime& rt, DecodedOperand const& o) {
    if (o.fn == nullptr) return 0;  // no such function: nothing is read
    rt.runpoint = o.args_at;
    if (o.call != nullptr) return o.call(rt, o, nullptr);
    NestedOperand nested(rt);
    FnResult result;
    o.fn(rt, o.slot, result);
    constexpr uint16_t system_function = 35;  // the one whose value is not rounded to single
    return o.slot == system_function ? result.number : static_cast<float>(result.number);
}

inline float single_element_value(Runtime& rt, DecodedOperand const& o) {
    float f;
    std::memcpy(&f, rt.freespace.data() + decoded_element(rt, o), 4);
    return f;
}

inline int16_t int_element_value(Runtime& rt, DecodedOperand const& o) {
    uint8_t const* p = rt.freespace.data() + decoded_element(rt, o);
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// LEN of a string function: the layers LEN and getdata would add (a work text, two
// nesting levels) without their dispatch.
[[gnu::noinline]] inline double decoded_text_function_length(Runtime& rt, DecodedOperand const& o) {
    rt.runpoint = o.args_at;
    if (o.call != nullptr) return o.call(rt, o, nullptr);  // it takes a work text if it needs one
    NestedOperand len_operand(rt);
    ScratchText text(rt);
    NestedOperand function_operand(rt);
    FnResult result;
    result.text = text.get();
    o.fn(rt, o.slot, result);
    return text->len;
}

// LEN of a string variable or temporary, from its descriptor, with the 2048 cut.
inline double decoded_string_length(Runtime&, DecodedOperand const& o) {
    return readable_length(static_cast<uint8_t const*>(o.at));
}

// A numeric function of one plain argument (INT, SIN, ...), rounded to single.
inline double decoded_unary_value(Runtime& rt, DecodedOperand const& o) { return o.unary(rt, o); }

[[gnu::always_inline]] inline double decoded_value(Runtime& rt, DecodedOperand const& o) {
    switch (o.kind) {
    case OperandKind::int16: return *static_cast<int16_t const*>(o.at);
    case OperandKind::single: return *static_cast<float const*>(o.at);
    case OperandKind::real: return *static_cast<double const*>(o.at);
    case OperandKind::int32: return *static_cast<int32_t const*>(o.at);
    case OperandKind::single_element: return single_element_value(rt, o);
    case OperandKind::int_element: return int_element_value(rt, o);
    case OperandKind::element: return element_number(rt, o);
    case OperandKind::function: return decoded_function_value(rt, o);
    case OperandKind::string_length: return decoded_string_length(rt, o);
    case OperandKind::text_function_length: return decoded_text_function_length(rt, o);
    case OperandKind::text:
    case OperandKind::text_function:
    case OperandKind::text_element: break;  // only records and stores of texts have them
    case OperandKind::unary_function: return decoded_unary_value(rt, o);
    }
    return 0;
}

// A text read in place (kind text or text_element) as comparestring and stringtosv take it:
// an element's descriptor is located here, with the byte path's errors.
inline StringOperand string_operand_of(Runtime& rt, DecodedOperand const& o) {
    if (o.kind == OperandKind::text_element) return {tag::string_elem, o.slot, element_offset(rt, *o.element), nullptr};
    return {o.tag, o.slot, 0, nullptr};
}


// Every record handler ends by running the record after it, and a block's records end
// with one whose handler returns (end_of_records): the handlers chain into each other
// without a loop around them.
inline void run_following(Runtime& rt, DecodedRecord const& rec) {
    DecodedRecord const& next = (&rec)[1];
    next.run(rt, next);
}

// Runs a block's records; runpoint then stands on the result operand.
inline void run_decoded_block(Runtime& rt, DecodedBlock const& b) {
    b.records[0].run(rt, b.records[0]);
    rt.runpoint = b.end;
}
