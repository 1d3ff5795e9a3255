// The string functions and the MID$ statement. Results are built in place in the caller's
// text buffer; work texts come from the runtime's scratch stack, so no call allocates.
#include <algorithm>
#include <string_view>
#include <cmath>
#include <cstring>

#include "core/builtins/arguments.h"
#include "core/builtins/builtins.h"
#include "core/builtins/decoded_calls.h"
#include "core/builtins/function_rules.h"
#include "core/builtins/number_format.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/functions.h"
#include "core/store/conversions.h"
#include "core/store/string_heap.h"
#include "core/store/string_source.h"

namespace {

inline constexpr unsigned asc_of_empty_text = 1004;

// Keeps `count` characters of out starting at `from` (both within out's length).
void keep_range(Text& out, uint32_t from, uint32_t count) {
    if (from > 0 && count > 0) std::memmove(out.chars, out.chars + from, count);
    out.len = count;
}

void fill(Text& out, uint8_t ch, uint32_t count) {
    std::memset(out.chars, ch, count);
    out.len = count;
}

void asc_result(Runtime& rt, FnResult& result, uint32_t length, uint8_t first) {
    result.number = 0;
    if (length == 0) {
        displayrterror(rt, asc_of_empty_text);  // returns only when trapped: the result stays 0
        return;
    }
    result.number = first;
}

}  // namespace

void rtfasc(Runtime& rt, uint16_t, FnResult& result) {
    uint8_t t = 0;
    uint16_t index = 0;
    if (take_plain_string(rt, t, index)) {
        StringSource s = plain_string(rt, t, index);
        uint8_t first = 0;
        uint32_t const got = s.read(&first, 1);
        asc_result(rt, result, got, first);
        return;
    }
    ScratchText s(rt);
    text_argument(rt, *s);
    asc_result(rt, result, s->len, s->len > 0 ? s->chars[0] : 0);
}

void rtflen(Runtime& rt, uint16_t, FnResult& result) {
    // The length alone: a text is not copied just to be measured. A function's result has to
    // be built first, in a work text.
    uint8_t const t = code::byte(rt);
    uint16_t const index = code::word(rt);
    if (t == tag::function) {
        ScratchText s(rt);
        getdata(rt, t, index, s.get());
        result.number = s->len;
        return;
    }
    result.number = getdata_length(rt, t, index);
}

void rtfval(Runtime& rt, uint16_t, FnResult& result) {
    ScratchText s(rt);
    text_argument(rt, *s);
    result.number = to_single(dos_atof(s->chars, s->len));
}

namespace {

// An INSTR argument. A literal is searched where it lies (the program's literal texts do
// not change while it runs); any other text is read into `work`, a plain variable or
// temporary straight from its descriptor without the general operand reader.
void instr_text(Runtime& rt, Text& work, uint8_t const*& chars, uint32_t& len) {
    uint8_t t = 0;
    uint16_t index = 0;
    if (!take_plain_string(rt, t, index)) {
        text_argument(rt, work);
    } else {
        StringSource source = plain_string(rt, t, index);
        if (t == tag::string_literal && source.flat() != nullptr) {
            chars = source.flat();
            len = std::min(source.length(), Text::capacity);
            return;
        }
        work.len = source.read(work.chars, std::min(source.length(), Text::capacity));
    }
    chars = work.chars;
    len = work.len;
}

}  // namespace

// INSTR over a text read from the string text area only as far as the first match: the
// text is read in growing pieces, each searched (with the pattern's length less one
// character of the piece before) as it comes.
double instr_as_read(StringSource& text, Text& work, uint8_t const* pattern, uint32_t pattern_len, double start) {
    uint32_t const length = std::min(text.length(), Text::capacity);
    if (uint8_t const* flat = text.flat()) return instr_of(flat, length, pattern, pattern_len, start);
    if (pattern_len == 0 || start > length) return instr_of(work.chars, length, pattern, pattern_len, start);
    std::string_view const wanted(reinterpret_cast<char const*>(pattern), pattern_len);
    std::size_t const from = static_cast<std::size_t>(start) - 1;
    uint32_t have = 0;
    for (uint32_t piece = 30; have < length; piece *= 2) {
        uint32_t const searched = have;
        have += text.read(work.chars + have, std::min(piece, length - have));
        std::size_t const at = std::max<std::size_t>(from, searched >= pattern_len ? searched - pattern_len + 1 : 0);
        std::size_t const found = std::string_view(reinterpret_cast<char const*>(work.chars), have).find(wanted, at);
        if (found != std::string_view::npos) return static_cast<double>(found + 1);
    }
    return 0;
}

