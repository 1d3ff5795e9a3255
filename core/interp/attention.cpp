#include "core/interp/attention.h"

#include "core/interp/run_error.h"

int stop_exit_code(int attention) {
    switch (attention) {
    case attention_break: return 130;
    case attention_term: return 143;
    case attention_time_limit: return 124;
    case attention_hangup: return 129;
    case attention_quit: return 131;
    case attention_output_gone: return 141;
    case attention_output_failed: return 74;
    default: return 0;
    }
}

char const* stop_note(int attention) {
    switch (attention) {
    case attention_time_limit: return "time limit reached";
    case attention_output_gone: return "standard output was closed by its reader";
    case attention_output_failed: return "cannot write standard output";
    default: return "";
    }
}

void handle_attention(Runtime& rt) {
    if (int a = *rt.attention; a != 0) throw RunAbort{stop_exit_code(a), stop_note(a)};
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
