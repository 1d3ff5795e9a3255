#include "core/interp/decoded/expression_cache.h"

#include <algorithm>

#include "core/interp/decoded/decoded_run.h"

#include "core/builtins/builtins.h"
#include "core/builtins/decoded_calls.h"
#include "core/interp/functions.h"
#include "core/interp/handlers.h"
#include "core/interp/operand_resolver.h"
#include "core/runtime.h"
#include "core/store/values.h"

void ExpressionCache::clear() {
    m_plan.clear();
    m_blocks.clear();
    m_counters.clear();
    m_counter_operands.clear();
    statement_plan.clear();
    ++generation;
    assignments.clear();
    string_assignments.clear();
    text_assignments.clear();
    conditions.clear();
    elements.clear();
}

std::unique_ptr<DecodedRecord[]> copy_of_records(DecodedBlock const& b) {
    std::unique_ptr<DecodedRecord[]> copy(new DecodedRecord[b.count + 1]);
    std::copy(b.records.get(), b.records.get() + b.count + 1, copy.get());
    return copy;
}

DecodedBlock const* ExpressionCache::decode_at(Runtime& rt, uint16_t at) {
    DecodedBlock b;
    if (!decoding || !decode(rt, at, b)) {
        m_plan.set(at, &m_uncacheable);
        return nullptr;
    }
    m_blocks.push_back(std::move(b));
    m_plan.set(at, &m_blocks.back());
    return &m_blocks.back();
}