namespace {

// INSTR of a text read in place (a variable or temporary) for a pattern read in place.
double instr_in_place(Runtime& rt, StringSource& text, StringSource& pattern, double start) {
    uint32_t const pattern_len = std::min(pattern.length(), Text::capacity);
    uint8_t const* p = pattern.flat();
    if (p != nullptr && text.flat() != nullptr)  // both in one piece: searched where they are
        return instr_of(text.flat(), std::min(text.length(), Text::capacity), p, pattern_len, start);
    ScratchText s(rt);
    if (p != nullptr) return instr_as_read(text, *s, p, pattern_len, start);
    ScratchText t(rt);
    t->len = pattern.read(t->chars, pattern_len);
    return instr_as_read(text, *s, t->chars, pattern_len, start);
}

// LEFT$'s count of a text of `length` characters (a fractional n is cut, a negative one 0).
uint32_t left_count(uint32_t length, double n) { return length >= n ? count_of(n, length) : length; }

// MID$ of a text read in place, into out.
[[gnu::always_inline]] inline void mid_in_place(StringSource& s, double start, uint32_t count, Text& out) {
    TextPart const part = mid_part(s.length(), start, count);
    if (!part.inside) return;
    s.skip(part.from);
    out.len = s.read(out.chars, part.count);
}

// MID$'s decoded start and count, each through its rule.
[[gnu::always_inline]] inline void mid_arguments(DecodedOperand const& o, OperandKind count_kind, void const* count_at,
                                                 double& start, uint32_t& count) {
    start = start_of(plain_value(o.sub_kind, o.at));
    count = count_of(plain_value(count_kind, count_at), text_count_limit);
}

}  // namespace

double instr_call(Runtime& rt, DecodedOperand const& o, Text*) {
    // Where the handler stands after each argument, when a text's number is out of range.
    rt.runpoint = static_cast<uint16_t>(o.args_at + 3);
    if (o.arg_tags[0] == tag::string_var && o.arg_tags[1] == tag::string_literal) {
        // A variable's text in one piece searched for a literal, where both lie.
        if (uint8_t const* text = var_text_in_one_piece(rt, o.arg_indexes[0])) {
            uint32_t const length = std::min(var_text_length(rt, o.arg_indexes[0]), Text::capacity);
            rt.runpoint = static_cast<uint16_t>(o.args_at + 6);
            uint32_t pattern_len = 0;
            uint8_t const* pattern = literal_text(rt, o.arg_indexes[1], pattern_len);
            return instr_from(text, length, pattern, std::min(pattern_len, Text::capacity), 0);
        }
    }
    StringSource text = plain_string_from_anywhere(rt, o.arg_tags[0], o.arg_indexes[0]);
    rt.runpoint = static_cast<uint16_t>(o.args_at + 6);
    StringSource pattern = plain_string(rt, o.arg_tags[1], o.arg_indexes[1]);
    if (text.flat() != nullptr && pattern.flat() != nullptr)  // searched where they are
        return instr_from(text.flat(), std::min(text.length(), Text::capacity), pattern.flat(),
                          std::min(pattern.length(), Text::capacity), 0);
    return static_cast<float>(to_single(instr_in_place(rt, text, pattern, 1)));
}

