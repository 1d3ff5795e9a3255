// Sequential text files: PRINT # and WRITE # items, INPUT # and LINE INPUT #, EOF, LOC and
// INPUT$. Text moves byte by byte with one character of look-ahead (flastchar), so that the
// end of a line or field is found by reading one character too far and giving it back.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/builtins/number_format.h"
#include "core/builtins/scratch.h"
#include "core/console/console.h"
#include "core/files/files.h"
#include "core/files/files_internal.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/functions.h"
#include "core/interp/opcodes.h"
#include "core/platform/flavour.h"
#include "core/serial/serial.h"
#include "core/store/values.h"

namespace {

using files::Target;

constexpr uint8_t ctrl_z = 26, cr = 13, lf = 10;
constexpr uint32_t field_limit = 256;
constexpr uint32_t keyboard_line_limit = 256;  // what the line editor accepts

// One PRINT # or WRITE # item as the dispatcher reads it: the number rounded to single.
struct Item {
    uint8_t tag = 0;
    uint16_t index = 0;
    float number = 0;
};

Item read_item(Runtime& rt, Text& text) {
    skip_or_evaluate(rt);
    Item it;
    it.tag = code::byte(rt);
    it.index = code::word(rt);
    it.number = to_single(getdata(rt, it.tag, it.index, &text));
    return it;
}

bool is_integer_item(uint8_t t) { return t == tag::int_var || t == tag::int_elem || t == tag::int_const; }

// The number text of an item into out (number_text_capacity bytes); returns its length.
uint32_t number_text(Item const& it, NumberForm form, char* out) {
    if (is_integer_item(it.tag)) return format_integer(to_int16(it.number), form, out);
    // A whole single of up to seven digits prints as its digits, as an integer would; it is
    // the common case (counters, record numbers) and skips the general conversion. A negative
    // zero is no integer: its text is "-0".
    float v = it.number;
    bool const negative_zero = v == 0 && std::signbit(v);
    if (v == std::trunc(v) && std::fabs(v) < 1e7f && !negative_zero) return format_integer(static_cast<int32_t>(v), form, out);
    return format_single(v, form, out);
}

void write_counted(Runtime& rt, fcblayout& f, uint8_t const* chars, std::size_t n) {
    files::channel_write(rt, f, chars, n);
    // The column stops at the counter's top rather than wrapping to a negative one, from which
    // a comma would pad some 32000 blanks to reach the first zone.
    auto col = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(f.fcurrentcol, 1)) + n, INT16_MAX);
    f.fcurrentcol = static_cast<int16_t>(col);
}

// The print zone a comma pads to: zones begin 14 columns apart from column 1, and past the
// last one nothing is padded.
int zone_target(int col) {
    for (int target : {15, 29, 43, 57, 71})
        if (col <= target) return target;
    return col;
}

void rtfprint(Runtime& rt, uint8_t opcode, Item const& it, Text const& text) {
    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open);
    if (f->opentype != 3 && f->opentype != 5 && f->opentype != 6) return displayrterror(rt, err::not_open_for_output);
    if (is_string_operand(it.tag, it.index)) write_counted(rt, *f, text.chars, text.len);
    else {
        char digits[number_text_capacity];
        uint32_t n = number_text(it, NumberForm::screen, digits);
        write_counted(rt, *f, reinterpret_cast<uint8_t const*>(digits), n);
    }
    if (opcode == op::FPRINT) {
        files::channel_write(rt, *f, &lf, 1);
        f->fcurrentcol = 1;
    } else if (opcode == op::FPRINTCOMMA) {
        static constexpr uint8_t blank = ' ';
        for (int target = zone_target(f->fcurrentcol); f->fcurrentcol < target;) write_counted(rt, *f, &blank, 1);
    }
}

void rtfwrite(Runtime& rt, uint8_t opcode, Item const& it, Text const& text) {
    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open);
    if (f->opentype != 3 && f->opentype != 5) return displayrterror(rt, err::not_open_for_output);
    static constexpr uint8_t quote = '"', comma = ',';
    if (is_string_operand(it.tag, it.index)) {
        files::channel_write(rt, *f, &quote, 1);
        files::channel_write(rt, *f, text.chars, text.len);
        files::channel_write(rt, *f, &quote, 1);
    } else {
        char digits[number_text_capacity];
        uint32_t n = number_text(it, NumberForm::write, digits);
        write_counted(rt, *f, reinterpret_cast<uint8_t const*>(digits), n);
    }
    if (opcode == op::WRITESEMI) {
        files::channel_write(rt, *f, &comma, 1);
    } else {
        files::channel_write(rt, *f, &lf, 1);
        f->fcurrentcol = 1;
    }
}

// ---- input ----

