#pragma once
// Run-time errors. Every error found while a program runs goes through displayrterror:
// numbers of 1000 and above are trapped when the program switched trapping on (the number
// lands in single variable 0 and displayrterror returns, so the caller finishes its
// statement with a neutral result); every other error throws RunError, which the host
// catches to report, clean up and exit with the number.
#include <cmath>

#include "core/interp/error_numbers.h"

struct Runtime;

void displayrterror(Runtime& rt, unsigned number);

// True when displayrterror would record `number` for the program instead of ending the run.
[[nodiscard]] bool is_trapped(Runtime const& rt, unsigned number);

// For conditions that can never be trapped (numbers below 1000).
[[noreturn]] void fatal_error(Runtime& rt, unsigned number);

// A statement or function that this run-time does not carry yet: error 999, with a note on
// standard error naming it and its code position.
[[noreturn]] void not_built_yet(Runtime& rt, char const* what, unsigned code, unsigned position);

// The maths library's condition report, rebuilt: C++ has no matherr hook, so callers check
// the result of each maths call. Raises 2000 + condition (1 domain, 2 singularity,
// 3 overflow, 4 underflow, 5 total and 6 partial loss of precision) when there is one.
// Returns the result unchanged so it can wrap the call.
double checked_math(Runtime& rt, double result, double argument);
double checked_pow(Runtime& rt, double base, double exponent);
