#pragma once
// Operands carry operands (function arguments, subscripts) to any depth the code stream
// allows; a compiled program nests a few levels, so a damaged one that nests beyond 1024
// ends with an error instead of exhausting the stack. One of these lives while an operand's
// own operands are read.
#include "core/interp/errors.h"
#include "core/runtime.h"

class NestedOperand {
public:
    explicit NestedOperand(Runtime& rt) : m_rt(rt) {
        if (++rt.operand_depth > 1024) [[unlikely]] {
            rt.operand_depth = 0;
            fatal_error(rt, err::functions_nested_too_deeply);
        }
    }
    ~NestedOperand() {
        if (m_rt.operand_depth > 0) --m_rt.operand_depth;
    }
    NestedOperand(NestedOperand const&) = delete;
    NestedOperand& operator=(NestedOperand const&) = delete;

private:
    Runtime& m_rt;
};
