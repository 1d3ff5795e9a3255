#pragma once
// Decoded operands and blocks at run time, inline in the statements that use them: the
// value of an operand, the element it names, and running a block's records.
#include <algorithm>
#include <cstring>

#include "core/builtins/scratch.h"
#include "core/interp/errors.h"
#include "core/interp/functions.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/runtime.h"
#include "core/store/arrays.h"
#include "core/store/compare.h"
#include "core/store/nested_operand.h"
#include "core/store/string_descriptor.h"
#include "core/store/values.h"

// A plain subscript's value, by the subscript reader's rule (subscript_from); an integer is
// its own value.
[[gnu::always_inline]] inline int32_t plain_subscript(OperandKind k, void const* at) {
    switch (k) {
    case OperandKind::int16: return *static_cast<int16_t const*>(at);
    case OperandKind::single: return subscript_from(SubscriptFrom::single, *static_cast<float const*>(at));
    default: return subscript_from(SubscriptFrom::other, plain_value(k, at));
    }
}

// ---- elements of every shape (DecodedElement)

// The byte path's own reading of the element, from its operand: it raises every error of a
// subscript, a dimension count or an array slot where it always has.
[[gnu::noinline]] inline uint32_t element_by_byte_path(Runtime& rt, DecodedElement const& e) {
    rt.runpoint = static_cast<uint16_t>(e.start + 3);
    NestedOperand nested(rt);
    return pointtoarrayelement(rt, e.tag, e.slot);
}

// A subscript's value: a plain one inline, an element through the reader chosen for it.
[[gnu::always_inline]] inline int32_t subscript_of(Runtime& rt, DecodedSubscript const& s) {
    if (s.kind == OperandKind::int16) [[likely]]
        return *static_cast<int16_t const*>(s.at);
    if (s.kind == OperandKind::element) return s.nested_value(rt, *s.nested);
    return plain_subscript(s.kind, s.at);
}

// Takes the array's geometry into the element, once per DIM, its constant subscripts folded
// into `first`; false when it cannot be kept (the array is not dimensioned, has another
// number of subscripts, a constant subscript lies outside its bound, or the bounds reach
// past its storage), and every read of the element goes to the byte path.
[[gnu::noinline]] inline bool take_geometry(Runtime& rt, DecodedElement const& e) {
    arrayheader const& a = rt.arrayindex[e.slot];
    uint64_t const first = a.apointer + 3ull * e.count;
    if (a.atype == 0 || a.adimensions != e.count || a.aend > rt.freespace.size() || first > a.aend) return false;
    uint8_t const* header = rt.freespace.data() + a.apointer;
    uint64_t span = element_size(e.tag);
    uint64_t at = first;
    int var = e.vars;
    for (int k = e.count - 1; k >= 0; --k) {
        uint32_t const upper = static_cast<uint16_t>(header[3 * k + 1] << 8 | header[3 * k + 2]);
        if (e.constant[k]) {
            if (static_cast<uint32_t>(e.constant_value[k]) > upper) return false;
            at += span * static_cast<uint32_t>(e.constant_value[k]);
        } else {
            --var;
            e.upper[var] = upper;
            e.stride[var] = static_cast<uint32_t>(span);
        }
        span *= upper + 1ull;
        if (first + span > a.aend) return false;
    }
    e.first = static_cast<uint32_t>(at);
    e.epoch = rt.array_epoch;
    return true;
}

// The element of any number of subscripts, or of an array whose geometry is not kept.
// Each subscript is checked as it is read, as the byte path checks it, so that an element
// in a later subscript is not read after an earlier subscript has failed.
[[gnu::noinline]] inline uint32_t element_offset_of_any_shape(Runtime& rt, DecodedElement const& e) {
    if (e.epoch != rt.array_epoch && !take_geometry(rt, e)) return element_by_byte_path(rt, e);
    uint32_t at = e.first;
    for (int k = 0; k < e.vars; ++k) {
        int32_t const s = subscript_of(rt, e.subs[k]);
        if (static_cast<uint32_t>(s) > e.upper[k]) return element_by_byte_path(rt, e);
        at += static_cast<uint32_t>(s) * e.stride[k];
    }
    return at;
}

