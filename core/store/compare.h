#pragma once
#include <cstdint>

struct Runtime;
struct Text;

// One side of a string comparison: tag and index, the element offset for tag 5, the
// function result for tag 253.
struct StringOperand {
    uint8_t tag = 0;
    uint16_t index = 0;
    uint32_t sarraye = 0;
    Text const* text = nullptr;
};

// 0 when equal, 1 when the left text sorts first, 2 when it sorts last. A shorter text sorts
// first; texts of equal length compare byte by byte, unsigned. Full lengths, no 2048 cut.
[[nodiscard]] int comparestring(Runtime& rt, StringOperand const& left, StringOperand const& right);
