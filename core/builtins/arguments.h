#pragma once
// Reading the argument operands of a built-in function and choosing where its text result
// is built.
#include <optional>

#include "core/builtins/scratch.h"
#include "core/store/values.h"

// A numeric argument as a double.
inline double number_argument(Runtime& rt) { return getdata_next(rt, nullptr); }

// A text argument. A numeric operand leaves the text empty (getdata writes only texts).
inline double text_argument(Runtime& rt, Text& out, uint8_t* tag_out = nullptr, uint16_t* index_out = nullptr) {
    out.len = 0;
    return getdata_next(rt, &out, tag_out, index_out);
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
