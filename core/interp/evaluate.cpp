#include "core/interp/evaluate.h"

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/builtins/decoded_calls.h"
#include "core/builtins/function_rules.h"
#include "core/interp/code_stream.h"
#include "core/interp/decoded/decoded_run.h"
#include "core/interp/errors.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/interp/functions.h"
#include "core/interp/operand_resolver.h"
#include "core/runtime.h"
#include "core/store/arrays.h"
#include "core/store/compare.h"
#include "core/store/nested_operand.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

enum Operator : uint8_t {
    op_mul = 42, op_add = 43, op_sub = 45, op_div = 47, op_lt = 60, op_eq = 61, op_gt = 62,
    op_idiv = 92, op_pow = 94, op_or = 216, op_ge = 217, op_and = 218, op_le = 219, op_ne = 220
};

inline int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

inline int16_t& int_result(Runtime& rt, uint8_t r) {
    if (r >= InterpState::numeric_temporaries) [[unlikely]]
        fatal_error(rt, err::bad_temporary_index);
    return rt.istatementarea[r];
}

inline double& double_result(Runtime& rt, uint8_t r) {
    if (r >= InterpState::numeric_temporaries) [[unlikely]]
        fatal_error(rt, err::bad_temporary_index);
    return rt.statementarea[r];
}

// Integer mode takes its operands from four tags only; any other tag leaves the side with
// the value it had in the previous record.
inline void fetch_int(Runtime& rt, int16_t& value) {
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    PlainOperand o;
    switch (t) {
    case tag::int_var:
        (void)resolve_plain_of<tag::int_var>(rt, index, o);
        value = *static_cast<int16_t const*>(located(rt, o));
        break;
    case tag::int_const:
        (void)resolve_plain_of<tag::int_const>(rt, index, o);
        value = *static_cast<int16_t const*>(located(rt, o));
        break;
    case tag::int_temp:
        (void)resolve_plain_of<tag::int_temp>(rt, index, o);
        value = *static_cast<int16_t const*>(located(rt, o));
        break;
    case tag::int_elem: value = static_cast<int16_t>(getdata(rt, t, index, nullptr)); break;
    default: break;
    }
}

// Integer quotient with the run-time's division-by-zero rule; the one quotient that does not
// fit 16 bits (-32768 / -1) wraps.
inline bool int_divide(Runtime& rt, int32_t l, int32_t r, int16_t& out) {
    if (r == 0) {
        displayrterror(rt, err::division_by_zero);
        return false;
    }
    out = wrap16(l / r);
    return true;
}

// The integer operators that cannot fail, written once: the byte path's apply_int picks one
// by the record's operator on every run, the decoded handlers name theirs when the record is
// decoded.
template <uint8_t Op>
inline int16_t int_op(int16_t l, int16_t r) {
    if constexpr (Op == op_add) return wrap16(l + r);
    else if constexpr (Op == op_sub) return wrap16(l - r);
    else if constexpr (Op == op_mul) return wrap16(l * r);
    else if constexpr (Op == op_and) return static_cast<int16_t>(l & r);
    else if constexpr (Op == op_or) return static_cast<int16_t>(l | r);
    else if constexpr (Op == op_lt) return l < r ? -1 : 0;
    else if constexpr (Op == op_eq) return l == r ? -1 : 0;
    else if constexpr (Op == op_gt) return l > r ? -1 : 0;
    else if constexpr (Op == op_ge) return l >= r ? -1 : 0;
    else if constexpr (Op == op_le) return l <= r ? -1 : 0;
    else {
        static_assert(Op == op_ne, "int_op: an operator without a rule");
        return l != r ? -1 : 0;
    }
}

void apply_int(Runtime& rt, uint8_t op, uint8_t r, int16_t l, int16_t rv) {
    int16_t& out = int_result(rt, r);
    switch (op) {
    case op_add: out = int_op<op_add>(l, rv); break;
    case op_sub: out = int_op<op_sub>(l, rv); break;
    case op_mul: out = int_op<op_mul>(l, rv); break;
    case op_div:
    case op_idiv:
        if (!int_divide(rt, l, rv, out)) out = 0;
        break;
    case op_pow: {
        double p = checked_pow(rt, l, rv);
        double_result(rt, r) = p;
        out = to_int16(p);
        break;
    }
    case op_lt: out = int_op<op_lt>(l, rv); break;
    case op_eq: out = int_op<op_eq>(l, rv); break;
    case op_gt: out = int_op<op_gt>(l, rv); break;
    case op_ge: out = int_op<op_ge>(l, rv); break;
    case op_le: out = int_op<op_le>(l, rv); break;
    case op_ne: out = int_op<op_ne>(l, rv); break;
    case op_or: out = int_op<op_or>(l, rv); break;
    case op_and: out = int_op<op_and>(l, rv); break;
    default: break;  // unknown operator: operands read, nothing written
    }
}

void integer_record(Runtime& rt, uint8_t op, uint8_t r, int16_t& l, int16_t& rv) {
    fetch_int(rt, l);
    fetch_int(rt, rv);
    apply_int(rt, op, r, l, rv);
}

// One side of a floating-mode record.
struct Side {
    uint8_t tag;
    uint16_t index;
    uint32_t sarraye;
    double value;
    bool string;
    Text* text;  // the result of a string function
};