// Where the element lies in the array storage, for an element of Vars subscripts that are
// not constants (0, 1 or 2; any other number: -1).
template <int Vars>
[[gnu::always_inline]] inline uint32_t element_offset_of(Runtime& rt, DecodedElement const& e) {
    if constexpr (Vars >= 0) {
        if (e.epoch == rt.array_epoch) [[likely]] {
            if constexpr (Vars == 0) {
                return e.first;
            } else {
                int32_t const s0 = subscript_of(rt, e.subs[0]);
                if (static_cast<uint32_t>(s0) <= e.upper[0]) [[likely]] {
                    uint32_t const at = e.first + static_cast<uint32_t>(s0) * e.stride[0];
                    if constexpr (Vars == 1) {
                        return at;
                    } else {
                        int32_t const s1 = subscript_of(rt, e.subs[1]);
                        if (static_cast<uint32_t>(s1) <= e.upper[1]) [[likely]]
                            return at + static_cast<uint32_t>(s1) * e.stride[1];
                    }
                }
            }
        }
    }
    return element_offset_of_any_shape(rt, e);
}

// The place of an element of Vars (0, 1 or 2) subscripts that are not constants when it is
// found at once, with its geometry kept and every subscript inside its bound; false when it
// is not, and the caller reads the element again the slow way (element_offset), which
// raises the errors. Reading an element changes nothing, so a second reading is as good as
// the first. With no slow call of its own, a handler that reads through it and leaves by a
// tail call keeps no registers on its quick way.
template <int Vars>
[[gnu::always_inline]] inline bool quick_offset(Runtime& rt, DecodedElement const& e, uint32_t& at) {
    static_assert(Vars >= 0 && Vars <= 2);
    if (e.epoch != rt.array_epoch) [[unlikely]]
        return false;
    at = e.first;
    for (int k = 0; k < Vars; ++k) {
        int32_t const s = subscript_of(rt, e.subs[k]);
        if (static_cast<uint32_t>(s) > e.upper[k]) [[unlikely]]
            return false;
        at += static_cast<uint32_t>(s) * e.stride[k];
    }
    return true;
}

// The same for an element whose shape is not fixed where it is read.
inline uint32_t element_offset(Runtime& rt, DecodedElement const& e) {
    switch (e.vars) {
    case 0: return element_offset_of<0>(rt, e);
    case 1: return element_offset_of<1>(rt, e);
    case 2: return element_offset_of<2>(rt, e);
    default: return element_offset_of<-1>(rt, e);
    }
}

