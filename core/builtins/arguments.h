#pragma once
// Reading the argument operands of a built-in function and choosing where its text result
// is built.
#include <optional>

#include "core/builtins/scratch.h"
#include "core/interp/code_stream.h"
#include "core/interp/functions.h"
#include "core/store/string_heap.h"
#include "core/store/string_source.h"
#include "core/store/values.h"

// Moves runpoint past a 3-byte operand whose value the caller read.
inline double stepped_over_operand(Runtime& rt, double value) {
    rt.runpoint = static_cast<uint16_t>(rt.runpoint + 3);
    return value;
}

// A numeric argument as a double, read by getdata. A string function in its place (only a
// damaged program puts one there) still gets a work text to build its result in, so that
// deep nesting of such calls ends with the nesting error instead of exhausting memory.
[[gnu::noinline]] inline double general_number_argument(Runtime& rt) {
    if (rt.runtime[rt.runpoint] == tag::function && is_text_function(code::peek_word(rt, static_cast<uint16_t>(rt.runpoint + 1)))) {
        ScratchText unused(rt);
        return getdata_next(rt, unused.get());
    }
    return getdata_next(rt, nullptr);
}

// A numeric argument as a double.
inline double number_argument(Runtime& rt) {
    // The common arguments, read here as getdata reads them (indexes out of range go on to
    // getdata for its error).
    uint16_t const index = code::peek_word(rt, static_cast<uint16_t>(rt.runpoint + 1));
    switch (rt.runtime[rt.runpoint]) {
    case tag::int_const:
        if (index < rt.runtimeintc.size()) return stepped_over_operand(rt, rt.runtimeintc[index]);
        break;
    case tag::int_var:
        if (index < rt.runtimeintvars.size()) return stepped_over_operand(rt, rt.runtimeintvars[index]);
        break;
    case tag::single_const:
        if (index < rt.runtimefloatc.size()) return stepped_over_operand(rt, rt.runtimefloatc[index]);
        break;
    case tag::single_var:
        if (index < rt.runtimedvars.size()) return stepped_over_operand(rt, rt.runtimedvars[index]);
        break;
    case tag::int_temp:
        if (index < InterpState::numeric_temporaries) return stepped_over_operand(rt, rt.istatementarea[index]);
        break;
    case tag::double_temp:
        if (index < InterpState::numeric_temporaries) return stepped_over_operand(rt, rt.statementarea[index]);
        break;
    default: break;
    }
    return general_number_argument(rt);
}

// A text argument. A numeric operand leaves the text empty (getdata writes only texts).
inline double text_argument(Runtime& rt, Text& out, uint8_t* tag_out = nullptr, uint16_t* index_out = nullptr) {
    out.len = 0;
    return getdata_next(rt, &out, tag_out, index_out);
}

// Reading a string argument in place, for functions that need only its length or a part of
// it. When the operand at runpoint is a string variable, temporary or literal (kinds that
// carry no further bytes and whose reading has no side effects), steps over it and returns
// true with its tag and index; otherwise leaves runpoint alone and returns false.
inline bool take_plain_string(Runtime& rt, uint8_t& t, uint16_t& index) {
    uint8_t const candidate = rt.runtime[rt.runpoint];
    if (candidate != tag::string_var && candidate != tag::string_temp && candidate != tag::string_literal) return false;
    t = code::byte(rt);
    index = code::word(rt);
    return true;
}

// The characters of an operand taken by take_plain_string, with the checks and the 2048 cut
// that getdata applies to the same operand.
[[gnu::always_inline]] inline StringSource plain_string(Runtime& rt, uint8_t t, uint16_t index) {
    if (t == tag::string_literal) return StringSource(rt, t, index, 0, nullptr, 0, 0, 0, false);
    unsigned const error = t == tag::string_var ? 516 : 515;
    return StringSource(rt, t, index, 0, nullptr, 0, error, error, true);
}

// The same for a function that reads from far into the text or searches it: a longer
// variable's text that the heap keeps in one piece is read there, without walking blocks.
[[gnu::always_inline]] inline StringSource plain_string_from_anywhere(Runtime& rt, uint8_t t, uint16_t index) {
    if (t == tag::string_var) {
        if (uint8_t const* text = var_text_in_one_piece(rt, index)) {
            uint8_t const* d = &rt.svindex[6u * index];
            return StringSource(rt, tag::function, 0, 0, text, static_cast<uint32_t>(d[1] << 8 | d[2]), 0, 0, true);
        }
    }
    return plain_string(rt, t, index);
}

// The text a string function builds its result in: the caller's buffer, or a work text when
// the caller wants no text (the arguments must still be read to keep the stream in step).
class ResultText {
public:
    ResultText(Runtime& rt, FnResult& result) {
        if (result.text != nullptr) {
            m_text = result.text;
        } else {
            m_scratch.emplace(rt);
            m_text = m_scratch->get();
        }
        m_text->len = 0;
    }
    Text& operator*() const { return *m_text; }
    Text* operator->() const { return m_text; }

private:
    std::optional<ScratchText> m_scratch;
    Text* m_text = nullptr;
};