inline void fetch_float(Runtime& rt, Side& s, Text& buffer) {
    s.tag = code::byte(rt);
    s.index = code::word(rt);
    s.string = false;
    s.text = nullptr;
    if (PlainOperand o; resolve_plain(rt, s.tag, s.index, o)) {
        s.value = plain_value(o.kind, located(rt, o));
        return;
    }
    switch (s.tag) {
    case tag::string_var:
    case tag::string_temp:
    case tag::string_literal:
        // Texts are read in place by the concatenation or the comparison.
        s.value = 0;
        s.string = true;
        return;
    case tag::string_elem:
        s.sarraye = pointtoarrayelement(rt, s.tag, s.index);
        s.value = 0;
        s.string = true;
        return;
    case tag::function:
        s.value = getdata(rt, s.tag, s.index, &buffer);
        s.string = is_text_function(s.index);
        s.text = &buffer;
        return;
    default: s.value = getdata(rt, s.tag, s.index, nullptr); return;
    }
}

[[nodiscard]] constexpr bool int_tag(uint8_t t) { return t == tag::int_var || t == tag::int_elem || t == tag::int_const || t == tag::int_temp; }
[[nodiscard]] constexpr bool int_var_or_elem(uint8_t t) { return t == tag::int_var || t == tag::int_elem; }

// Whether a floating-mode record of `op` on operands tagged tl and tr writes an integer
// result (into istatementarea) rather than a double (into statementarea): the rule the byte
// path applies on every run and the decoder settles once per record. Integer division, the
// comparisons, OR and AND always give integers, the power never; + - * and / depend on the
// operand tags, and * on which side the integer stands.
[[nodiscard]] constexpr bool float_result_is_integer(uint8_t op, uint8_t tl, uint8_t tr) {
    switch (op) {
    case op_add: return int_tag(tl) && int_tag(tr);
    case op_sub:
    case op_div: return int_var_or_elem(tl) && int_var_or_elem(tr);
    case op_mul: return tr == tag::int_var || (tr == tag::int_elem && tl == tag::int_elem);
    case op_pow: return false;
    default: return true;
    }
}

void concatenate(Runtime& rt, Side const& l, Side const& r, uint8_t slot) {
    auto copy = [&](int addnew, Side const& s) {
        uint8_t const* chars = s.text != nullptr ? s.text->chars : nullptr;
        uint32_t len = s.text != nullptr ? s.text->len : 0;
        stringtosv(rt, addnew, s.tag, s.index, slot, s.sarraye, chars, len);
    };
    copy(0, l);
    copy(1, r);
}

void float_numeric(Runtime& rt, uint8_t op, uint8_t r, uint8_t tl, uint8_t tr, double L, double R) {
    switch (op) {
    case op_add:
        if (float_result_is_integer(op_add, tl, tr)) int_result(rt, r) = to_int16(L + R);
        else double_result(rt, r) = L + R;
        return;
    case op_sub:
        if (float_result_is_integer(op_sub, tl, tr)) int_result(rt, r) = to_int16(L - R);
        else double_result(rt, r) = L - R;
        return;
    case op_mul:
        if (float_result_is_integer(op_mul, tl, tr)) int_result(rt, r) = to_int16(L * R);
        else double_result(rt, r) = L * R;
        return;
    case op_div:
        if (float_result_is_integer(op_div, tl, tr)) {
            int16_t q = 0;
            if (R == 0) displayrterror(rt, err::division_by_zero);
            else q = to_int16(L / R);
            int_result(rt, r) = q;
        } else {
            double q = 0;
            if (R == 0) displayrterror(rt, err::division_by_zero);
            else q = L / R;
            double_result(rt, r) = q;
        }
        return;
    case op_idiv: {
        int16_t q = 0;
        if (!int_divide(rt, to_int16(L), to_int16(R), q)) q = 0;
        int_result(rt, r) = q;
        return;
    }
    case op_pow: double_result(rt, r) = checked_pow(rt, L, R); return;
    case op_lt: int_result(rt, r) = L < R ? -1 : 0; return;
    case op_eq: int_result(rt, r) = L == R ? -1 : 0; return;
    case op_gt: int_result(rt, r) = L > R ? -1 : 0; return;
    case op_ge: int_result(rt, r) = L >= R ? -1 : 0; return;
    case op_le: int_result(rt, r) = L <= R ? -1 : 0; return;
    case op_ne: int_result(rt, r) = L != R ? -1 : 0; return;
    case op_or: int_result(rt, r) = static_cast<int16_t>(to_int16(L) | to_int16(R)); return;
    case op_and: int_result(rt, r) = static_cast<int16_t>(to_int16(L) & to_int16(R)); return;
    default: return;
    }
}

void float_record(Runtime& rt, uint8_t op, uint8_t r) {
    Side l, rs;
    fetch_float(rt, l, *rt.name1);
    fetch_float(rt, rs, *rt.name2);
    if (!l.string) {
        float_numeric(rt, op, r, l.tag, rs.tag, l.value, rs.value);
        return;
    }
    if (op == op_add) {
        concatenate(rt, l, rs, r);
        return;
    }
    StringOperand a{l.tag, l.index, l.sarraye, l.text};
    StringOperand b{rs.tag, rs.index, rs.sarraye, rs.text};
    int c = comparestring(rt, a, b);  // the reference for the decoded records' compare_texts
    double L = c == 2 ? 1 : 0;
    double R = c == 1 ? 1 : 0;
    float_numeric(rt, op, r, l.tag, rs.tag, L, R);
}

