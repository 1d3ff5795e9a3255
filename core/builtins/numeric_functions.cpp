// INT, FIX, ABS, the trigonometric functions, RND and RANDOMIZE. Arithmetic is done in double
// on the argument as getdata delivers it; results are singles.
#include <cmath>

#include "core/builtins/arguments.h"
#include "core/builtins/builtins.h"
#include "core/builtins/function_rules.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"

namespace {

using MathFunction = double (*)(double);

void math_result(Runtime& rt, FnResult& result, MathFunction f) {
    double const x = number_argument(rt);
    result.number = to_single(checked_math(rt, f(x), x));
}

}  // namespace

void rtfint(Runtime& rt, uint16_t, FnResult& result) { result.number = int_value(number_argument(rt)); }

void rtffix(Runtime& rt, uint16_t, FnResult& result) { result.number = fix_value(number_argument(rt)); }

void rtfabs(Runtime& rt, uint16_t, FnResult& result) {
    result.number = std::fabs(to_single(number_argument(rt)));
}

void rtfsin(Runtime& rt, uint16_t, FnResult& result) { math_result(rt, result, [](double x) { return std::sin(x); }); }
void rtfcos(Runtime& rt, uint16_t, FnResult& result) { math_result(rt, result, [](double x) { return std::cos(x); }); }
void rtftan(Runtime& rt, uint16_t, FnResult& result) { math_result(rt, result, [](double x) { return std::tan(x); }); }
void rtfatn(Runtime& rt, uint16_t, FnResult& result) { math_result(rt, result, [](double x) { return std::atan(x); }); }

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