namespace {

// Reads bytes without moving runpoint; 16-bit offsets wrap inside the code buffer.
struct Peek {
    Runtime const& rt;
    uint16_t p;
    uint8_t byte() { return rt.runtime[p++]; }
    uint16_t word() {
        uint16_t v = static_cast<uint16_t>(rt.runtime[p] << 8 | rt.runtime[static_cast<uint16_t>(p + 1)]);
        p = static_cast<uint16_t>(p + 2);
        return v;
    }
};

// A plain numeric operand whose storage can be pointed at. Index checks are made here,
// once, exactly where the byte path would fail on every run.
bool plain(Runtime& rt, uint8_t t, uint16_t index, bool integer_mode, OperandKind& kind, void const*& at) {
    PlainOperand o;
    if (!resolve_plain(rt, t, index, o) || o.at == nullptr) return false;
    if (integer_mode && o.kind != OperandKind::int16) return false;  // integer mode reads these as integers
    kind = o.kind;
    at = o.at;
    return true;
}

bool is_element_tag(uint8_t t) { return t == tag::single_elem || t == tag::string_elem || t == tag::int_elem || t == tag::long_elem; }

// Steps over one operand with its subscripts or arguments, as the readers would consume it.
bool skip_operand(Peek& in, int depth) {
    if (depth > 8) return false;
    uint8_t t = in.byte();
    uint16_t index = in.word();
    if (is_element_tag(t)) {
        uint8_t n = in.byte();
        for (int k = 0; k < n; ++k)
            if (!skip_operand(in, depth + 1)) return false;
    } else if (t == tag::function) {
        for (char const* a = function_arguments(index); *a != 0; ++a)
            if (*a != 'O' || !skip_operand(in, depth + 1)) return false;
    }
    return true;
}

// A text argument that the string functions read in place: a string variable, temporary or
// literal (not checked here: the function checks the number when it runs, as it would).
bool plain_text_argument(Peek& in, uint8_t& t, uint16_t& index) {
    t = in.byte();
    index = in.word();
    return t == tag::string_var || t == tag::string_temp || t == tag::string_literal;
}

// A numeric argument whose storage can be pointed at.
bool plain_number_argument(Runtime& rt, Peek& in, OperandKind& kind, void const*& at) {
    uint8_t const t = in.byte();
    uint16_t const index = in.word();
    return plain(rt, t, index, false, kind, at);
}

// LEN of a string variable or temporary: its length is read from the descriptor, which
// stays where it is for as long as the program is loaded. LEN of a string function: the
// function is called straight into a work text.
bool string_length_operand(Runtime& rt, Peek& in, uint16_t code, DecodedOperand& out) {
    Peek arg = in;
    uint8_t t = arg.byte();
    uint16_t i = arg.word();
    if (t == tag::function && is_text_function(i) && (out.fn = function_handler(i)) != nullptr) {
        out.kind = OperandKind::text_function_length;
        out.slot = i;
        out.args_at = arg.p;
        if (decoded_form(i) == DecodedForm::left_length) {  // LEN(LEFT$(text, n)) with plain arguments
            Peek args = arg;
            if (plain_text_argument(args, out.arg_tags[0], out.arg_indexes[0]) &&
                plain_number_argument(rt, args, out.sub_kind, out.at))
                out.call = left_length_call;
        }
        arg.p = in.p;
        if (!skip_operand(arg, 0)) return false;
        in.p = arg.p;
        out.after = in.p;
        return true;
    }
    if (t == tag::string_var && i < rt.svindexmax && 6u * i + 6 <= rt.svindex.size()) out.at = &rt.svindex[6u * i];
    else if (t == tag::string_temp && i < rt.ssvindexmax && 6u * i + 6 <= rt.ssvindex.size()) out.at = &rt.ssvindex[6u * i];
    else return false;
    out.kind = OperandKind::string_length;
    out.slot = code;
    in.p = arg.p;
    out.after = in.p;
    return true;
}

bool numeric_element_tag(uint8_t t) { return t == tag::single_elem || t == tag::int_elem || t == tag::long_elem; }

bool is_constant_tag(uint8_t t) { return t == tag::int_const || t == tag::single_const || t == tag::long_const; }

// An element of any shape, its tag and index already read (the tag at `start`): every
// subscript a plain operand or, two levels deep at most, a numeric element itself. A string
// element (kind text_element) only where `text` allows it: its value is a text. Constant
// subscripts are taken by value, as the subscript reader takes them, to be folded into the
// element's place with the array's geometry.
DecodedElement const* decoded_element(Runtime& rt, Peek& in, uint8_t t, uint16_t index, uint16_t start, int depth,
                                      bool text) {
    bool const string = text && t == tag::string_elem;
    if ((!numeric_element_tag(t) && !string) || index >= rt.arrayindex.size()) return nullptr;
    DecodedElement e;
    e.tag = t;
    e.slot = index;
    e.start = start;
    e.count = in.byte();
    if (e.count == 0 || e.count > DecodedElement::max_subscripts) return nullptr;
    for (int k = 0; k < e.count; ++k) {
        uint16_t const sub_start = in.p;
        uint8_t const st = in.byte();
        uint16_t const si = in.word();
        DecodedSubscript s{};
        if (plain(rt, st, si, false, s.kind, s.at)) {
            if (is_constant_tag(st)) {
                e.constant[k] = true;
                e.constant_value[k] = plain_subscript(s.kind, s.at);
                continue;
            }
        } else {
            if (depth >= 2) return nullptr;
            s.nested = decoded_element(rt, in, st, si, sub_start, depth + 1, false);
            if (s.nested == nullptr) return nullptr;
            s.kind = OperandKind::element;
            s.nested_value = nested_subscript_reader(*s.nested);
        }
        e.position[e.vars] = static_cast<uint8_t>(k);
        e.subs[e.vars++] = s;
    }
    rt.exprcache.elements.push_back(e);
    return &rt.exprcache.elements.back();
}

bool element_operand(Runtime& rt, Peek& in, uint8_t t, uint16_t index, uint16_t start, DecodedOperand& out,
                     bool text = false) {
    DecodedElement const* e = decoded_element(rt, in, t, index, start, 0, text);
    if (e == nullptr) return false;
    out.kind = t == tag::string_elem ? OperandKind::text_element : OperandKind::element;
    out.tag = t;
    out.slot = index;
    out.element = e;
    out.after = in.p;
    return true;
}

bool operand(Runtime& rt, Peek& in, bool integer_mode, DecodedOperand& out) {
    out.tag = in.byte();
    uint16_t index = in.word();
    out.after = in.p;
    if (plain(rt, out.tag, index, integer_mode, out.kind, out.at)) return true;
    // A numeric built-in function: run through getdata with its arguments in the stream.
    if (!integer_mode && out.tag == tag::function && !is_text_function(index)) {
        DecodedForm const form = decoded_form(index);
        // One plain argument of a value function: the function is called with its value.
        if (form == DecodedForm::unary) {
            Peek arg = in;
            uint8_t at = arg.byte();
            uint16_t ai = arg.word();
            if (plain(rt, at, ai, false, out.sub_kind, out.at)) {
                out.kind = OperandKind::unary_function;
                out.unary = unary_operand(index, out.sub_kind);
                out.slot = index;
                in.p = arg.p;
                out.after = in.p;
                return true;
            }
        }
        if (form == DecodedForm::length && string_length_operand(rt, in, index, out)) return true;
        out.kind = OperandKind::function;
        out.fn = function_handler(index);
        out.slot = index;
        out.args_at = in.p;
        if (form == DecodedForm::instr) {  // INSTR of a variable or temporary for a plain pattern
            Peek args = in;
            if (plain_text_argument(args, out.arg_tags[0], out.arg_indexes[0]) && out.arg_tags[0] != tag::string_literal &&
                plain_text_argument(args, out.arg_tags[1], out.arg_indexes[1]))
                out.call = instr_call;
        }
        in.p = static_cast<uint16_t>(in.p - 3);
        if (!skip_operand(in, 0)) return false;
        out.after = in.p;
        return true;
    }
    // Integer mode reads the subscripts of integer elements only.
    if (integer_mode && out.tag != tag::int_elem) return false;
    uint16_t const start = static_cast<uint16_t>(in.p - 3);
    return element_operand(rt, in, out.tag, index, start, out);
}

// A string variable, temporary or literal, or a string function, as an operand of a
// concatenation. The indexes are checked by the store when it runs, as on the byte path.
bool text_operand(Runtime& rt, Peek& in, DecodedOperand& out) {
    out.tag = in.byte();
    out.slot = in.word();
    if (out.tag == tag::string_var || out.tag == tag::string_temp || out.tag == tag::string_literal) {
        out.kind = OperandKind::text;
    } else if (out.tag == tag::function && is_text_function(out.slot) && (out.fn = function_handler(out.slot)) != nullptr) {
        out.kind = OperandKind::text_function;
        out.args_at = in.p;
        if (decoded_form(out.slot) == DecodedForm::chr) {  // CHR$ of a plain number
            Peek arg = in;
            if (plain_number_argument(rt, arg, out.sub_kind, out.at)) out.call = chr_call;
        }
        in.p = static_cast<uint16_t>(in.p - 3);
        if (!skip_operand(in, 0)) return false;
    } else {
        return false;
    }
    out.after = in.p;
    return true;
}

// A text read in place where it lies: a string variable, temporary or literal (its index
// is checked by the reader when it runs, as on the byte path), or a string element of any
// shape.
bool text_in_place_operand(Runtime& rt, Peek& in, DecodedOperand& out) {
    uint16_t const start = in.p;
    out.tag = in.byte();
    out.slot = in.word();
    if (out.tag == tag::string_var || out.tag == tag::string_temp || out.tag == tag::string_literal) {
        out.kind = OperandKind::text;
        out.after = in.p;
        return true;
    }
    return out.tag == tag::string_elem && element_operand(rt, in, out.tag, out.slot, start, out, true);
}

constexpr uint8_t add_operator = 43;

bool comparison_operator(uint8_t op) { return op == 60 || op == 61 || op == 62 || op == 217 || op == 219 || op == 220; }

// Both operands of a record of texts, each read by `text` (the left one a string variable,
// temporary or literal, or for comparisons also an element); `in` moves past them only when
// both decode.
template <typename TextOperand>
bool text_operands(Runtime& rt, Peek& in, DecodedRecord& r, TextOperand text) {
    Peek texts = in;
    DecodedOperand left{}, right{};
    if (!text(rt, texts, left) || left.kind == OperandKind::text_function || !text(rt, texts, right)) return false;
    r.left = left;
    r.right = right;
    in.p = texts.p;
    return true;
}

}  // namespace