// ---- decoded blocks

// Record handlers. The plain ones read their operands' storage directly; every record that
// can raise an error first puts runpoint where the byte path would have it.
template <typename T>
inline T load(OperandKind k, void const* p);
template <>
inline int16_t load<int16_t>(OperandKind, void const* p) { return *static_cast<int16_t const*>(p); }
template <>
inline double load<double>(OperandKind k, void const* p) { return plain_value(k, p); }

// How a record reads an operand: from plain storage, as an element of a shape fixed when
// decoded (its tag, and 0, 1 or 2 subscripts that are not constants: int0 .. single2), as an
// element of any shape, as one of the decoded function kinds, or (any) through
// decoded_value for every decoded kind. The kind is settled when the record is decoded, so
// the handler makes no choice at run time.
enum class Access : uint8_t {
    plain, element, function, unary, length, text_length, any,
    int0, int1, int2, long0, long1, long2, single0, single1, single2
};

constexpr bool shaped(Access a) { return a >= Access::int0; }
constexpr int shape_index(Access a) { return static_cast<int>(a) - static_cast<int>(Access::int0); }
constexpr uint8_t shape_tag(Access a) {
    return shape_index(a) < 3 ? tag::int_elem : shape_index(a) < 6 ? tag::long_elem : tag::single_elem;
}
constexpr int shape_vars(Access a) { return shape_index(a) % 3; }

template <uint8_t Tag, int Vars>
constexpr Access shaped_access() {
    if constexpr (Tag == 0 || Vars < 0) return Access::element;
    else {
        constexpr int base = Tag == tag::int_elem ? 0 : Tag == tag::long_elem ? 3 : 6;
        return static_cast<Access>(static_cast<int>(Access::int0) + base + Vars);
    }
}

Access access_of(DecodedOperand const& o) {
    switch (o.kind) {
    case OperandKind::element:
        return for_element_shape(*o.element, []<uint8_t Tag, int Vars>() { return shaped_access<Tag, Vars>(); });
    case OperandKind::function: return Access::function;
    case OperandKind::unary_function: return Access::unary;
    case OperandKind::string_length: return Access::length;
    case OperandKind::text_function_length: return Access::text_length;
    default: return o.kind < OperandKind::element ? Access::plain : Access::any;
    }
}

// The pairs of ways to read two operands that have handlers of their own: an element of a
// fixed shape beside a plain operand or an element of the same tag. Any other element beside
// it is read as an element of any shape (demoted).
constexpr bool paired(Access l, Access r) {
    auto const beside = [](Access a, Access b) { return b == Access::plain || (shaped(b) && shape_tag(b) == shape_tag(a)); };
    return (!shaped(l) || beside(l, r)) && (!shaped(r) || beside(r, l));
}

void demote(Access& l, Access& r) {
    if (!paired(l, r) && shaped(l)) l = Access::element;
    if (!paired(l, r) && shaped(r)) r = Access::element;
}

// pick.template operator()<A>() for the access a.
template <typename Pick>
RecordHandler with_access(Access a, Pick pick) {
    switch (a) {
    case Access::plain: return pick.template operator()<Access::plain>();
    case Access::element: return pick.template operator()<Access::element>();
    case Access::function: return pick.template operator()<Access::function>();
    case Access::unary: return pick.template operator()<Access::unary>();
    case Access::length: return pick.template operator()<Access::length>();
    case Access::text_length: return pick.template operator()<Access::text_length>();
    case Access::any: return pick.template operator()<Access::any>();
    case Access::int0: return pick.template operator()<Access::int0>();
    case Access::int1: return pick.template operator()<Access::int1>();
    case Access::int2: return pick.template operator()<Access::int2>();
    case Access::long0: return pick.template operator()<Access::long0>();
    case Access::long1: return pick.template operator()<Access::long1>();
    case Access::long2: return pick.template operator()<Access::long2>();
    case Access::single0: return pick.template operator()<Access::single0>();
    case Access::single1: return pick.template operator()<Access::single1>();
    case Access::single2: return pick.template operator()<Access::single2>();
    }
    return nullptr;
}

template <typename T, Access A>
[[gnu::always_inline]] inline T operand_value(Runtime& rt, DecodedOperand const& o) {
    if constexpr (A == Access::plain) return load<T>(o.kind, o.at);
    else if constexpr (shaped(A)) return static_cast<T>(element_value<shape_tag(A), shape_vars(A)>(rt, *o.element));
    else if constexpr (A == Access::element) return static_cast<T>(element_number(rt, o));
    else if constexpr (A == Access::function) return decoded_function_value(rt, o);
    else if constexpr (A == Access::unary) return decoded_unary_value(rt, o);
    else if constexpr (A == Access::length) return decoded_string_length(rt, o);
    else if constexpr (A == Access::text_length) return decoded_text_function_length(rt, o);
    else return decoded_value(rt, o);
}

// An element of a fixed place (no subscripts but constants).
constexpr bool fixed(Access a) { return shaped(a) && shape_vars(a) == 0; }

// An element of a fixed shape read by the slow way: as an element of any shape.
constexpr Access slow(Access a) { return shaped(a) ? Access::element : a; }

