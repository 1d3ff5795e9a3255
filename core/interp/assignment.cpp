// Assignment (opcode 61) and assignment into a record field (252): the typed store rules.
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/execute.h"
#include "core/interp/statement_hooks.h"
#include "core/store/arrays.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

constexpr uint8_t field_assignment = 252;
constexpr uint16_t mid_statement = 104;

int16_t& int_var(Runtime& rt, uint16_t index) {
    if (index >= rt.runtimeintvars.size()) fatal_error(rt, err::bad_variable_index);
    return rt.runtimeintvars[index];
}

float& single_var(Runtime& rt, uint16_t index) {
    if (index >= rt.runtimedvars.size()) fatal_error(rt, err::bad_variable_index);
    return rt.runtimedvars[index];
}

void store_text(Runtime& rt, uint8_t opcode, uint8_t td, uint16_t index, Text const& text) {
    switch (td) {
    case tag::string_var:
        if (opcode == field_assignment) putsbuffer(rt, td, index, 0, text.chars, text.len, opcode);
        else putstring(rt, index, text.chars, text.len);
        break;
    case tag::string_elem: {
        uint32_t at = pointtoarrayelement(rt, td, index);
        if (opcode == field_assignment) putsbuffer(rt, td, index, at, text.chars, text.len, opcode);
        else putastring(rt, at, text.chars, text.len);
        break;
    }
    case tag::function:
        if (index == mid_statement) rtsmid(rt, text.chars, text.len);
        break;
    default: break;
    }
}

void store_integer(Runtime& rt, uint8_t opcode, uint8_t td, uint16_t index, int16_t value) {
    switch (td) {
    case tag::int_var: int_var(rt, index) = value; break;
    case tag::single_var: single_var(rt, index) = value; break;
    case tag::int_elem: write_int_element(rt, pointtoarrayelement(rt, td, index), value); break;
    case tag::single_elem:
    case tag::long_elem:
    case tag::long_var: putdata(rt, td, index, value); break;
    case tag::string_var:
    case tag::string_elem:
    case tag::function: {
        Text empty;
        store_text(rt, opcode, td, index, empty);
        break;
    }
    default: break;
    }
}

void store_other(Runtime& rt, uint8_t opcode, uint8_t td, uint16_t index, double value, Text const* text) {
    float rounded = to_single(value);
    switch (td) {
    case tag::single_var: single_var(rt, index) = rounded; break;
    // The integer element takes the single-rounded value, the integer variable the double.
    case tag::int_elem: write_int_element(rt, pointtoarrayelement(rt, td, index), to_int16(rounded)); break;
    case tag::string_var:
    case tag::string_elem:
    case tag::function:
        if (text != nullptr) {
            store_text(rt, opcode, td, index, *text);
        } else {
            Text empty;
            store_text(rt, opcode, td, index, empty);
        }
        break;
    default: putdata(rt, td, index, value); break;
    }
}

}  // namespace

void op_let(Runtime& rt, uint8_t opcode) {
    skip_or_evaluate(rt);
    uint8_t ts = code::byte(rt);
    uint16_t is = code::word(rt);
    switch (ts) {
    case tag::int_var:
    case tag::int_elem:
    case tag::int_const:
    case tag::int_temp: {
        int16_t value = static_cast<int16_t>(getdata(rt, ts, is, nullptr));
        skip_or_evaluate(rt);
        uint8_t td = code::byte(rt);
        store_integer(rt, opcode, td, code::word(rt), value);
        return;
    }
    case tag::single_var:
    case tag::single_const:
    case tag::double_temp: {
        double value = getdata(rt, ts, is, nullptr);
        skip_or_evaluate(rt);
        uint8_t td = code::byte(rt);
        uint16_t index = code::word(rt);
        if (td == tag::single_var) single_var(rt, index) = to_single(value);
        else store_other(rt, opcode, td, index, value, nullptr);
        return;
    }
    default: {
        Text text;
        double value = getdata(rt, ts, is, &text);
        skip_or_evaluate(rt);
        uint8_t td = code::byte(rt);
        store_other(rt, opcode, td, code::word(rt), value, &text);
        return;
    }
    }
}
