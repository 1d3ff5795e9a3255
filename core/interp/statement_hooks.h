#pragma once
// Store paths of the assignment that belong to other subsystems: the MID$ statement and
// assignments into record fields.
#include <cstdint>

struct Runtime;

// MID$ statement: the target, start and count operands follow in the code stream.
void rtsmid(Runtime& rt, uint8_t const* chars, uint32_t len);

// Assignment 252 into a string variable (tag 2) or element (tag 5, at sarraye) that FIELD
// tied to a record buffer.
void putsbuffer(Runtime& rt, uint8_t tag, uint16_t index, uint32_t sarraye, uint8_t const* chars, uint32_t len,
                uint8_t opcode);