template <typename T, Access A>
[[gnu::always_inline]] inline bool quick_operand(Runtime& rt, DecodedOperand const& o, T& v) {
    if constexpr (shaped(A)) {
        uint32_t at;
        if (!quick_offset<shape_vars(A)>(rt, *o.element, at)) return false;
        v = static_cast<T>(element_at<shape_tag(A)>(rt.freespace.data() + at, shape_tag(A)));
    } else {
        v = operand_value<T, A>(rt, o);
    }
    return true;
}

// Reads both operands, left first. With an element of a fixed place among them and no
// operand but plain ones and such elements, false when an element is not found at once: the
// record is then run again by its handler for slow(L), slow(R), which reads the elements
// the general way with their errors (reading plain operands and elements twice changes
// nothing), and the quick way calls nothing. Elements with subscripts that change keep
// their slow way inline: a subscript that is an element calls its reader anyway.
template <typename T, Access L, Access R>
[[gnu::always_inline]] inline bool read_operands(Runtime& rt, DecodedRecord const& rec, T& l, T& r) {
    constexpr bool quick = (shaped(L) || shaped(R)) && (L == Access::plain || fixed(L)) && (R == Access::plain || fixed(R));
    if constexpr (quick) {
        return quick_operand<T, L>(rt, rec.left, l) && quick_operand<T, R>(rt, rec.right, r);
    } else {
        l = operand_value<T, L>(rt, rec.left);
        r = operand_value<T, R>(rt, rec.right);
        return true;
    }
}

// A handler called where flatten would inline it: the slow way of a record stays a call.
template <RecordHandler H>
[[gnu::noinline]] void out_of_line(Runtime& rt, DecodedRecord const& rec) {
    H(rt, rec);
}

// The handlers below are many small instantiations in one file, where the compiler's budget
// for inlining runs out before it reaches them all: flatten makes every one read its
// operands inline (the calls marked noinline stay calls).

// Integer mode, and floating-mode comparisons, AND, OR and integer-result + - *.
template <uint8_t Op, typename T, Access L = Access::plain, Access R = Access::plain>
[[gnu::flatten]] void plain_int_record(Runtime& rt, DecodedRecord const& rec) {
    T l, r;
    if (!read_operands<T, L, R>(rt, rec, l, r)) [[unlikely]]
        return out_of_line<plain_int_record<Op, T, slow(L), slow(R)>>(rt, rec);
    if constexpr (std::is_same_v<T, int16_t>) {
        *static_cast<int16_t*>(rec.out) = int_op<Op>(l, r);
    } else if constexpr (Op == op_add || Op == op_sub || Op == op_mul) {
        double v = Op == op_add ? l + r : Op == op_sub ? l - r : l * r;
        *static_cast<int16_t*>(rec.out) = to_int16(v);
    } else if constexpr (Op == op_and || Op == op_or) {
        *static_cast<int16_t*>(rec.out) = int_op<Op>(to_int16(l), to_int16(r));
    } else {
        bool c = Op == op_lt ? l < r : Op == op_eq ? l == r : Op == op_gt ? l > r : Op == op_ge ? l >= r : Op == op_le ? l <= r : l != r;
        *static_cast<int16_t*>(rec.out) = c ? -1 : 0;
    }
    run_following(rt, rec);
}

// Floating mode with a double result.
template <uint8_t Op, Access L, Access R>
[[gnu::flatten]] void plain_double_record(Runtime& rt, DecodedRecord const& rec) {
    double l, r;
    if (!read_operands<double, L, R>(rt, rec, l, r)) [[unlikely]]
        return out_of_line<plain_double_record<Op, slow(L), slow(R)>>(rt, rec);
    *static_cast<double*>(rec.out) = Op == op_add ? l + r : Op == op_sub ? l - r : l * r;
    run_following(rt, rec);
}

void general_int_record(Runtime& rt, DecodedRecord const& rec) {
    int16_t l = *static_cast<int16_t const*>(rec.left.at);
    int16_t rv = *static_cast<int16_t const*>(rec.right.at);
    rt.runpoint = rec.right.after;
    apply_int(rt, rec.op, rec.r, l, rv);
    run_following(rt, rec);
}

// An integer-mode record of / \\ or ^ with an element operand.
void element_int_record(Runtime& rt, DecodedRecord const& rec) {
    auto const l = static_cast<int16_t>(decoded_value(rt, rec.left));
    auto const rv = static_cast<int16_t>(decoded_value(rt, rec.right));
    rt.runpoint = rec.right.after;
    apply_int(rt, rec.op, rec.r, l, rv);
    run_following(rt, rec);
}

void general_float_record(Runtime& rt, DecodedRecord const& rec) {
    double L = decoded_value(rt, rec.left);
    double R = decoded_value(rt, rec.right);
    rt.runpoint = rec.right.after;
    float_numeric(rt, rec.op, rec.r, rec.left.tag, rec.right.tag, L, R);
    run_following(rt, rec);
}

// The records whose result is an integer, by operator: + - *, AND, OR and the comparisons
// (null for the others).
template <typename T, Access L = Access::plain, Access R = Access::plain>
RecordHandler int_handler(uint8_t op) {
    switch (op) {
    case op_add: return plain_int_record<op_add, T, L, R>;
    case op_sub: return plain_int_record<op_sub, T, L, R>;
    case op_mul: return plain_int_record<op_mul, T, L, R>;
    case op_lt: return plain_int_record<op_lt, T, L, R>;
    case op_eq: return plain_int_record<op_eq, T, L, R>;
    case op_gt: return plain_int_record<op_gt, T, L, R>;
    case op_ge: return plain_int_record<op_ge, T, L, R>;
    case op_le: return plain_int_record<op_le, T, L, R>;
    case op_ne: return plain_int_record<op_ne, T, L, R>;
    case op_and: return plain_int_record<op_and, T, L, R>;
    case op_or: return plain_int_record<op_or, T, L, R>;
    default: return nullptr;
    }
}