bool ExpressionCache::decode_operand(Runtime& rt, uint16_t& at, DecodedOperand& out) {
    Peek in{rt, at};
    if (!operand(rt, in, false, out)) return false;
    at = in.p;
    return true;
}

DecodedOperand const* ExpressionCache::for_counter(Runtime& rt, uint16_t at) {
    if (DecodedOperand const* c = m_counters[at]) return c == &m_no_counter ? nullptr : c;
    DecodedOperand c{};
    uint16_t p = at;
    bool const counter = decode_operand(rt, p, c) && (c.tag == tag::long_var || numeric_element_tag(c.tag)) &&
                         (c.kind == OperandKind::int32 || c.kind == OperandKind::element);
    if (!counter) {
        m_counters.set(at, &m_no_counter);
        return nullptr;
    }
    m_counter_operands.push_back(c);
    m_counters.set(at, &m_counter_operands.back());
    return &m_counter_operands.back();
}

bool ExpressionCache::decode_text_operand(Runtime& rt, uint16_t& at, DecodedOperand& out) {
    Peek in{rt, at};
    if (!text_in_place_operand(rt, in, out)) return false;
    at = in.p;
    return true;
}

bool ExpressionCache::step_over_operand(Runtime& rt, uint16_t& at) {
    Peek in{rt, at};
    if (!skip_operand(in, 0)) return false;
    at = in.p;
    return true;
}

