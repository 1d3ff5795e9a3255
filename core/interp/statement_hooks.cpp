// Stand-ins for the MID$ statement and record-field stores until their subsystems provide
// them: weak, so the real definitions replace these at link time.
#include "core/interp/statement_hooks.h"

#include "core/interp/errors.h"
#include "core/runtime.h"

[[gnu::weak]] void rtsmid(Runtime& rt, uint8_t const*, uint32_t) {
    not_built_yet(rt, "MID$ statement", 104, rt.runpoint);
}

[[gnu::weak]] void putsbuffer(Runtime& rt, uint8_t, uint16_t, uint32_t, uint8_t const*, uint32_t, uint8_t opcode) {
    not_built_yet(rt, "record field assignment", opcode, rt.runpoint);
}