// + - * with a double result.
template <Access L, Access R>
RecordHandler double_handler(uint8_t op) {
    return op == op_add ? plain_double_record<op_add, L, R> : op == op_sub ? plain_double_record<op_sub, L, R> : plain_double_record<op_mul, L, R>;
}

// Chooses Pick<L, R>::of(op, integer), the handler for the ways the two operands are read.
template <template <Access, Access> class Pick>
RecordHandler by_access(Access l, Access r, uint8_t op, bool integer) {
    demote(l, r);
    return with_access(l, [&]<Access L>() {
        return with_access(r, [&]<Access R>() -> RecordHandler {
            if constexpr (paired(L, R)) return Pick<L, R>::of(op, integer);
            else return nullptr;  // demoted above
        });
    });
}

// A floating-mode record with an integer result (integer) or a double one.
template <Access L, Access R>
struct ArithmeticHandler {
    static RecordHandler of(uint8_t op, bool integer) { return integer ? int_handler<double, L, R>(op) : double_handler<L, R>(op); }
};

template <uint8_t Op, OperandKind L, OperandKind R>
void typed_double_record(Runtime& rt, DecodedRecord const& rec) {
    double l = plain_value_of<L>(rec.left.at);
    double r = plain_value_of<R>(rec.right.at);
    *static_cast<double*>(rec.out) = Op == op_add ? l + r : Op == op_sub ? l - r : l * r;
    run_following(rt, rec);
}

template <uint8_t Op>
RecordHandler typed_double_for(OperandKind l, OperandKind r) {
    return for_plain_kind(l, [r]<OperandKind L>() {
        return for_plain_kind(r, []<OperandKind R>() -> RecordHandler { return typed_double_record<Op, L, R>; });
    });
}

RecordHandler typed_double_handler(uint8_t op, OperandKind l, OperandKind r) {
    return op == op_add ? typed_double_for<op_add>(l, r) : op == op_sub ? typed_double_for<op_sub>(l, r) : typed_double_for<op_mul>(l, r);
}

bool plain_kind(OperandKind k) { return k < OperandKind::element; }

// Floating-mode division with a double result; a zero divisor is reported as the general
// record reports it (with both operands read, as there).
[[gnu::always_inline]] inline void store_quotient(Runtime& rt, DecodedRecord const& rec, double l, double r) {
    double q = 0;
    if (r == 0) [[unlikely]] {
        rt.runpoint = rec.right.after;
        displayrterror(rt, err::division_by_zero);
    } else {
        q = l / r;
    }
    *static_cast<double*>(rec.out) = q;
    run_following(rt, rec);
}

template <Access L, Access R>
[[gnu::flatten]] void quotient_record(Runtime& rt, DecodedRecord const& rec) {
    double l, r;
    if (!read_operands<double, L, R>(rt, rec, l, r)) [[unlikely]]
        return out_of_line<quotient_record<slow(L), slow(R)>>(rt, rec);
    store_quotient(rt, rec, l, r);
}

template <Access L, Access R>
struct QuotientHandler {
    static RecordHandler of(uint8_t, bool) { return quotient_record<L, R>; }
};

// The same for two plain operands whose kinds are fixed at decode time.
template <OperandKind L, OperandKind R>
void typed_quotient_record(Runtime& rt, DecodedRecord const& rec) {
    store_quotient(rt, rec, plain_value_of<L>(rec.left.at), plain_value_of<R>(rec.right.at));
}

RecordHandler typed_quotient_handler(OperandKind l, OperandKind r) {
    return for_plain_kind(l, [r]<OperandKind L>() {
        return for_plain_kind(r, []<OperandKind R>() -> RecordHandler { return typed_quotient_record<L, R>; });
    });
}

// A plain operand of a kind fixed at decode time beside a function of one of the decoded
// kinds (A), for the double results of + - * and /: PlainLeft tells which side is plain.
template <OperandKind K, Access A, bool PlainLeft>
[[gnu::always_inline]] inline void mixed_operands(Runtime& rt, DecodedRecord const& rec, double& l, double& r) {
    if constexpr (PlainLeft) {
        l = plain_value_of<K>(rec.left.at);
        r = operand_value<double, A>(rt, rec.right);
    } else {
        l = operand_value<double, A>(rt, rec.left);
        r = plain_value_of<K>(rec.right.at);
    }
}

template <uint8_t Op, OperandKind K, Access A, bool PlainLeft>
[[gnu::flatten]] void mixed_double_record(Runtime& rt, DecodedRecord const& rec) {
    double l, r;
    mixed_operands<K, A, PlainLeft>(rt, rec, l, r);
    *static_cast<double*>(rec.out) = Op == op_add ? l + r : Op == op_sub ? l - r : l * r;
    run_following(rt, rec);
}

template <OperandKind K, Access A, bool PlainLeft>
[[gnu::flatten]] void mixed_quotient_record(Runtime& rt, DecodedRecord const& rec) {
    double l, r;
    mixed_operands<K, A, PlainLeft>(rt, rec, l, r);
    store_quotient(rt, rec, l, r);
}

