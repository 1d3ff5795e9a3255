/*
 * Sends each run-time error down one of two paths: noted in a program variable so that execution
 * goes on, or thrown as RunError with the current runpoint. The maths wrappers classify a finished
 * result and report through the same choice, so they can return after an error.
 */
#include "core/interp/errors.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/interp/run_error.h"
#include "core/runtime.h"
#include "core/store/values.h"

bool is_trapped(Runtime const& rt, unsigned number) { return number >= 1000 && rt.debuglevel == 5; }

void displayrterror(Runtime& rt, unsigned number) {
    if (is_trapped(rt, number)) {
        // With no single variables the number is dropped, yet the caller still carries on.
        if (!rt.runtimedvars.empty()) rt.runtimedvars[0] = static_cast<float>(number);
        return;
    }
    // Callers must set runpoint before reporting, since it becomes the error's position.
    throw RunError{number, rt.runpoint};
}

void fatal_error(Runtime& rt, unsigned number) { throw RunError{number, rt.runpoint}; }

void not_built_yet(Runtime& rt, char const* what, unsigned code, unsigned position) {
    std::fprintf(stderr, "dkqrun: %s (code %u) at %u is not supported by this run-time yet\n", what, code, position);
    throw RunError{err::bad_opcode, rt.runpoint};
}

namespace {

// The maths library's condition codes.
enum MathCondition : unsigned { domain = 1, singularity = 2, overflow = 3, underflow = 4 };

void raise_math(Runtime& rt, unsigned condition) { displayrterror(rt, 2000 + condition); }

}  // namespace

double checked_math(Runtime& rt, double result, double argument) {
    if (std::isnan(result) && !std::isnan(argument)) raise_math(rt, domain);
    else if (std::isinf(result) && std::isfinite(argument)) raise_math(rt, overflow);
    return result;
}

double checked_pow(Runtime& rt, double base, double exponent) {
    double r = std::pow(base, exponent);
    // For example, -8 ^ 0.5 raises 2001, 0 ^ -1 raises 2002, 10 ^ 400 raises 2003 and 10 ^ -400
    // raises 2004.
    if (std::isnan(r) && !std::isnan(base) && !std::isnan(exponent)) raise_math(rt, domain);
    else if (std::isinf(r) && std::isfinite(base) && std::isfinite(exponent))
        raise_math(rt, base == 0 ? singularity : overflow);
    else if (r == 0 && base != 0 && std::isfinite(base) && std::isfinite(exponent)) raise_math(rt, underflow);
    return r;
}
