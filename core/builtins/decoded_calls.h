#pragma once
// String functions evaluated from arguments decoded once (DecodedOperand::call): the same
// values, errors and error positions as their handlers reading the code stream.
#include <cstdint>

#include "core/interp/decoded/expression_cache.h"
#include "core/store/values.h"

struct Runtime;
struct Text;

// INSTR(text, pattern) of a string variable or temporary and a variable, temporary or
// literal.
double instr_call(Runtime& rt, DecodedOperand const& o, Text* work);
// LEN(LEFT$(text, n)): `work` is null; a work text is taken when the text must be read.
double left_length_call(Runtime& rt, DecodedOperand const& o, Text* work);
// CHR$(n) of a plain number into *work; its length is the value.
double chr_call(Runtime& rt, DecodedOperand const& o, Text* work);
// MID$(text, start, count) into out: the text and start as in `o` (o.after where the
// arguments end), the count at count/count_kind.
void mid_call(Runtime& rt, DecodedOperand const& o, OperandKind count_kind, void const* count, Text& out);
// The same when the text is a variable's kept in one piece: the part where it lies (valid
// until the next store), without copying it. False, with nothing read, for any other text.
bool mid_in_one_piece(Runtime& rt, DecodedOperand const& o, OperandKind count_kind, void const* count,
                      uint8_t const*& part, uint32_t& n);