bool function_access(Access a) {
    return a == Access::function || a == Access::unary || a == Access::length || a == Access::text_length;
}

// The handler for a record with one plain operand and one function operand (op + - * or /
// with a double result), null for any other pair.
template <bool PlainLeft>
RecordHandler mixed_handler_for(uint8_t op, OperandKind plain, Access a) {
    auto pick = [op]<OperandKind K, Access A>() -> RecordHandler {
        switch (op) {
        case op_add: return mixed_double_record<op_add, K, A, PlainLeft>;
        case op_sub: return mixed_double_record<op_sub, K, A, PlainLeft>;
        case op_mul: return mixed_double_record<op_mul, K, A, PlainLeft>;
        default: return mixed_quotient_record<K, A, PlainLeft>;
        }
    };
    return for_plain_kind(plain, [&]<OperandKind K>() -> RecordHandler {
        switch (a) {
        case Access::function: return pick.template operator()<K, Access::function>();
        case Access::unary: return pick.template operator()<K, Access::unary>();
        case Access::length: return pick.template operator()<K, Access::length>();
        default: return pick.template operator()<K, Access::text_length>();
        }
    });
}

RecordHandler mixed_handler(DecodedRecord const& rec) {
    Access const l = access_of(rec.left), r = access_of(rec.right);
    if (l == Access::plain && function_access(r)) return mixed_handler_for<true>(rec.op, rec.left.kind, r);
    if (r == Access::plain && function_access(l)) return mixed_handler_for<false>(rec.op, rec.right.kind, l);
    return nullptr;
}

void byte_float_record(Runtime& rt, DecodedRecord const& rec) {
    rt.runpoint = rec.left.args_at;
    float_record(rt, rec.op, rec.r);
    run_following(rt, rec);
}



}  // namespace




namespace {

// Integer mode reads only integer elements: plain, of a fixed shape, of any shape.
template <typename Pick>
RecordHandler with_integer_access(Access a, Pick pick) {
    switch (a) {
    case Access::plain: return pick.template operator()<Access::plain>();
    case Access::int0: return pick.template operator()<Access::int0>();
    case Access::int1: return pick.template operator()<Access::int1>();
    case Access::int2: return pick.template operator()<Access::int2>();
    case Access::element: return pick.template operator()<Access::element>();
    default: return pick.template operator()<Access::any>();
    }
}

// An integer-mode record with an element operand, each side read as its kind says (null
// for / \\ and ^).
RecordHandler integer_element_handler(DecodedRecord const& rec) {
    uint8_t const op = rec.op;
    return with_integer_access(access_of(rec.left), [op, &rec]<Access L>() {
        return with_integer_access(access_of(rec.right), [op]<Access R>() { return int_handler<int16_t, L, R>(op); });
    });
}

}  // namespace

void choose_record_handler(Runtime& rt, DecodedRecord& rec) {
    uint8_t tl = rec.left.tag, tr = rec.right.tag;
    rec.out = &rt.istatementarea[rec.r];
    if (rec.integer_mode) {
        bool const elements = !plain_kind(rec.left.kind) || !plain_kind(rec.right.kind);
        RecordHandler h = nullptr;
        if (elements) {
            h = integer_element_handler(rec);
            rec.run = h != nullptr ? h : element_int_record;
            return;
        }
        h = int_handler<int16_t>(rec.op);
        rec.run = h != nullptr ? h : general_int_record;
        return;
    }
    rec.run = general_float_record;
    bool const any = !plain_kind(rec.left.kind) || !plain_kind(rec.right.kind);
    bool const integer = float_result_is_integer(rec.op, tl, tr);
    switch (rec.op) {
    case op_add:
    case op_sub:
    case op_mul: {
        if (!integer) rec.out = &rt.statementarea[rec.r];
        if (!any) rec.run = integer ? int_handler<double>(rec.op) : typed_double_handler(rec.op, rec.left.kind, rec.right.kind);
        else if (RecordHandler h = integer ? nullptr : mixed_handler(rec)) rec.run = h;
        else rec.run = by_access<ArithmeticHandler>(access_of(rec.left), access_of(rec.right), rec.op, integer);
        return;
    }
    case op_div:
        // Integer quotients keep the general record.
        if (!integer) {
            rec.out = &rt.statementarea[rec.r];
            if (!any) rec.run = typed_quotient_handler(rec.left.kind, rec.right.kind);
            else if (RecordHandler h = mixed_handler(rec)) rec.run = h;
            else rec.run = by_access<QuotientHandler>(access_of(rec.left), access_of(rec.right), rec.op, false);
        }
        return;
    case op_lt:
    case op_eq:
    case op_gt:
    case op_ge:
    case op_le:
    case op_ne:
    case op_and:
    case op_or:
        rec.run = any ? by_access<ArithmeticHandler>(access_of(rec.left), access_of(rec.right), rec.op, integer) : int_handler<double>(rec.op);
        return;
    default: return;
    }
}

