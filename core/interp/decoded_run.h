#pragma once
// Running a decoded block, inline in the statements that run one: each record calls the
// handler chosen for it, then runpoint stands on the block's result operand.
#include "core/interp/expression_cache.h"
#include "core/runtime.h"

inline void run_decoded_block(Runtime& rt, DecodedBlock const& b) {
    for (DecodedRecord const *rec = b.records.get(), *end = rec + b.count; rec != end; ++rec) rec->run(rt, *rec);
    rt.runpoint = b.end;
}
