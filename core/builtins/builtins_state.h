#pragma once
// State of PRINT USING between its items, of the random number generator, and the work
// texts of the built-in functions.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/store/values.h"

struct BuiltinsState {
    // The picture, a line feed (10) as end mark, a zero; before any picture the end mark alone.
    std::array<uint8_t, 256> using_{10};
    int16_t usingp = 0;
    uint32_t rndseed = 1;

    // Work texts for function arguments, one per nesting level of function calls (a function
    // argument may itself be a function call). They are made on first use and kept, so a call
    // neither allocates nor puts a 64 KiB text on the stack. See core/builtins/scratch.h.
    std::vector<std::unique_ptr<Text>> fnscratch;
    uint32_t fnscratchdepth = 0;
};
