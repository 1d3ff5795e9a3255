#pragma once
// Handlers of the graphics statements and functions: SCREEN, LINE, PSET, PRESET, CIRCLE,
// PAINT, graphics GET and PUT, PALETTE, ON PAINT, the off-screen bitmap and font statements
// as far as the flavours share them, POINT, SYSTEM, the font metric and text width
// functions and FONT$. Each reads its operands and hands the values to the flavour's
// graphics side (core/platform/graphics_flavour.h).
#include <cstdint>

struct Runtime;
struct FnResult;
class GraphicsFlavour;

void rtscreen(Runtime& rt, uint8_t opcode);
void rtline(Runtime& rt, uint8_t opcode);
void rtpset(Runtime& rt, uint8_t opcode);  // 25 PSET, 26 PRESET
void rtcircle(Runtime& rt, uint8_t opcode);
void rtpaint(Runtime& rt, uint8_t opcode);
void rtgetg(Runtime& rt, uint8_t opcode);
void rtputg(Runtime& rt, uint8_t opcode);
void rtpalette(Runtime& rt, uint8_t opcode);
void proconpaint(Runtime& rt, uint8_t opcode);
void rtposition(Runtime& rt, uint8_t opcode);
void rtcreatefont(Runtime& rt, uint8_t opcode);
void rtselectfont(Runtime& rt, uint8_t opcode);
void rtcreatebitmap(Runtime& rt, uint8_t opcode);
void rtselectbitmap(Runtime& rt, uint8_t opcode);
void rtcopybits(Runtime& rt, uint8_t opcode);

void rtfpoint(Runtime& rt, uint16_t code, FnResult& result);   // 32: POINT(x, y)
void rtfpoint1(Runtime& rt, uint16_t code, FnResult& result);  // 33: POINT(n)
void rtffont(Runtime& rt, uint16_t code, FnResult& result);    // 34
void rtfsystem(Runtime& rt, uint16_t code, FnResult& result);  // 35
void rtftextwidth(Runtime& rt, uint16_t code, FnResult& result);  // 36
void rtffontd(Runtime& rt, uint16_t code, FnResult& result);   // 117: FONT$

// The flavour's graphics side; a flavour without one ends the run with 999 naming `what`.
[[nodiscard]] GraphicsFlavour& graphics_of(Runtime& rt, char const* what, unsigned code);
