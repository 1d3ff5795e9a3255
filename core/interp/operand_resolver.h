#pragma once
// The one reading of a plain numeric operand's tag and index: which table it names, the kind
// of its value, where that value lies, and the error an index outside the table raises. The
// byte path reads through it on every run and raises the error; the decoder points its
// records at the value and leaves an operand with an error to the byte path, which then
// raises it at the position it always has.
#include <cstdint>
#include <vector>

#include "core/interp/decoded/expression_cache.h"
#include "core/interp/errors.h"
#include "core/runtime.h"
#include "core/store/values.h"

struct PlainOperand {
    OperandKind kind;  // int16, single, real or int32
    void* at;          // null when the index lies outside the table
    unsigned error;    // the error of that index
};

namespace operand_detail {

template <typename T>
[[gnu::always_inline]] inline bool in_table(T* table, std::size_t size, uint16_t index, OperandKind kind, unsigned error,
                                            PlainOperand& out) {
    out.kind = kind;
    out.at = index < size ? table + index : nullptr;
    out.error = error;
    return true;
}

template <typename T>
[[gnu::always_inline]] inline bool in_table(std::vector<T>& table, uint16_t index, OperandKind kind, unsigned error,
                                            PlainOperand& out) {
    return in_table(table.data(), table.size(), index, kind, error, out);
}

}  // namespace operand_detail

// The operand of tag T (one of those below) with `index`.
template <uint8_t T>
[[gnu::always_inline]] inline bool resolve_plain_of(Runtime& rt, uint16_t index, PlainOperand& out) {
    using operand_detail::in_table;
    constexpr std::size_t temporaries = InterpState::numeric_temporaries;
    if constexpr (T == tag::int_var) return in_table(rt.runtimeintvars, index, OperandKind::int16, err::bad_variable_index, out);
    else if constexpr (T == tag::int_const) return in_table(rt.runtimeintc, index, OperandKind::int16, err::bad_constant_index, out);
    else if constexpr (T == tag::int_temp)
        return in_table(rt.istatementarea.data(), temporaries, index, OperandKind::int16, err::bad_temporary_index, out);
    else if constexpr (T == tag::single_var) return in_table(rt.runtimedvars, index, OperandKind::single, err::bad_variable_index, out);
    else if constexpr (T == tag::single_const)
        return in_table(rt.runtimefloatc, index, OperandKind::single, err::bad_constant_index, out);
    else if constexpr (T == tag::double_temp)
        return in_table(rt.statementarea.data(), temporaries, index, OperandKind::real, err::bad_temporary_index, out);
    else if constexpr (T == tag::long_var) return in_table(rt.runtimelongvars, index, OperandKind::int32, err::bad_variable_index, out);
    else {
        static_assert(T == tag::long_const);
        return in_table(rt.runtimelongc, index, OperandKind::int32, err::bad_constant_index, out);
    }
}

// Integer, single and long variables and constants, and integer and double temporaries:
// true, with `out` set (its kind even when the index is outside the table). Every other tag
// (elements, strings, functions, unknown tags): false.
[[gnu::always_inline]] inline bool resolve_plain(Runtime& rt, uint8_t t, uint16_t index, PlainOperand& out) {
    switch (t) {
    case tag::int_var: return resolve_plain_of<tag::int_var>(rt, index, out);
    case tag::int_const: return resolve_plain_of<tag::int_const>(rt, index, out);
    case tag::int_temp: return resolve_plain_of<tag::int_temp>(rt, index, out);
    case tag::single_var: return resolve_plain_of<tag::single_var>(rt, index, out);
    case tag::single_const: return resolve_plain_of<tag::single_const>(rt, index, out);
    case tag::double_temp: return resolve_plain_of<tag::double_temp>(rt, index, out);
    case tag::long_var: return resolve_plain_of<tag::long_var>(rt, index, out);
    case tag::long_const: return resolve_plain_of<tag::long_const>(rt, index, out);
    default: return false;
    }
}

// Where the operand's value lies; an index outside its table ends the run with its error.
[[gnu::always_inline]] inline void* located(Runtime& rt, PlainOperand const& o) {
    if (o.at == nullptr) [[unlikely]]
        fatal_error(rt, o.error);
    return o.at;
}
