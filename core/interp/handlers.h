#pragma once
// Every statement and function handler named in the statement and function tables.
// Each subsystem declares its handlers in its own header, included here.
#include "core/bitmaps/bitmaps.h"
#include "core/builtins/builtins.h"
#include "core/console/console.h"
#include "core/files/files.h"
#include "core/gui/gui.h"
#include "core/graphics/graphics.h"
#include "core/interp/execute.h"
#include "core/serial/serial.h"
#include "core/store/arrays.h"

struct Runtime;
struct FnResult;

void fn_notyet(Runtime& rt, uint16_t code, FnResult& result);

// Runs built-in function `code`; false (and nothing read) when no function has that code.
bool call_function(Runtime& rt, uint16_t code, FnResult& result);
// The handler of function `code`, or null when no function has that code.
using FnHandler = void (*)(Runtime&, uint16_t, FnResult&);
[[nodiscard]] FnHandler function_handler(uint16_t code);