namespace {

[[gnu::noinline]] double left_length_of_any(Runtime& rt, DecodedOperand const& o, double n) {
    StringSource s = plain_string_from_anywhere(rt, o.arg_tags[0], o.arg_indexes[0]);
    uint32_t const count = left_count(s.length(), n);
    // A text in one piece cannot fail to be read, so it need not be copied to be measured.
    if (s.flat() != nullptr) return count;
    ScratchText work(rt);
    return s.read(work->chars, count);
}

}  // namespace

double left_length_call(Runtime& rt, DecodedOperand const& o, Text*) {
    double const n = plain_value(o.sub_kind, o.at);
    rt.runpoint = o.after;
    // The common case calls nothing, so it needs no stack frame.
    if (o.arg_tags[0] == tag::string_var && var_text_kept_in_one_piece(rt, o.arg_indexes[0]) != nullptr) {
        return left_count(var_text_length(rt, o.arg_indexes[0]), n);
    }
    return left_length_of_any(rt, o, n);
}

double chr_call(Runtime& rt, DecodedOperand const& o, Text* work) {
    double const n = plain_value(o.sub_kind, o.at);
    rt.runpoint = static_cast<uint16_t>(o.args_at + 3);  // past the argument, as for rtfchr
    work->chars[0] = chr_code(n);
    work->len = 1;
    return 1;
}

void mid_call(Runtime& rt, DecodedOperand const& o, OperandKind count_kind, void const* count_at, Text& out) {
    double start;
    uint32_t count;
    mid_arguments(o, count_kind, count_at, start, count);
    rt.runpoint = o.after;
    out.len = 0;
    StringSource s = plain_string_from_anywhere(rt, o.arg_tags[0], o.arg_indexes[0]);
    mid_in_place(s, start, count, out);
}

bool mid_in_one_piece(Runtime& rt, DecodedOperand const& o, OperandKind count_kind, void const* count_at,
                      uint8_t const*& part, uint32_t& n) {
    if (o.arg_tags[0] != tag::string_var) return false;
    uint8_t const* const text = var_text_kept_in_one_piece(rt, o.arg_indexes[0]);
    if (text == nullptr) return false;
    double start;
    uint32_t count;
    mid_arguments(o, count_kind, count_at, start, count);
    rt.runpoint = o.after;
    TextPart const p = mid_part(var_text_length(rt, o.arg_indexes[0]), start, count);
    part = text + p.from;
    n = p.count;
    return true;
}

void rtfinstr(Runtime& rt, uint16_t code, FnResult& result) {
    double const start = code == function_code("INSTR3") ? start_of(number_argument(rt)) : 1;
    // A variable or temporary searched for a variable, temporary or literal: nothing runs
    // between the two readings, so the text can be read while it is searched. Any other
    // pair is read into work texts, the text first.
    uint8_t const text_at = rt.runtime[rt.runpoint];
    uint8_t const pattern_at = rt.runtime[static_cast<uint16_t>(rt.runpoint + 3)];
    if ((text_at == tag::string_var || text_at == tag::string_temp) &&
        (pattern_at == tag::string_var || pattern_at == tag::string_temp || pattern_at == tag::string_literal)) {
        uint8_t text_tag = 0, pattern_tag = 0;
        uint16_t text_index = 0, pattern_index = 0;
        (void)take_plain_string(rt, text_tag, text_index);
        StringSource text = plain_string_from_anywhere(rt, text_tag, text_index);
        (void)take_plain_string(rt, pattern_tag, pattern_index);
        StringSource pattern = plain_string(rt, pattern_tag, pattern_index);
        result.number = to_single(instr_in_place(rt, text, pattern, start));
        return;
    }
    ScratchText s(rt);
    ScratchText t(rt);
    uint8_t const* text = nullptr;
    uint8_t const* pattern = nullptr;
    uint32_t text_len = 0;
    uint32_t pattern_len = 0;
    instr_text(rt, *s, text, text_len);
    instr_text(rt, *t, pattern, pattern_len);
    result.number = to_single(instr_of(text, text_len, pattern, pattern_len, start));
}

void rtfchr(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    out->chars[0] = chr_code(number_argument(rt));
    out->len = 1;
}