namespace {

// The right operand of a concatenation: a string function runs into a work text (null for
// the other kinds, which are read where they are).
Text const* concatenation_right(Runtime& rt, DecodedRecord const& rec) {
    if (rec.right.kind != OperandKind::text_function) return nullptr;
    rt.runpoint = rec.right.args_at;
    Text& buffer = *rt.name2;
    buffer.len = 0;
    if (rec.right.call != nullptr) {  // plain arguments: no nesting check, as for numeric calls
        rec.right.call(rt, rec.right, &buffer);
        return &buffer;
    }
    NestedOperand nested(rt);
    FnResult result;
    result.text = &buffer;
    rec.right.fn(rt, rec.right.slot, result);
    return &buffer;
}

// The byte path reads both operands (running a string function on the right) before the
// copy of the left one and the append of the right one.
void concatenation_record(Runtime& rt, DecodedRecord const& rec) {
    Text const* right = concatenation_right(rt, rec);
    rt.runpoint = rec.right.after;
    stringtosv(rt, 0, rec.left.tag, rec.left.slot, rec.r, 0, nullptr, 0);
    if (right != nullptr) stringtosv(rt, 1, tag::function, rec.right.slot, rec.r, 0, right->chars, right->len);
    else stringtosv(rt, 1, rec.right.tag, rec.right.slot, rec.r, 0, nullptr, 0);
    run_following(rt, rec);
}

// The same, then the store of the temporary into the variable that was its left operand.
void concatenation_onto_variable(Runtime& rt, DecodedRecord const& rec) {
    Text const* right = concatenation_right(rt, rec);
    rt.runpoint = rec.right.after;
    uint16_t const end = static_cast<StringAssignment const*>(rec.out)->end;
    if (right != nullptr)
        concatenate_onto_variable(rt, rec.left.slot, rec.r, tag::function, rec.right.slot, right->chars, right->len, end);
    else concatenate_onto_variable(rt, rec.left.slot, rec.r, rec.right.tag, rec.right.slot, nullptr, 0, end);
    run_following(rt, rec);
}

// The same for A = A + CHR$(n) of a plain number: the character is made here, by CHR$'s rule
// (chr_code), and CHR$ of a plain number cannot fail, so no position in between is ever
// reported.
void chr_concatenation_onto_variable(Runtime& rt, DecodedRecord const& rec) {
    Text& buffer = *rt.name2;
    buffer.chars[0] = chr_code(plain_value(rec.right.sub_kind, rec.right.at));
    buffer.len = 1;
    rt.runpoint = rec.right.after;
    uint16_t const end = static_cast<StringAssignment const*>(rec.out)->end;
    concatenate_char_onto_variable(rt, rec.left.slot, rec.r, rec.right.slot, buffer.chars, end);
    run_following(rt, rec);
}

// The operands of a text comparison record, told apart when it is decoded.
// element_one: an element of one subscript that is not a constant, whose place is found
// inline; element: of any other shape.
enum class TextSide : uint8_t { var, temp, literal, element, element_one };

TextSide side_of(DecodedOperand const& o) {
    if (o.kind == OperandKind::text_element) return o.element->vars == 1 ? TextSide::element_one : TextSide::element;
    return o.tag == tag::string_var ? TextSide::var : o.tag == tag::string_temp ? TextSide::temp : TextSide::literal;
}

template <TextSide S>
constexpr uint8_t tag_of_side = S == TextSide::var ? tag::string_var : S == TextSide::temp ? tag::string_temp
                                : S == TextSide::literal ? tag::string_literal : tag::string_elem;

// Where an element operand's descriptor lies (its subscripts raise their errors here); 0 for
// the other sides.
template <TextSide S>
[[gnu::always_inline]] inline uint32_t element_at(Runtime& rt, DecodedOperand const& o) {
    if constexpr (S == TextSide::element) return element_offset(rt, *o.element);
    else if constexpr (S == TextSide::element_one) return element_offset_of<1>(rt, *o.element);
    else return 0;
}

// For each comparison operator, bit c set when comparestring's answer c makes it true: the
// answer turned into the numbers float_record compares (1 and 0 when the left text sorts
// last, 0 and 1 when it sorts first, 0 and 0 when they are equal).
constexpr std::array<uint8_t, 256> truth_of_answer = [] {
    std::array<uint8_t, 256> t{};
    t[op_lt] = 0b010;
    t[op_eq] = 0b001;
    t[op_gt] = 0b100;
    t[op_ge] = 0b101;
    t[op_le] = 0b011;
    t[op_ne] = 0b110;
    return t;
}();

// A comparison of two texts read in place: both operands are located (an element's
// subscripts raise their errors there) before the texts are compared, as float_record
// fetches both sides before comparestring looks at either.
template <TextSide L, TextSide R>
void text_comparison_record(Runtime& rt, DecodedRecord const& rec) {
    uint32_t const l_at = element_at<L>(rt, rec.left);
    uint32_t const r_at = element_at<R>(rt, rec.right);
    rt.runpoint = rec.right.after;
    int const c = compare_texts(rt, tag_of_side<L>, rec.left.slot, l_at, tag_of_side<R>, rec.right.slot, r_at);
    *static_cast<int16_t*>(rec.out) = (truth_of_answer[rec.op] >> c & 1) != 0 ? -1 : 0;
    run_following(rt, rec);
}

template <TextSide L>
RecordHandler text_comparison_for(TextSide r) {
    switch (r) {
    case TextSide::var: return text_comparison_record<L, TextSide::var>;
    case TextSide::temp: return text_comparison_record<L, TextSide::temp>;
    case TextSide::literal: return text_comparison_record<L, TextSide::literal>;
    case TextSide::element_one: return text_comparison_record<L, TextSide::element_one>;
    default: return text_comparison_record<L, TextSide::element>;
    }
}

}  // namespace

void choose_concatenation(DecodedRecord& rec) { rec.run = concatenation_record; }

