#pragma once
// The expression evaluator: runs the compiler's operation records of one expression block
// and leaves runpoint on the block's result operand.
#include <cstdint>

struct Runtime;
struct Text;

void evaluate(Runtime& rt, uint8_t rtcmd);


// Runs the block when it has records, or steps over its lead and terminator bytes when not;
// either way runpoint ends on the result operand.
void skip_or_evaluate(Runtime& rt);

// Steps runpoint over a whole expression block (records and result operand, with their
// subscripts and arguments) without running any of it, reading each operand as far as the
// evaluator would. A statement that has raised a trapped error before reaching its later
// operands uses it to leave runpoint on the next statement.
void skip_expression(Runtime& rt);

// Read the result operand at runpoint (and its extras).
[[nodiscard]] int16_t getintresult(Runtime& rt);
[[nodiscard]] double getdresult(Runtime& rt);
uint32_t getstringresult(Runtime& rt, Text& buffer);

// Convenience for statements: evaluate one block and read it.
[[nodiscard]] int16_t eval_int(Runtime& rt, uint8_t rtcmd);
[[nodiscard]] double eval_double(Runtime& rt, uint8_t rtcmd);
uint32_t eval_string(Runtime& rt, uint8_t rtcmd, Text& buffer);
