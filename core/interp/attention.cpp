#include "core/interp/attention.h"

#include "core/interp/run_error.h"

void handle_attention(Runtime& rt) {
    switch (*rt.attention) {
    case attention_break: throw RunAbort{130, ""};
    case attention_term: throw RunAbort{143, ""};
    case attention_time_limit: throw RunAbort{124, "time limit reached"};
    default: break;
    }
    rt.jump_budget = 0;  // stays exhausted: every later check stops again
    rt.jump_countdown = rt.jump_chunk = 1;
    throw RunAbort{0, "statement budget exhausted"};
}

void check_attention(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
    // A long computation after some output: let the presenter draw what is waiting.
    if (rt.backend != nullptr) rt.backend->output_at_rest(rt);
    uint64_t used = rt.jump_chunk;
    if (rt.jump_budget <= used) {
        rt.jump_budget = 0;
        handle_attention(rt);
    }
    rt.jump_budget -= used;
    constexpr uint32_t chunk = 4096;
    rt.jump_chunk = static_cast<uint32_t>(rt.jump_budget < chunk ? rt.jump_budget : chunk);
    rt.jump_countdown = rt.jump_chunk;
}