void choose_text_comparison(Runtime& rt, DecodedRecord& rec) {
    rec.out = &rt.istatementarea[rec.r];
    TextSide const r = side_of(rec.right);
    switch (side_of(rec.left)) {
    case TextSide::var: rec.run = text_comparison_for<TextSide::var>(r); break;
    case TextSide::temp: rec.run = text_comparison_for<TextSide::temp>(r); break;
    case TextSide::literal: rec.run = text_comparison_for<TextSide::literal>(r); break;
    case TextSide::element_one: rec.run = text_comparison_for<TextSide::element_one>(r); break;
    default: rec.run = text_comparison_for<TextSide::element>(r); break;
    }
}

bool concatenates_onto(DecodedRecord const& rec, uint16_t var, uint16_t temp) {
    return rec.run == concatenation_record && rec.left.tag == tag::string_var && rec.left.slot == var && rec.r == temp;
}

void choose_concatenation_onto_variable(DecodedRecord& rec, StatementPlan const* plan) {
    bool const chr = rec.right.kind == OperandKind::text_function && rec.right.call == chr_call;
    rec.run = chr ? chr_concatenation_onto_variable : concatenation_onto_variable;
    rec.out = const_cast<StatementPlan*>(plan);
}

void end_of_records(Runtime&, DecodedRecord const&) {}

void choose_byte_record(DecodedRecord& rec, uint16_t at) {
    rec.left.args_at = at;
    rec.run = byte_float_record;
}

void evaluate(Runtime& rt, uint8_t rtcmd) {
    (void)rtcmd;
    if (DecodedBlock const* b = rt.exprcache.find(rt, rt.runpoint)) {
        run_decoded_block(rt, *b);
        return;
    }
    ++rt.runpoint;  // lead byte
    int16_t left = 0, right = 0;
    while (true) {
        uint8_t op = code::byte(rt);
        if (op == code::end_of_expression) return;
        uint8_t mode = code::byte(rt);
        uint8_t r = code::byte(rt);
        if (mode == 1) integer_record(rt, op, r, left, right);
        else float_record(rt, op, r);
        // Past the code there are only zero bytes, which read as records for ever.
        if (rt.runpoint > rt.codelength + 2) [[unlikely]]
            fatal_error(rt, err::expression_past_code);
    }
}

namespace {

// One operand with its subscripts (elements) or arguments (functions) when `extras`; an
// integer-mode record reads only its element operands' subscripts.
void skip_operand(Runtime& rt, bool extras) {
    NestedOperand nested(rt);
    uint8_t const t = code::byte(rt);
    uint16_t const index = code::word(rt);
    if (!extras) return;
    if (t == tag::single_elem || t == tag::string_elem || t == tag::int_elem || t == tag::long_elem) {
        for (uint8_t n = code::byte(rt); n > 0; --n) skip_operand(rt, true);
    } else if (t == tag::function) {
        for (char const* a = function_arguments(index); *a != 0; ++a) skip_operand(rt, true);
    }
    if (rt.runpoint > rt.codelength + 2) [[unlikely]]
        fatal_error(rt, err::expression_past_code);
}

}  // namespace

void skip_expression(Runtime& rt) {
    ++rt.runpoint;  // lead byte
    while (true) {
        uint8_t const op = code::byte(rt);
        if (op == code::end_of_expression) break;
        bool const integer_mode = code::byte(rt) == 1;
        ++rt.runpoint;  // result slot
        for (int side = 0; side < 2; ++side) {
            bool const element = rt.runtime[rt.runpoint] == tag::int_elem;
            skip_operand(rt, !integer_mode || element);
        }
        if (rt.runpoint > rt.codelength + 2) [[unlikely]]
            fatal_error(rt, err::expression_past_code);
    }
    skip_operand(rt, true);
}

void skip_or_evaluate(Runtime& rt) {
    if (rt.runtime[static_cast<uint16_t>(rt.runpoint + 1)] == code::end_of_expression)
        rt.runpoint = static_cast<uint16_t>(rt.runpoint + 2);
    else
        evaluate(rt, 0);
}

int16_t getintresult(Runtime& rt) {
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    if (PlainOperand o; resolve_plain(rt, t, index, o)) {
        void const* at = located(rt, o);
        return o.kind == OperandKind::int16 ? *static_cast<int16_t const*>(at) : to_int16(plain_value(o.kind, at));
    }
    switch (t) {
    case tag::string_var:
    case tag::string_literal: return 0;
    case tag::string_elem: (void)pointtoarrayelement(rt, t, index); return 0;
    default: return to_int16(getdata(rt, t, index, nullptr));
    }
}

double getdresult(Runtime& rt) {
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    return getdata(rt, t, index, nullptr);
}

uint32_t getstringresult(Runtime& rt, Text& buffer) {
    getdata_next(rt, &buffer);
    return buffer.len;
}

int16_t eval_int(Runtime& rt, uint8_t rtcmd) {
    (void)rtcmd;
    skip_or_evaluate(rt);
    return getintresult(rt);
}

double eval_double(Runtime& rt, uint8_t rtcmd) {
    (void)rtcmd;
    skip_or_evaluate(rt);
    return getdresult(rt);
}

uint32_t eval_string(Runtime& rt, uint8_t rtcmd, Text& buffer) {
    (void)rtcmd;
    skip_or_evaluate(rt);
    return getstringresult(rt, buffer);
}
