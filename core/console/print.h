#pragma once
// Screen output used by every statement that prints: the character operation with the
// deferred-scroll state, and the printer echo.
#include <cstdint>

struct Runtime;

// One character through the flavour's character operation with `attribute`, updating
// pendingscroll; to the printer instead while the printer echo is on.
void print_char(Runtime& rt, uint8_t ch);
// printstring: ccount characters, as print_char does each.
void printstring(Runtime& rt, uint8_t const* chars, uint32_t ccount);
// docrlf: ends the current line (printer: CR LF and pcurrentcol = 1; screen: code 13).
void docrlf(Runtime& rt);
