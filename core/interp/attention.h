#pragma once
// The points where a run can be stopped from outside (see InterpState::attention).
#include "core/runtime.h"

// Throws RunAbort for a pending Ctrl-Break, SIGTERM or time limit, or an exhausted budget.
[[noreturn]] void handle_attention(Runtime& rt);

inline void loop_check(Runtime& rt) {
    if (*rt.attention != 0 || --rt.jump_budget == 0) [[unlikely]]
        handle_attention(rt);
}