// The next character of an input entry: the pushed-back one, else one byte of the stream;
// 26 at the end of the stream, -1 for a read error.
int next_char(fcblayout& f) {
    if (f.flastchar != ctrl_z) {
        int c = f.flastchar;
        f.flastchar = ctrl_z;
        return c;
    }
    int c = files::read_byte(f);
    return c == files::end_of_stream ? ctrl_z : c;
}

// After a line or field: consumes its line end (and, for fields, the blanks and commas that
// follow) and pushes back the first character of what comes next. A second line end is
// kept, so an empty line that follows is still read as one.
void look_ahead(fcblayout& f, bool ended_with_line_end, bool field) {
    if (f.eofstatus != 0) return;
    int crlfcount = ended_with_line_end ? 1 : 0;
    for (;;) {
        if (files::waits_for_keyboard(f)) return;
        int c = files::read_byte(f);
        if (c == files::end_of_stream || c == files::read_error) {
            f.eofstatus = 1;
            return;
        }
        if (c == cr || c == lf) {
            if (crlfcount == 2) {
                f.flastchar = static_cast<uint8_t>(c);
                return;
            }
            ++crlfcount;
            continue;
        }
        if (field && (c == ' ' || c == ',')) {
            crlfcount = 0;
            continue;
        }
        if (c == ctrl_z) f.eofstatus = 1;
        f.flastchar = static_cast<uint8_t>(c);
        return;
    }
}

// Copies the bytes of the input buffer up to the next CR or Ctrl-Z (at most `room`) into
// the line: the common case of LINE INPUT #, done on plain pointers.
void copy_plain_bytes(fcblayout& f, Text& out, uint32_t room) {
    uint8_t const* p = f.textbuf.data() + f.textpos;
    uint8_t const* e = f.textbuf.data() + f.textlen;
    if (static_cast<std::size_t>(e - p) > room) e = p + room;
    uint8_t const* q = p;
    while (q < e && *q != cr && *q != ctrl_z) ++q;
    auto n = static_cast<uint32_t>(q - p);
    std::memcpy(out.chars + out.len, p, n);
    out.len += n;
    f.textpos += n;
}

// Reads one line into out (at most `limit` characters; a longer line goes on in the next
// read). Returns 0 or the error number 1003.
unsigned read_line(fcblayout& f, Text& out, uint32_t limit) {
    out.len = 0;
    bool ended_with_cr = false;
    while (out.len < limit) {
        if (f.flastchar == ctrl_z) {
            copy_plain_bytes(f, out, limit - out.len);
            if (out.len >= limit) break;
        }
        int c = next_char(f);
        if (c < 0) return 1003;
        if (c == ctrl_z) {
            f.eofstatus = 1;
            break;
        }
        if (c == cr) {
            // A CR right after a line feed is data (LF CR line ends).
            if (out.len == 0 || out.chars[out.len - 1] != lf) {
                ended_with_cr = true;
                break;
            }
        }
        out.chars[out.len++] = static_cast<uint8_t>(c);
    }
    if (out.len >= limit && !ended_with_cr && f.eofstatus == 0) return 0;
    look_ahead(f, ended_with_cr, false);
    return 0;
}

// Reads one INPUT # field. Returns 0, or the error number: 1001 when the end of the file
// comes before anything but blanks, 1003 for a read error.
unsigned read_field(fcblayout& f, bool string_target, Text& out) {
    out.len = 0;
    bool pastblank = false;
    bool ended_with_line_end = false;
    while (out.len < field_limit) {
        int c = next_char(f);
        if (c < 0) return 1003;
        if ((c == cr || c == lf) && !pastblank) {
            pastblank = true;
            c = next_char(f);
            if (c < 0) return 1003;
        }
        if (c == ctrl_z) {
            f.eofstatus = 1;
            if (!pastblank) return 1001;
            break;
        }
        if (c != ' ' && c != cr && c != lf) pastblank = true;
        if (c == cr || c == lf) {
            ended_with_line_end = true;
            break;
        }
        if (c == ',') break;
        if (!string_target && c == ' ' && pastblank) break;
        if (string_target && c == '"') continue;
        out.chars[out.len++] = static_cast<uint8_t>(c);
    }
    look_ahead(f, ended_with_line_end, true);
    while (out.len > 0 && out.chars[out.len - 1] == ' ') --out.len;
    return 0;
}

bool is_numeric_target(uint8_t t) {
    return t == tag::single_var || t == tag::single_elem || t == tag::int_var || t == tag::int_elem ||
           t == tag::long_var || t == tag::long_elem;
}