// The value of an integer, long or single element at `p`, of its own type.
[[gnu::always_inline]] inline int16_t int_element_at(uint8_t const* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
[[gnu::always_inline]] inline int32_t long_element_at(uint8_t const* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
[[gnu::always_inline]] inline float single_element_at(uint8_t const* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The value of a numeric element of tag Tag at `p`, of its own type (int16_t, int32_t or
// float); Tag 0: of any numeric tag (`tag`), as a double.
template <uint8_t Tag>
[[gnu::always_inline]] inline auto element_at(uint8_t const* p, [[maybe_unused]] uint8_t tag) {
    if constexpr (Tag == 0) {
        switch (tag) {
        case tag::int_elem: return static_cast<double>(int_element_at(p));
        case tag::long_elem: return static_cast<double>(long_element_at(p));
        default: return static_cast<double>(single_element_at(p));
        }
    } else if constexpr (Tag == tag::int_elem) {
        return int_element_at(p);
    } else if constexpr (Tag == tag::long_elem) {
        return long_element_at(p);
    } else {
        return single_element_at(p);
    }
}

// The value of a numeric element of tag Tag (0: any) and Vars subscripts that are not
// constants (-1: any number), as element_at gives it.
template <uint8_t Tag, int Vars>
[[gnu::always_inline]] inline auto element_value(Runtime& rt, DecodedElement const& e) {
    uint32_t const at = Vars >= 0 ? element_offset_of<Vars>(rt, e) : element_offset(rt, e);
    return element_at<Tag>(rt.freespace.data() + at, e.tag);
}

inline double element_number(Runtime& rt, DecodedOperand const& o) { return element_value<0, -1>(rt, *o.element); }

// pick.template operator()<Tag, Vars>() for the element's tag and number of subscripts that
// are not constants: the one place that turns an element's shape into template arguments.
// A string element, or more than two such subscripts, gives Tag 0 and Vars -1.
template <typename Pick>
inline auto for_element_shape(DecodedElement const& e, Pick pick) {
    auto const by_vars = [&]<uint8_t Tag>() {
        switch (e.vars) {
        case 0: return pick.template operator()<Tag, 0>();
        case 1: return pick.template operator()<Tag, 1>();
        case 2: return pick.template operator()<Tag, 2>();
        default: return pick.template operator()<0, -1>();
        }
    };
    switch (e.tag) {
    case tag::int_elem: return by_vars.template operator()<tag::int_elem>();
    case tag::long_elem: return by_vars.template operator()<tag::long_elem>();
    case tag::single_elem: return by_vars.template operator()<tag::single_elem>();
    default: return pick.template operator()<0, -1>();
    }
}

// An element as a subscript of another, rounded to single first as the byte path's
// subscript reader rounds it (an integer is its own subscript: nothing to round). Each
// shape has its own reader, chosen when decoded; one whose place is not found at once from
// an integer subscript leaves the work to a reader of any shape, so that the quick one
// calls nothing and keeps no registers.
template <uint8_t Tag>
inline int32_t subscript_value_at(uint8_t const* p, uint8_t tag) {
    if constexpr (Tag == tag::int_elem) return element_at<Tag>(p, tag);
    else return subscript_from(SubscriptFrom::other, element_at<Tag>(p, tag));
}

[[gnu::noinline]] inline int32_t nested_subscript_of_any_shape(Runtime& rt, DecodedElement const& e) {
    return subscript_value_at<0>(rt.freespace.data() + element_offset(rt, e), e.tag);
}

template <uint8_t Tag, int Vars>
int32_t nested_subscript(Runtime& rt, DecodedElement const& e) {
    if constexpr (Vars >= 0 && Vars <= 1) {
        if (e.epoch == rt.array_epoch) [[likely]] {
            uint32_t at = e.first;
            if constexpr (Vars == 1) {
                DecodedSubscript const& sub = e.subs[0];
                if (sub.kind != OperandKind::int16) return nested_subscript_of_any_shape(rt, e);
                int32_t const s = *static_cast<int16_t const*>(sub.at);
                if (static_cast<uint32_t>(s) > e.upper[0]) [[unlikely]]
                    return nested_subscript_of_any_shape(rt, e);
                at += static_cast<uint32_t>(s) * e.stride[0];
            }
            return subscript_value_at<Tag>(rt.freespace.data() + at, e.tag);
        }
        return nested_subscript_of_any_shape(rt, e);
    } else {
        return subscript_value_at<Tag>(rt.freespace.data() + element_offset_of<Vars>(rt, e), e.tag);
    }
}

inline int32_t (*nested_subscript_reader(DecodedElement const& e))(Runtime&, DecodedElement const&) {
    return for_element_shape(e, []<uint8_t Tag, int Vars>() { return nested_subscript<Tag, Vars>; });
}

// ---- the values of decoded operands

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
    return is_unrounded_function(o.slot) ? result.number : static_cast<float>(result.number);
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
