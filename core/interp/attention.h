#pragma once
// The poll point. Before every statement (the interpreter loop, and every plan that runs the
// next statement inline) one countdown is decremented; when it runs out, the run looks
// outside: a pending stop (Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT, the time limit, standard
// output gone, an exhausted budget) ends it, the flavour polls (the mouse, the sound queue,
// the window's messages; it may end the run or run a nested routine), and the presenter may
// draw what is waiting. Every loop that waits looks at the stops in each round and counts
// down the same countdown; a wait that sleeps uses core/platform/stop_wait.h, which wakes
// the moment a stop comes.
#include "core/platform/stop_wait.h"
#include "core/runtime.h"

// Throws RunAbort for a pending stop (Ctrl-Break, SIGTERM, SIGHUP, SIGQUIT, the time limit,
// standard output gone) or an exhausted budget.
[[noreturn]] void handle_attention(Runtime& rt);

// The countdown ran out in a wait: attention, the budget, the presenter's draw.
void check_attention(Runtime& rt);

// The countdown ran out before a statement: the same, and the flavour's poll, which sets
// done when the run must end before the statement.
void poll_between_statements(Runtime& rt);

// Before every statement: false when the statement must not run (the poll ended the run).
[[nodiscard]] inline bool poll_point(Runtime& rt) {
    if (--rt.poll_countdown == 0) [[unlikely]] {
        poll_between_statements(rt);
        return rt.done == 0;
    }
    return true;
}

// In every loop that waits: a wait is no hot path, so a stop is looked at every round.
inline void loop_check(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
    if (--rt.poll_countdown == 0) [[unlikely]]
        check_attention(rt);
}

// Throws RunAbort when a stop is pending; for the end of waits and of the run.
inline void stop_if_pending(Runtime& rt) {
    if (*rt.attention != 0) [[unlikely]]
        handle_attention(rt);
}

// The exit code of a run ended by a stop of that reason, and its note for standard error
// (empty: the stop speaks for itself).
[[nodiscard]] int stop_exit_code(int attention);
[[nodiscard]] char const* stop_note(int attention);

// What the run's waits watch (core/platform/stop_wait.h).
[[nodiscard]] inline StopSource stop_source(Runtime& rt) { return {rt.attention, rt.stop_wake_fd, rt.stop_wake_write_fd}; }
