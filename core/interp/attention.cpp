#include "core/interp/attention.h"

#include "core/interp/run_error.h"

void handle_attention(Runtime& rt) {
    switch (*rt.attention) {
    case attention_break: throw RunAbort{130, ""};
    case attention_term: throw RunAbort{143, ""};
    case attention_time_limit: throw RunAbort{124, "time limit reached"};
    default: break;
    }
    rt.jump_budget = 1;  // stays exhausted: every later check stops again
    throw RunAbort{0, "statement budget exhausted"};
}
