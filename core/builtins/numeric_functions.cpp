// INT, FIX, ABS, the trigonometric functions, RND and RANDOMIZE. Arithmetic is done in double
// on the argument as getdata delivers it; results are singles.
#include <cmath>
#include <iterator>
#include <utility>

#include "core/builtins/arguments.h"
#include "core/builtins/builtins.h"
#include "core/builtins/function_rules.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/functions.h"

namespace {

// The maths functions on a value, with the maths library's conditions raised as errors.
double sin_value(Runtime& rt, double x) { return checked_math(rt, std::sin(x), x); }
double cos_value(Runtime& rt, double x) { return checked_math(rt, std::cos(x), x); }
double tan_value(Runtime& rt, double x) { return checked_math(rt, std::tan(x), x); }
double atn_value(Runtime& rt, double x) { return checked_math(rt, std::atan(x), x); }
double int_of(Runtime&, double x) { return int_value(x); }
double fix_of(Runtime&, double x) { return fix_value(x); }
double abs_of(Runtime&, double x) { return std::fabs(to_single(x)); }

void unary_result(Runtime& rt, FnResult& result, UnaryNumeric f) { result.number = to_single(f(rt, number_argument(rt))); }

}  // namespace

namespace {

// The value function of each function the table marks as decoded `unary`.
struct UnaryRow {
    uint16_t code;
    UnaryNumeric f;
};
constexpr UnaryRow unary_rows[] = {{3, int_of},     {24, abs_of},    {25, fix_of},   {37, cos_value},
                                   {38, sin_value}, {39, tan_value}, {40, atn_value}};

constexpr bool unary_rows_match_the_table() {
    for (unsigned code = 0; code < function_table_detail::size; ++code) {
        bool listed = false;
        for (UnaryRow const& r : unary_rows) listed = listed || r.code == code;
        if (listed != (decoded_form(static_cast<uint16_t>(code)) == DecodedForm::unary)) return false;
    }
    return true;
}
static_assert(unary_rows_match_the_table(), "every function decoded as unary needs its value function here");

}  // namespace

UnaryNumeric unary_numeric(uint16_t code) {
    for (UnaryRow const& r : unary_rows)
        if (r.code == code) return r.f;
    return nullptr;
}

namespace {

// F applied to the plain argument of kind K, as getdata would deliver it; a maths error is
// reported just past the operand.
template <UnaryNumeric F, OperandKind K>
double unary_of_kind(Runtime& rt, DecodedOperand const& o) {
    double const x = plain_value_of<K>(o.at);
    rt.runpoint = o.after;
    return to_single(F(rt, x));
}

template <UnaryNumeric F>
UnaryOperand unary_for_kind(OperandKind k) {
    return for_plain_kind(k, []<OperandKind K>() -> UnaryOperand { return unary_of_kind<F, K>; });
}

template <std::size_t... I>
UnaryOperand unary_operand_of(uint16_t code, OperandKind k, std::index_sequence<I...>) {
    UnaryOperand f = nullptr;
    (void)((unary_rows[I].code == code ? (f = unary_for_kind<unary_rows[I].f>(k), true) : false) || ...);
    return f;
}

}  // namespace

UnaryOperand unary_operand(uint16_t code, OperandKind k) {
    return unary_operand_of(code, k, std::make_index_sequence<std::size(unary_rows)>());
}

void rtfint(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, int_of); }
void rtffix(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, fix_of); }
void rtfabs(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, abs_of); }
void rtfsin(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, sin_value); }
void rtfcos(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, cos_value); }
void rtftan(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, tan_value); }
void rtfatn(Runtime& rt, uint16_t, FnResult& result) { unary_result(rt, result, atn_value); }

// RND delivers 0 to 1, both included: 32767 / 32767.0 is exactly 1.
void rtfrnd(Runtime& rt, uint16_t, FnResult& result) {
    result.number = to_single(rnd_next(rt.rndseed) / 32767.0);
}

// RANDOMIZE evaluates its expression for its side effects only; the seed is the time in
// seconds, so two RANDOMIZE statements in the same second give the same sequence.
void rtrandomize(Runtime& rt, uint8_t) {
    skip_or_evaluate(rt);
    getdata_next(rt, nullptr);
    rt.rndseed = static_cast<uint32_t>(rt.host != nullptr ? rt.host->epoch_seconds() : std::time(nullptr));
}
