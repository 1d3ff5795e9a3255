#pragma once
// The points where a run can be stopped from outside (see InterpState::attention).
#include "core/runtime.h"

// Throws RunAbort for a pending Ctrl-Break, SIGTERM or time limit, or an exhausted budget.
[[noreturn]] void handle_attention(Runtime& rt);

// Looks at attention and the budget; called when the countdown runs out.
void check_attention(Runtime& rt);

inline void loop_check(Runtime& rt) {
    if (--rt.jump_countdown == 0) [[unlikely]]
        check_attention(rt);
}