bool ExpressionCache::plain_operand(Runtime& rt, uint8_t t, uint16_t index, OperandKind& kind, void const*& at) {
    return plain(rt, t, index, false, kind, at);
}

bool ExpressionCache::decode_mid_arguments(Runtime& rt, uint16_t at, DecodedOperand& call, OperandKind& count_kind,
                                           void const*& count) {
    Peek in{rt, at};
    if (!plain_text_argument(in, call.arg_tags[0], call.arg_indexes[0]) ||
        !plain_number_argument(rt, in, call.sub_kind, call.at) || !plain_number_argument(rt, in, count_kind, count))
        return false;
    call.after = in.p;
    return true;
}

bool ExpressionCache::decode(Runtime& rt, uint16_t at, DecodedBlock& out) {
    Peek in{rt, static_cast<uint16_t>(at + 1)};
    std::vector<DecodedRecord> records;
    while (true) {
        uint8_t op = in.byte();
        if (op == 254) break;
        DecodedRecord r{};
        r.op = op;
        r.integer_mode = in.byte() == 1;
        r.r = in.byte();
        if (r.r >= InterpState::numeric_temporaries) return false;
        uint16_t const operands_at = in.p;
        if (!r.integer_mode && r.op == add_operator && text_operands(rt, in, r, text_operand)) {
            choose_concatenation(r);
        } else if (!r.integer_mode && comparison_operator(r.op) && text_operands(rt, in, r, text_in_place_operand)) {
            choose_text_comparison(rt, r);
        } else if (operand(rt, in, r.integer_mode, r.left) && operand(rt, in, r.integer_mode, r.right)) {
            choose_record_handler(rt, r);
        } else {
            // Integer records carry their operands' values from record to record on the
            // byte path, so only floating records can run there alone.
            if (r.integer_mode) return false;
            in.p = operands_at;
            if (!skip_operand(in, 0) || !skip_operand(in, 0)) return false;
            choose_byte_record(r, operands_at);
        }
        records.push_back(r);
        if (records.size() > 256 || in.p > rt.codelength + 2) return false;
    }
    out.count = static_cast<uint32_t>(records.size());
    DecodedRecord last{};
    last.run = end_of_records;
    records.push_back(last);
    out.records.reset(new DecodedRecord[records.size()]);
    std::copy(records.begin(), records.end(), out.records.get());
    out.end = in.p;
    return true;
}
