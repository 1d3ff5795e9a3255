#include "core/interp/attention.h"

#include "core/interp/run_error.h"

void handle_attention(Runtime& rt) {
    switch (*rt.attention) {
    case attention_break: throw RunAbort{130, ""};
    case attention_term: throw RunAbort{143, ""};
    case attention_time_limit: throw RunAbort{124, "time limit reached"};
    default: break;
    }
    rt.poll_budget = 0;  // stays exhausted: every later check stops again
    rt.poll_countdown = rt.poll_chunk = 1;
    throw RunAbort{0, "statement budget exhausted"};
}

namespace {

// Stops, then a new countdown: whatever the caller does next (a nested run among it) counts
// from a fresh start.
void stop_or_restart_countdown(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
    uint64_t used = rt.poll_chunk;
    if (rt.poll_budget <= used) {
        rt.poll_budget = 0;
        handle_attention(rt);
    }
    rt.poll_budget -= used;
    uint32_t const chunk = rt.poll_interval;
    rt.poll_chunk = static_cast<uint32_t>(rt.poll_budget < chunk ? rt.poll_budget : chunk);
    rt.poll_countdown = rt.poll_chunk;
}

}  // namespace

void check_attention(Runtime& rt) {
    stop_or_restart_countdown(rt);
    // A long computation after some output: let the presenter draw what is waiting.
    rt.text->output_at_rest(rt);
}

void poll_between_statements(Runtime& rt) {
    stop_or_restart_countdown(rt);
    if (rt.backend != nullptr && rt.backend->poll(rt)) rt.done = 1;
    rt.text->output_at_rest(rt);
}
