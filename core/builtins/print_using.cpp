#include "core/builtins/print_using.h"

#include <cmath>

#include "core/builtins/builtins.h"
#include "core/builtins/scratch.h"
#include "core/console/print.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

bool is_field_char(uint8_t ch) { return ch == '#' || ch == '.' || ch == ','; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Adds 1 to the digit before `end` and carries leftwards through 9s, skipping the point. A
// carry out of the leading digit puts a new 1 in front of it (after a minus sign).
uint32_t round_up(char* text, uint32_t end) {
    int i = static_cast<int>(end) - 1;
    for (; i >= 0; --i) {
        if (text[i] == '.') continue;
        if (!is_digit(text[i])) break;
        if (text[i] != '9') {
            ++text[i];
            return end;
        }
        text[i] = '0';
    }
    uint32_t const at = static_cast<uint32_t>(i + 1);
    for (uint32_t k = end; k > at; --k) text[k] = text[k - 1];
    text[at] = '1';
    return end + 1;
}

// The "%f" text brought to exactly d decimals (d > 0), or cut at the point (d = 0). A
// negative zero is shown as a zero without sign, as PRINT USING has always shown it (adding
// +0.0 turns -0.0 into +0.0 and leaves every other value unchanged).
uint32_t fixed_text(float value, int d, char* text) {
    uint32_t len = format_fixed6(static_cast<double>(value) + 0.0, text);
    if (!std::isfinite(value)) return len;
    uint32_t point = 0;
    while (point < len && text[point] != '.') ++point;
    if (d == 0) return point;
    uint32_t const want = point + 1 + static_cast<uint32_t>(d);
    if (len >= want) {
        bool const up = len > want && text[want] >= '5';
        return up ? round_up(text, want) : want;
    }
    while (len < want) text[len++] = '0';
    return len;
}

}  // namespace

void set_using_picture(std::array<uint8_t, 256>& using_, uint8_t const* chars, uint32_t len) {
    uint32_t const n = len < using_picture_max ? len : using_picture_max;
    for (uint32_t i = 0; i < n; ++i) using_[i] = chars[i];
    using_[n] = using_end_mark;
    using_[n + 1] = 0;
}

uint32_t next_field_start(std::array<uint8_t, 256> const& using_, uint32_t from) {
    uint32_t at = from;
    while (at < using_.size() - 1 && !ends_literal(using_[at])) ++at;
    return at;
}

UsingField scan_field(std::array<uint8_t, 256> const& using_, uint32_t at) {
    UsingField field;
    bool after_point = false;
    for (; at < using_.size() && is_field_char(using_[at]); ++at) {
        uint8_t const ch = using_[at];
        field.layout[field.length++] = ch;
        if (ch == ',') {
            ++field.c;
            continue;
        }
        ++field.l;
        if (after_point) ++field.d;
        if (ch == '.') after_point = true;
    }
    return field;
}

uint32_t using_number_text(float value, UsingField const& field, char* out) {
    if (field.length == 0) return 0;
    char text[number_text_capacity + 8];
    uint32_t const len = fixed_text(value, field.d, text);
    uint32_t const l = static_cast<uint32_t>(field.l);
    uint32_t n = 0;
    bool digit_out = false;
    uint32_t next = 0;  // next character of the text
    // Right-align in l positions; a longer text shows its extra leading characters first.
    uint32_t blanks = len < l ? l - len : 0;
    for (; len - next > l; ++next) {
        digit_out = digit_out || is_digit(text[next]);
        out[n++] = text[next];
    }
    for (uint32_t i = 0; i < field.length; ++i) {
        char ch;
        if (field.layout[i] == ',') {
            ch = digit_out ? ',' : ' ';
        } else if (blanks > 0) {
            ch = ' ';
            --blanks;
        } else {
            ch = next < len ? text[next++] : ' ';
        }
        digit_out = digit_out || is_digit(ch);
        out[n++] = ch;
    }
    return n;
}

void printuinteger(Runtime& rt, float rtresult, UsingField const& field) {
    char out[using_text_capacity];
    uint32_t const n = using_number_text(rtresult, field, out);
    printstring(rt, reinterpret_cast<uint8_t const*>(out), n);
}

namespace {

// Prints the literal text from `from` up to the next '#' or the end mark; usingp stays there.
void print_literal(Runtime& rt, uint32_t from) {
    uint32_t const to = next_field_start(rt.using_, from);
    printstring(rt, rt.using_.data() + from, to - from);
    rt.usingp = static_cast<int16_t>(to);
}

uint32_t using_position(Runtime const& rt) {
    return rt.usingp >= 0 && rt.usingp < 256 ? static_cast<uint32_t>(rt.usingp) : 255;
}

}  // namespace

void rtprintu(Runtime& rt, uint8_t) {
    ScratchText picture(rt);
    skip_or_evaluate(rt);
    uint8_t t = 0;
    uint16_t index = 0;
    getdata_next(rt, picture.get(), &t, &index);
    rt.usingp = 0;
    if (!is_string_operand(t, index)) {
        set_using_picture(rt.using_, nullptr, 0);
        return;
    }
    set_using_picture(rt.using_, picture->chars, picture->len);
    print_literal(rt, 0);
}

void rtprintuc(Runtime& rt, uint8_t opcode) {
    uint32_t const at = using_position(rt);
    UsingField const field = scan_field(rt.using_, at);
    {
        ScratchText item(rt);
        skip_or_evaluate(rt);
        uint8_t t = 0;
        uint16_t index = 0;
        double const value = getdata_next(rt, item.get(), &t, &index);
        if (is_string_operand(t, index)) {
            printstring(rt, item->chars, item->len);
        } else {
            printuinteger(rt, to_single(value), field);
        }
    }
    // The literal text after the field belongs to this line, so it is printed before the
    // last item ends the line.
    print_literal(rt, at + field.length);
    if (opcode == op::USINGLAST) docrlf(rt);
}