// The standard decimal conversion: leading blanks, an optional sign, digits with a fraction
// and an exponent; the longest valid prefix counts, and no digits at all give 0. Independent
// of the host locale.
double decimal_value(uint8_t const* s, uint32_t n) {
    uint32_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint32_t start = i, digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    uint32_t end = i;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        uint32_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && s[j] >= '0' && s[j] <= '9') {
            while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
            end = j;
        }
    }
    double v = 0;
    auto first = reinterpret_cast<char const*>(s + start);
    auto r = std::from_chars(first, reinterpret_cast<char const*>(s + end), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the exponent's sign tells which.
        auto e = std::find_if(s + start, s + end, [](uint8_t c) { return c == 'e' || c == 'E'; });
        v = (e + 1 < s + end && e[1] == '-') ? 0.0 : HUGE_VAL;
    }
    return negative ? -v : v;
}

// The entry of currentfile, checked for input; raises the error and returns null when the
// statement cannot read.
fcblayout* input_entry(Runtime& rt) {
    fcblayout* f = find_fcb(rt, rt.currentfile);
    if (f == nullptr) return displayrterror(rt, err::file_not_open), nullptr;
    if (f->opentype != 2) return displayrterror(rt, err::wrong_file_mode), nullptr;
    if (f->eofstatus == 1) return displayrterror(rt, err::input_past_end), nullptr;
    return f;
}

void store_field(Runtime& rt, Target const& t, Text const& field) {
    if (t.tag == tag::string_var || t.tag == tag::string_elem) files::store_text(rt, t, field.chars, field.len);
    else if (is_numeric_target(t.tag)) putdata(rt, t.tag, t.index, decimal_value(field.chars, field.len));
    else files::skip_target(rt, t);
}

// LINE INPUT from the keyboard: one line through the line editor, the line end echoed.
void keyboard_line_input(Runtime& rt) {
    Target t = files::read_target(rt);
    if (t.tag != tag::string_var && t.tag != tag::string_elem) return files::skip_target(rt, t);
    uint8_t line[keyboard_line_limit + 1];
    uint32_t n = rtinputstring(rt, line, 1);
    rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), 13, rt.pendingscroll);
    rt.text->output_at_rest(rt);
    files::store_text(rt, t, line, std::min(n, keyboard_line_limit));
}

}  // namespace

void rtfprint_item(Runtime& rt, uint8_t opcode) {
    Text text;
    Item it = read_item(rt, text);
    rtfprint(rt, opcode, it, text);
}

void rtfwrite_item(Runtime& rt, uint8_t opcode) {
    Text text;
    Item it = read_item(rt, text);
    rtfwrite(rt, opcode, it, text);
}

void rtfinput(Runtime& rt, uint8_t) {
    Target t = files::read_target(rt);
    fcblayout* f = input_entry(rt);
    if (f == nullptr) return files::skip_target(rt, t);
    Text field;
    bool string_target = t.tag == tag::string_var || t.tag == tag::string_elem;
    unsigned const error = read_field(*f, string_target, field);
    files::stop_if_cut_short(rt);
    if (error != 0) {
        field.len = 0;
        displayrterror(rt, error);
    }
    store_field(rt, t, field);
}

void rtflineinput(Runtime& rt, uint8_t) {
    // The keyboard form carries no file number: the compiler selects file 0 for it.
    if (rt.currentfile == 0) return keyboard_line_input(rt);
    Target t = files::read_target(rt);
    fcblayout* f = input_entry(rt);
    if (f == nullptr) return files::skip_target(rt, t);
    Text line;
    unsigned const error = read_line(*f, line, std::max<uint32_t>(rt.maxstringlen, 1));
    files::stop_if_cut_short(rt);
    if (error != 0) {
        line.len = 0;
        displayrterror(rt, error);
    }
    files::store_text(rt, t, line.chars, line.len);
}

void rtfeof(Runtime& rt, uint16_t code, FnResult& result) {
    auto number = to_int16(getdata_next(rt, nullptr));
    result.number = 0;
    fcblayout* f = find_fcb(rt, number);
    if (f == nullptr) return displayrterror(rt, err::channel_not_open);
    if (code == function_code("EOF")) {
        result.number = (f->opentype != com_channel_mode && f->eofstatus == 1) ? -1 : 0;
    } else if (f->opentype == com_channel_mode) {
        result.number = com_loc(rt, *f);
    } else {
        result.number = static_cast<double>(files::stream_position(*f));
    }
}

void rtfinputd(Runtime& rt, uint16_t code, FnResult& result) {
    auto count = to_int16(getdata_next(rt, nullptr));
    if (result.text != nullptr) result.text->len = 0;
    if (code != function_code("INPUT$116")) return;
    auto number = to_int16(getdata_next(rt, nullptr));
    if (count == 0) return;
    // Disk files deliver nothing here; only a serial channel has bytes for INPUT$.
    fcblayout* f = find_fcb(rt, number);
    if (f == nullptr) return displayrterror(rt, err::channel_not_open);
    if (f->opentype == com_channel_mode && result.text != nullptr) com_input(rt, *f, count, *result.text);
}
