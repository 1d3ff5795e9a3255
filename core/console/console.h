#pragma once
// Handlers of the text console: PRINT items and line ends, TAB, CSRLIN, POS, LOCATE, the
// scroll area, CLS, BEEP, COLOR in text mode, INKEY$ and keyboard INPUT with its line editor.
#include <cstdint>

struct Runtime;
struct FnResult;

// PRINT items (200 last item, 206 followed by a semicolon, 209 followed by a comma) and the
// end of a PRINT line (211).
void op_print(Runtime& rt, uint8_t opcode);
void op_printend(Runtime& rt, uint8_t opcode);
// One PRINT item whose operand has been read: tag `type`, value `rtresult`, text
// name1/namelen, index `number`.
void rtprint(Runtime& rt, uint8_t rtcmd, uint8_t type, double rtresult, uint8_t const* name1, uint32_t namelen,
             uint16_t number);

// Built-in functions TAB (114), CSRLIN (12), POS (13), INKEY$ (100).
void rtftab(Runtime& rt, uint16_t code, FnResult& result);
void rtfcsrlin(Runtime& rt, uint16_t code, FnResult& result);
void rtfpos(Runtime& rt, uint16_t code, FnResult& result);
void rtfinkey(Runtime& rt, uint16_t code, FnResult& result);

// LOCATE (215): row, column and cursor argument; the menu offset is added to the row.
void op_locate(Runtime& rt, uint8_t opcode);
void rtlocate(Runtime& rt, int16_t col, int16_t row, int16_t cursor);
// Scroll area (15): left column, top row, right column, bottom row.
void rtscrollarea(Runtime& rt, uint8_t opcode);
// CLS (221).
void proccls(Runtime& rt, uint8_t opcode);
// BEEP (222).
void procbeep(Runtime& rt, uint8_t opcode);
// COLOR (22 foreground, 228 foreground and background).
void op_color(Runtime& rt, uint8_t opcode);
void rtcolor(Runtime& rt, double drta, int16_t rtb, uint8_t rtcmd);
// Folds a foreground/background pair into `attribute`; the reduced numbers are left in i, j.
void rtcolormax(Runtime& rt, int& i, int& j);

// Keyboard INPUT (210 with the echoed line end, 237 without).
void op_input(Runtime& rt, uint8_t opcode);
// The line editor: reads one line from the keyboard, echoing it at the cursor. stype 1 for a
// string target (double quotes are dropped), 0 for a numeric one (a comma ends the item
// in both), 2 for a line of the console device (quotes and commas are text; Enter alone
// ends it). Returns the length of the text, at most 256 characters.
uint32_t rtinputstring(Runtime& rt, uint8_t* string, int stype);
// bcheck: 9999 when a button has the key value as its key, else the key value.
[[nodiscard]] int bcheck(Runtime& rt, int theinput2);