// LEFT$ and MID$ of a variable, temporary or literal copy only the characters up to the end
// of their part, not the whole text.
void rtfleft(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    uint8_t t = 0;
    uint16_t index = 0;
    if (take_plain_string(rt, t, index)) {
        double const n = number_argument(rt);
        StringSource s = plain_string(rt, t, index);
        out->len = s.read(out->chars, left_count(s.length(), n));
        return;
    }
    text_argument(rt, *out);
    double const n = number_argument(rt);
    if (out->len >= n) keep_range(*out, 0, count_of(n, out->len));
}

void rtfright(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    text_argument(rt, *out);
    double const n = number_argument(rt);
    uint32_t const length = out->len;
    if (!(length >= n)) return;  // n beyond the text (or NaN): all of it
    uint32_t const count = count_of(n, length);
    // The start comes from the difference before truncation, so a fractional n selects from a
    // position nearer the start of the text: RIGHT$("abcde", 2.5) is "cd".
    uint32_t const from = count == 0 ? 0 : count_of(length - n, length - count);
    keep_range(*out, from, count);
}

void rtfmid(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    uint8_t t = 0;
    uint16_t index = 0;
    bool const plain = take_plain_string(rt, t, index);
    if (!plain) text_argument(rt, *out);
    double const start = start_of(number_argument(rt));
    uint32_t const count = count_of(number_argument(rt), text_count_limit);
    if (plain) {
        StringSource s = plain_string_from_anywhere(rt, t, index);
        mid_in_place(s, start, count, *out);
        return;
    }
    TextPart const part = mid_part(out->len, start, count);
    keep_range(*out, part.from, part.count);
}

void rtfstr(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    uint8_t t = 0;
    double const value = text_argument(rt, *out, &t);
    char text[number_text_capacity];
    bool const integer = t == tag::int_var || t == tag::int_elem || t == tag::int_const;
    uint32_t const n = integer ? format_str_integer(to_int16(value), text) : format_str_number(value, text);
    std::memcpy(out->chars, text, n);
    out->len = n;
}

void rtfstring(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    uint32_t const count = count_of(number_argument(rt), text_count_limit);
    uint8_t t = 0;
    uint16_t index = 0;
    double const x = text_argument(rt, *out, &t, &index);
    uint8_t ch = 0;
    if (is_string_operand(t, index)) {
        ch = out->len > 0 ? out->chars[0] : 0;
    } else {
        ch = static_cast<uint8_t>(to_int16(x) & 0xFF);
    }
    fill(*out, ch, count);
}

void rtfspace(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    fill(*out, ' ', count_of(number_argument(rt), text_count_limit));
}

void rtfucase(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    text_argument(rt, *out);
    for (uint32_t i = 0; i < out->len; ++i) {
        uint8_t& ch = out->chars[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - ('a' - 'A'));
    }
}

void rtsmid(Runtime& rt, uint8_t const* chars, uint32_t len) {
    ScratchText target(rt);
    uint8_t const t = code::byte(rt);
    uint16_t const index = code::word(rt);
    uint32_t sarraye = 0;
    if (t == tag::string_var) {
        // The whole text, not getdata's first 2048 characters: it is written back with its
        // length, and a longer variable must not lose its tail.
        StringSource whole(rt, t, index, 0, nullptr, 0, 516, 516, false);
        target->len = whole.read(target->chars, whole.length());
    } else {
        getdata(rt, t, index, target.get(), &sarraye);
    }
    double const start = number_argument(rt);
    uint32_t count = count_of(number_argument(rt), text_count_limit);
    if (t != tag::string_var && t != tag::string_elem) return;
    uint32_t const length = target->len;
    if (!(start <= length)) return;  // a start beyond the text changes nothing
    uint32_t p = static_cast<uint32_t>(start_of(start));
    for (uint32_t k = 0; count > 0 && p <= length && k < len; ++p, ++k, --count) target->chars[p - 1] = chars[k];
    if (t == tag::string_var) {
        putstring(rt, index, target->chars, length);
    } else {
        putastring(rt, sarraye, target->chars, length);
    }
}
