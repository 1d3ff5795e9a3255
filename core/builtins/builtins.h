#pragma once
// Handlers of the built-in functions (operand tag 253) and of the statements of this
// subsystem: PRINT USING (226, 227, 230), RANDOMIZE (33) and the MID$ statement.
// Functions read their own argument operands from the code stream; numeric results go to
// result.number, texts to *result.text.
#include <cstdint>

#include "core/interp/decoded/expression_cache.h"

struct Runtime;
struct FnResult;
struct UsingField;

// String functions.
void rtfasc(Runtime& rt, uint16_t code, FnResult& result);
void rtflen(Runtime& rt, uint16_t code, FnResult& result);
void rtfval(Runtime& rt, uint16_t code, FnResult& result);
void rtfinstr(Runtime& rt, uint16_t code, FnResult& result);  // 22 with start, 23 without
void rtfchr(Runtime& rt, uint16_t code, FnResult& result);
void rtfright(Runtime& rt, uint16_t code, FnResult& result);
void rtfleft(Runtime& rt, uint16_t code, FnResult& result);
void rtfmid(Runtime& rt, uint16_t code, FnResult& result);
void rtfstr(Runtime& rt, uint16_t code, FnResult& result);
void rtfstring(Runtime& rt, uint16_t code, FnResult& result);
void rtfspace(Runtime& rt, uint16_t code, FnResult& result);
void rtfucase(Runtime& rt, uint16_t code, FnResult& result);

// The MID$ statement: the assignment has read the target marker (tag 253, code 104) and
// passes the replacement text; the target, start and count operands follow in the stream.
void rtsmid(Runtime& rt, uint8_t const* chars, uint32_t len);

// Numeric functions and RANDOMIZE.
// The numeric functions of one argument as value functions (INT, FIX, ABS, SIN, COS, TAN,
// ATN), for callers that already hold the argument; null for any other code. The result
// is a double that getdata rounds to single.
using UnaryNumeric = double (*)(Runtime&, double);
[[nodiscard]] UnaryNumeric unary_numeric(uint16_t code);
// The same function as the value of a decoded operand whose plain argument is of kind k.
[[nodiscard]] UnaryOperand unary_operand(uint16_t code, OperandKind k);

void rtfint(Runtime& rt, uint16_t code, FnResult& result);
void rtffix(Runtime& rt, uint16_t code, FnResult& result);
void rtfabs(Runtime& rt, uint16_t code, FnResult& result);
void rtfsin(Runtime& rt, uint16_t code, FnResult& result);
void rtfcos(Runtime& rt, uint16_t code, FnResult& result);
void rtftan(Runtime& rt, uint16_t code, FnResult& result);
void rtfatn(Runtime& rt, uint16_t code, FnResult& result);
void rtfrnd(Runtime& rt, uint16_t code, FnResult& result);
void rtrandomize(Runtime& rt, uint8_t opcode);

// Time and environment.
void rtftimer(Runtime& rt, uint16_t code, FnResult& result);
void rtftime(Runtime& rt, uint16_t code, FnResult& result);
void rtfdate(Runtime& rt, uint16_t code, FnResult& result);
void rtfcommand(Runtime& rt, uint16_t code, FnResult& result);
void rtfgetcurdir(Runtime& rt, uint16_t code, FnResult& result);
void rtfgetcurdir1(Runtime& rt, uint16_t code, FnResult& result);
void rtffreemem(Runtime& rt, uint16_t code, FnResult& result);
void rtfostype(Runtime& rt, uint16_t code, FnResult& result);

// PRINT USING: 226 installs the picture, 227 prints an item, 230 the last item.
void rtprintu(Runtime& rt, uint8_t opcode);
void rtprintuc(Runtime& rt, uint8_t opcode);
void printuinteger(Runtime& rt, float rtresult, UsingField const& field);
