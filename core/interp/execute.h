#pragma once
#include <cstdint>

struct Runtime;

using StatementHandler = void (*)(Runtime&, uint8_t opcode);

// Runs statements from runpoint until done is set (level 0: the main run, with its resets)
// or a RETURN pops the nested-run marker (level 1).
void execute(Runtime& rt, int level);

// Runs the routine at `entry` as a nested run (level 1) from between two statements, as the
// ON PAINT routine runs: it ends at the RETURN that finds the nested-run marker, or when
// done is set. runpoint is back where it was afterwards.
void run_nested(Runtime& rt, uint16_t entry);

// Handlers run inline by the dispatcher and the control-flow statements.
void op_end(Runtime&, uint8_t);
void op_chain(Runtime&, uint8_t);
void op_let(Runtime&, uint8_t);
void op_goto(Runtime&, uint8_t);
void op_if(Runtime&, uint8_t);
void procgosub(Runtime&, uint8_t);
void op_return(Runtime&, uint8_t);
void procstop(Runtime&, uint8_t);
void procdata(Runtime&, uint8_t);
void op_restore(Runtime&, uint8_t);
void rtfread(Runtime&, uint8_t);
void op_for(Runtime&, uint8_t);
void op_next(Runtime&, uint8_t);
void op_printer_on(Runtime&, uint8_t);
void op_printer_off(Runtime&, uint8_t);
void op_error_mode(Runtime&, uint8_t);
void notyet(Runtime&, uint8_t);

// Decoded plans of the statement at `at` (an assignment, an IF), or null when the
// statement takes its handler's general path.
struct StatementPlan;
[[nodiscard]] StatementPlan const* plan_assignment(Runtime& rt, uint16_t at);
[[nodiscard]] StatementPlan const* plan_string_assignment(Runtime& rt, uint16_t at);  // LET only
[[nodiscard]] StatementPlan const* plan_text_assignment(Runtime& rt, uint16_t at);    // LET only
[[nodiscard]] StatementPlan const* plan_condition(Runtime& rt, uint16_t at);
