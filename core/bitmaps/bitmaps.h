#pragma once
// The bitmap statements and functions: LOADBITMAP (35) draws a BMP file onto the screen,
// STOREBITMAP (36) saves a rectangle of it as one, BITMAPH (41) and BITMAPC (42) read a
// file's info header and colour table into a long array.
#include <cstdint>

struct Runtime;
struct FnResult;

void rtloadbitmap(Runtime& rt, uint8_t opcode);
void rtstorebitmap(Runtime& rt, uint8_t opcode);
void rtfbitmaph(Runtime& rt, uint16_t code, FnResult& result);
void rtfbitmapc(Runtime& rt, uint16_t code, FnResult& result);
