// GOTO, IF, GOSUB, RETURN, FOR, NEXT and the DATA machinery (DATA, READ, RESTORE).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/interp/attention.h"
#include "core/interp/code_stream.h"
#include "core/interp/decoded/decoded_run.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/execute.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/interp/opcodes.h"
#include "core/interp/run_error.h"
#include "core/store/arrays.h"
#include "core/store/conversions.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

// A jump may land anywhere in the code or on the two zero bytes after it (which end the run).
uint16_t checked_target(Runtime& rt, uint16_t target) {
    if (target > rt.codelength + 1) fatal_error(rt, err::bad_jump_target);
    return target;
}

ForFrame& innermost(Runtime& rt) { return rt.fors->frame[rt.fors->forindex]; }

// Before a jump from the statement at `from` to `target`: close every loop that the jump
// leaves, innermost first, stopping at a loop the statement is not in or the target is in.
void close_left_loops(Runtime& rt, uint16_t from, uint16_t target) {
    ForStack& s = *rt.fors;
    while (s.forindex > 0) {
        ForFrame const& f = s.frame[s.forindex];
        if (from < f.foryes || from >= f.forno) return;
        if (target >= f.foryes && target < f.forno) return;
        --s.forindex;
    }
}

void jump(Runtime& rt, uint16_t from, uint16_t target) {
    close_left_loops(rt, from, target);
    rt.runpoint = target;
}

[[nodiscard]] bool is_int_tag(uint8_t t) { return t == tag::int_var || t == tag::int_elem || t == tag::int_const || t == tag::int_temp; }

// Reads a FOR limit or step: integer operands stay integers, the rest become singles.
void read_bound(Runtime& rt, uint8_t opcode, int16_t& as_int, float& as_single, int16_t& is_int) {
    skip_or_evaluate(rt);
    if (is_int_tag(rt.runtime[rt.runpoint])) {
        as_int = getintresult(rt);
        is_int = 1;
    } else {
        as_single = to_single(getdresult(rt));
        is_int = 0;
    }
    (void)opcode;
}

[[nodiscard]] bool step_negative(ForFrame const& f) { return f.forstepi < 0; }

[[nodiscard]] double limit_of(ForFrame const& f) { return f.fortoptype == 1 ? f.fortopi : static_cast<double>(f.fortop); }

[[nodiscard]] bool loop_ended(ForFrame const& f, double value) {
    double limit = limit_of(f);
    return step_negative(f) ? value < limit : value > limit;
}

void close_loop(Runtime& rt) { --rt.fors->forindex; }

// After NEXT has stepped the variable: back to the body, or on past the loop.
inline void continue_or_leave(Runtime& rt, ForFrame const& f, bool ended) {
    if (ended) {
        rt.runpoint = f.forno;
        close_loop(rt);
    } else {
        rt.runpoint = f.foryes;
    }
}

}  // namespace

void op_goto(Runtime& rt, uint8_t) {
    uint16_t from = static_cast<uint16_t>(rt.runpoint - 1);
    uint16_t target = checked_target(rt, code::jump_target(rt));
    jump(rt, from, target);
}

namespace {

bool decode_condition(Runtime& rt, uint16_t at, FastCondition& out) {
    uint16_t p = at;
    if (rt.runtime[static_cast<uint16_t>(p + 1)] == code::end_of_expression) {
        out.block = nullptr;
        p = static_cast<uint16_t>(p + 2);
    } else {
        out.block = rt.exprcache.find(rt, p);
        if (out.block == nullptr) return false;
        p = out.block->end;
    }
    uint8_t t = rt.runtime[p];
    uint16_t index = code::peek_word(rt, static_cast<uint16_t>(p + 1));
    if (t == tag::int_temp && index < InterpState::numeric_temporaries) out.condition = &rt.istatementarea[index];
    else if (t == tag::int_var && index < rt.runtimeintvars.size()) out.condition = &rt.runtimeintvars[index];
    else return false;
    out.target = code::peek_word(rt, static_cast<uint16_t>(p + 5));
    out.end = static_cast<uint16_t>(p + 7);
    return out.target <= rt.codelength + 1;
}

void run_condition(Runtime& rt, StatementPlan const& plan) {
    auto const& c = static_cast<FastCondition const&>(plan);
    rt.runpoint = c.end;
    if (*c.condition != -1) jump(rt, c.from, c.target);
}

// The last record of a condition's own records: the test and the jump.
void condition_record(Runtime& rt, DecodedRecord const& rec) { run_condition(rt, *static_cast<FastCondition const*>(rec.out)); }

void run_condition_records(Runtime& rt, StatementPlan const& plan) {
    DecodedRecord const& first = static_cast<FastCondition const&>(plan).records[0];
    first.run(rt, first);
}

}  // namespace

StatementPlan const* plan_condition(Runtime& rt, uint16_t at) {
    FastCondition c{};
    if (!decode_condition(rt, at, c)) return nullptr;
    c.from = static_cast<uint16_t>(at - 1);
    c.run = run_condition;
    rt.exprcache.conditions.push_back(std::move(c));
    FastCondition& plan = rt.exprcache.conditions.back();
    if (plan.block != nullptr) {
        plan.records = copy_of_records(*plan.block);
        plan.records[plan.block->count].run = condition_record;
        plan.records[plan.block->count].out = &plan;
        plan.run = run_condition_records;
    }
    return &plan;
}

// The IF statements that have no decoded plan.
void op_if(Runtime& rt, uint8_t opcode) {
    uint16_t from = static_cast<uint16_t>(rt.runpoint - 1);
    int16_t condition = eval_int(rt, opcode);
    uint16_t target = code::jump_target(rt);
    if (condition == -1) return;  // only -1 is true: the THEN part follows inline
    jump(rt, from, checked_target(rt, target));
}

void procgosub(Runtime& rt, uint8_t) {
    uint16_t target = checked_target(rt, code::jump_target(rt));
    if (rt.runtimegosubp >= InterpState::gosub_entries) fatal_error(rt, err::gosub_stack_full);
    rt.runtimegosubs[rt.runtimegosubp++] = rt.runpoint;
    rt.runpoint = target;
}

void op_return(Runtime& rt, uint8_t) {
    if (rt.runtimegosubp == 0) fatal_error(rt, err::return_without_gosub);
    int32_t entry = rt.runtimegosubs[--rt.runtimegosubp];
    if (entry == -1) throw NestedRunEnd{};
    rt.runpoint = checked_target(rt, static_cast<uint16_t>(entry));
}

// NEXT as the interpreter loop runs it (run_next), with runpoint still on the opcode: the
// loop variable is stepped through what its FOR took (take_counter).
namespace {

// The rare ends of the fast NEXT, out of line so that the fast path needs no stack frame.
// The body's poll point fired: the interpreter loop runs the body once the poll is done,
// and the count its own poll point takes for the body is given back beforehand.
[[gnu::noinline]] void poll_then_continue(Runtime& rt, uint16_t foryes) {
    rt.runpoint = foryes;
    poll_between_statements(rt);
    ++rt.poll_countdown;
}

[[gnu::noinline]] void next_by_opcode(Runtime& rt) {
    ++rt.runpoint;
    op_next(rt, op::NEXT);
}

// Back in the body, its first statement runs at once when it has its plan: what the
// interpreter loop would do next, its poll point included, without going round it.
inline void continue_fast(Runtime& rt, ForFrame const& f, bool ended) {
    if (ended) {
        rt.runpoint = f.forno;
        close_loop(rt);
    } else if (--rt.poll_countdown == 0) [[unlikely]] {
        poll_then_continue(rt, f.foryes);
    } else {
        rt.runpoint = f.foryes;
        if (StatementPlan const* body = rt.exprcache.statement_plan[f.foryes]) body->run(rt, *body);
    }
}

}  // namespace

namespace {

// A whole step of at most 32768 either way (every integer step, and singles such as 1 or
// -2): an integer element then steps to a whole value that a single holds exactly, so the
// rounding of the general rule changes nothing and NEXT can add in integers. (A long's
// value needs a range check first, which costs what the floating rule does.)
bool whole_step_of(ForFrame const& f, int32_t& out) {
    double const step = f.step_value;
    if (!(step >= -32768 && step <= 32768) || step != std::trunc(step)) return false;
    out = static_cast<int32_t>(step);
    return true;
}

// The limit with which the end test of a whole value n is the same as with the limit itself:
// n is above L when it is above floor(L), below L when below ceil(L), and never either when
// L is NaN. Clamped to 32 bits, which every n that NEXT compares in integers lies inside.
int32_t whole_limit_of(ForFrame const& f) {
    double const limit = f.limit_value;
    if (limit != limit) return step_negative(f) ? INT32_MIN : INT32_MAX;
    double const edge = step_negative(f) ? std::ceil(limit) : std::floor(limit);
    return edge <= INT32_MIN ? INT32_MIN : edge >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(edge);
}

// The same for an integer variable's 16-bit counter: false when every 16-bit value is past
// the limit (each NEXT would end the loop), which no 16-bit limit can say.
bool integer_limit_of(ForFrame const& f, int16_t& out) {
    int32_t const limit = whole_limit_of(f);
    if (step_negative(f) ? limit > INT16_MAX : limit < INT16_MIN) return false;
    out = static_cast<int16_t>(std::clamp<int32_t>(limit, INT16_MIN, INT16_MAX));
    return true;
}

// Where a decoded loop variable lies: a long variable's storage (Vars: variable), or an
// element's place in the array storage, found by the reader for its Vars subscripts that are
// not constants (0, 1, 2; -1: any number): with none, the place kept until the next DIM.
constexpr int variable = -2;

template <int Vars>
[[gnu::always_inline]] inline uint8_t* counter_place(Runtime& rt, DecodedOperand const& c) {
    if constexpr (Vars == variable) return static_cast<uint8_t*>(const_cast<void*>(c.at));
    else return rt.freespace.data() + element_offset_of<Vars>(rt, *c.element);
}

// The decoded loop variable stepped by next_general's rule for these kinds: its value
// rounded to single, the step added and rounded again, stored as putdata stores it, the end
// test made with the single value; for an integer element with a whole step (Whole) the
// same in integers. An element is located once; its subscripts raise their errors
// where the byte path's read of the variable raises them.
template <uint8_t Tag, int Vars, bool Whole>
void next_counter(Runtime& rt, ForFrame const& f) {
    // An element of constant subscripts not found at once (a DIM ran) goes the way of any
    // shape, which takes the place again: a call here would cost every NEXT a frame.
    uint8_t* p;
    if constexpr (Vars == 0) {
        uint32_t at;
        if (!quick_offset<0>(rt, *f.decoded_counter->element, at)) [[unlikely]]
            return next_counter<Tag, -1, Whole>(rt, f);
        p = rt.freespace.data() + at;
    } else {
        p = counter_place<Vars>(rt, *f.decoded_counter);
    }
    bool const down = step_negative(f);
    float updated;
    if constexpr (Tag == tag::int_elem) {
        int16_t v;
        std::memcpy(&v, p, 2);
        if constexpr (Whole) {
            int32_t const n = v + f.whole_step;  // within 65536 of zero: exact as a single
            v = static_cast<int16_t>(n);
            std::memcpy(p, &v, 2);
            continue_fast(rt, f, down ? n < f.whole_limit : n > f.whole_limit);
            return;
        }
        updated = to_single(v + f.step_value);
        v = to_int16(updated);
        std::memcpy(p, &v, 2);
    } else if constexpr (Tag == tag::single_elem) {
        float v;
        std::memcpy(&v, p, 4);
        updated = to_single(v + f.step_value);
        std::memcpy(p, &updated, 4);
    } else {
        static_assert(Tag == tag::long_var || Tag == tag::long_elem);
        int32_t v;
        std::memcpy(&v, p, 4);
        updated = to_single(to_single(v) + f.step_value);
        int32_t const w = to_int32(updated);
        std::memcpy(p, &w, 4);
    }
    continue_fast(rt, f, down ? updated < f.limit_value : updated > f.limit_value);
}

template <uint8_t Tag, bool Whole>
auto next_counter_of(DecodedOperand const& c) {
    switch (c.element->vars) {
    case 0: return next_counter<Tag, 0, Whole>;
    case 1: return next_counter<Tag, 1, Whole>;
    case 2: return next_counter<Tag, 2, Whole>;
    default: return next_counter<Tag, -1, Whole>;
    }
}

auto next_counter_for(uint8_t t, DecodedOperand const& c, bool whole) {
    switch (t) {
    case tag::int_elem: return whole ? next_counter_of<tag::int_elem, true>(c) : next_counter_of<tag::int_elem, false>(c);
    case tag::single_elem: return next_counter_of<tag::single_elem, false>(c);
    case tag::long_elem: return next_counter_of<tag::long_elem, false>(c);
    default: return next_counter<tag::long_var, variable, false>;
    }
}

// Takes what the decoded NEXT needs: the step and limit as numbers, and the loop variable,
// through a pointer for integer and single variables, decoded for the other kinds.
void take_counter(Runtime& rt, ForFrame& f) {
    f.step_value = f.forsteptype == 1 ? static_cast<double>(f.forstepi) : static_cast<double>(f.forstep);
    f.limit_value = limit_of(f);
    f.counter_generation = f.single_counter_generation = f.decoded_counter_generation = 0;
    if (f.fortype == tag::int_var) {
        if (f.forsteptype == 1 && f.fornumber < rt.runtimeintvars.size() && integer_limit_of(f, f.counter_limit)) {
            f.counter = &rt.runtimeintvars[f.fornumber];
            f.counter_generation = rt.exprcache.generation;
        }
        return;
    }
    if (f.fortype == tag::single_var) {
        if (f.fornumber < rt.runtimedvars.size()) {
            f.single_counter = &rt.runtimedvars[f.fornumber];
            f.single_counter_generation = rt.exprcache.generation;
        }
        return;
    }
    bool const other_counter = f.fortype == tag::long_var || f.fortype == tag::int_elem ||
                               f.fortype == tag::single_elem || f.fortype == tag::long_elem;
    if (!other_counter || !rt.exprcache.decoding) return;
    f.decoded_counter = rt.exprcache.for_counter(rt, static_cast<uint16_t>(f.forarraypt - 3));
    if (f.decoded_counter == nullptr) return;
    bool const whole = whole_step_of(f, f.whole_step);
    f.whole_limit = whole_limit_of(f);
    uint8_t const t = static_cast<uint8_t>(f.fortype);
    f.next_counter = next_counter_for(t, *f.decoded_counter, whole);
    f.decoded_counter_generation = rt.exprcache.generation;
}

}  // namespace

void op_for(Runtime& rt, uint8_t opcode) {
    ForStack& s = *rt.fors;
    if (s.forindex + 1 >= ForStack::frames) fatal_error(rt, err::for_stack_full);
    ++s.forindex;
    ForFrame& f = s.frame[s.forindex];
    float start = to_single(eval_double(rt, opcode));
    read_bound(rt, opcode, f.fortopi, f.fortop, f.fortoptype);
    read_bound(rt, opcode, f.forstepi, f.forstep, f.forsteptype);
    if (f.forsteptype == 0) f.forstepi = f.forstep < 0 ? -1 : 1;
    f.fortype = code::byte(rt);
    f.fornumber = code::word(rt);
    f.integer_loop = f.fortype == tag::int_var && f.forsteptype == 1 && f.fortoptype == 1;
    f.single_loop = f.fortype == tag::single_var && f.forsteptype == 1;
    f.forarraypt = rt.runpoint;
    take_counter(rt, f);
    putdata(rt, static_cast<uint8_t>(f.fortype), f.fornumber, start);
    f.forno = checked_target(rt, code::jump_target(rt));
    f.foryes = rt.runpoint;
    // The first test uses the start value as computed, not as the variable received it.
    if (loop_ended(f, start)) {
        rt.runpoint = f.forno;
        close_loop(rt);
    } else {
        rt.runpoint = f.foryes;
    }
}

namespace {

// The common loop: integer variable, integer step, integer limit.
inline bool next_integer_loop(Runtime& rt, ForFrame const& f, bool& ended) {
    if (f.integer_loop && f.fornumber < rt.runtimeintvars.size()) {
        int16_t& v = rt.runtimeintvars[f.fornumber];
        v = static_cast<int16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(f.forstepi));
        ended = f.forstepi < 0 ? v < f.fortopi : v > f.fortopi;
        return true;
    }
    // The single counter of FOR I = 1 TO N with single variables.
    if (f.single_loop && f.fornumber < rt.runtimedvars.size()) {
        float& v = rt.runtimedvars[f.fornumber];
        v = static_cast<float>(v + static_cast<double>(f.forstepi));
        ended = loop_ended(f, v);
        return true;
    }
    return false;
}

}  // namespace

namespace {

// Steps the loop variable of every other kind of loop; true when the loop has ended.
[[gnu::noinline]] bool next_general(Runtime& rt, ForFrame& f) {
    if (f.fortype == tag::single_var && f.fornumber < rt.runtimedvars.size()) {
        float& v = rt.runtimedvars[f.fornumber];
        v = f.forsteptype == 1 ? static_cast<float>(v + static_cast<double>(f.forstepi))
                               : static_cast<float>(v + static_cast<double>(f.forstep));
        return loop_ended(f, v);
    }
    if (f.fortype == tag::int_var && f.fornumber < rt.runtimeintvars.size()) {
        int16_t& v = rt.runtimeintvars[f.fornumber];
        v = f.forsteptype == 1 ? static_cast<int16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(f.forstepi))
                               : to_int16(v + static_cast<double>(f.forstep));
        if (f.fortoptype == 1) return step_negative(f) ? v < f.fortopi : v > f.fortopi;
        return loop_ended(f, v);
    }
    rt.runpoint = f.forarraypt;
    float value = to_single(getdata(rt, static_cast<uint8_t>(f.fortype), f.fornumber, nullptr));
    float updated = to_single(value + (f.forsteptype == 1 ? static_cast<double>(f.forstepi) : static_cast<double>(f.forstep)));
    rt.runpoint = f.forarraypt;
    putdata(rt, static_cast<uint8_t>(f.fortype), f.fornumber, updated);
    return loop_ended(f, updated);
}

}  // namespace

void op_next(Runtime& rt, uint8_t) {
    if (rt.fors->forindex == 0) [[unlikely]]
        fatal_error(rt, err::next_without_for);
    ForFrame& f = innermost(rt);
    bool ended;
    if (!next_integer_loop(rt, f, ended)) [[unlikely]]
        ended = next_general(rt, f);
    continue_or_leave(rt, f, ended);
}

void run_next(Runtime& rt, StatementPlan const&) {
    ForStack& s = *rt.fors;
    ForFrame& f = s.frame[s.forindex];  // frame 0 (no loop open) never has a counter
    if (f.counter_generation == rt.exprcache.generation) [[likely]] {
        int16_t const v = static_cast<int16_t>(static_cast<uint16_t>(*f.counter) + static_cast<uint16_t>(f.forstepi));
        *f.counter = v;
        continue_fast(rt, f, f.forstepi < 0 ? v < f.counter_limit : v > f.counter_limit);
        return;
    }
    if (f.single_counter_generation == rt.exprcache.generation) {
        float const v = static_cast<float>(*f.single_counter + f.step_value);
        *f.single_counter = v;
        continue_fast(rt, f, step_negative(f) ? v < f.limit_value : v > f.limit_value);
        return;
    }
    if (f.decoded_counter_generation == rt.exprcache.generation) f.next_counter(rt, f);
    else next_by_opcode(rt);
}

void procdata(Runtime& rt, uint8_t) {
    while (rt.runtime[rt.runpoint] != 0) ++rt.runpoint;
    rt.runpoint = static_cast<uint16_t>(rt.runpoint + 5);
}

void op_restore(Runtime& rt, uint8_t) {
    uint16_t target = checked_target(rt, code::jump_target(rt));
    rt.datapointer = target + 1;
}

namespace {

// Takes the next DATA item into `item` and moves datapointer on.
void next_data_item(Runtime& rt, Text& item) {
    auto at = [&](uint32_t q) { return rt.runtime[static_cast<uint16_t>(q)]; };
    uint32_t q = static_cast<uint32_t>(rt.datapointer);
    while (at(q) == ' ') ++q;
    bool quoted = at(q) == '"';
    if (quoted) ++q;
    item.len = 0;
    constexpr uint32_t item_buffer = 255;
    while (true) {
        uint8_t c = at(q);
        if (c == 0 || c == '"' || (!quoted && c == ',')) break;
        if (item.len < item_buffer) item.chars[item.len++] = c;
        ++q;
    }
    if (at(q) == '"') {
        ++q;
        // Blanks between the closing quote and the comma belong to no item.
        while (at(q) == ' ') ++q;
    }
    if (at(q) == ',') {
        rt.datapointer = static_cast<int32_t>(q + 1);
        return;
    }
    // End of this DATA statement: step over its 0 byte and the 2 skipped bytes to the link.
    while (at(q) != 0) ++q;
    uint16_t link = code::peek_word(rt, static_cast<uint16_t>(q + 3));
    rt.datapointer = link + (link >= rt.firstdatapointer ? 1 : 0);
}

}  // namespace

void rtfread(Runtime& rt, uint8_t opcode) {
    skip_or_evaluate(rt);
    (void)opcode;
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    if (rt.datapointer == 0) {
        if (t == tag::single_elem || t == tag::string_elem || t == tag::int_elem || t == tag::long_elem)
            (void)pointtoarrayelement(rt, t, index);
        displayrterror(rt, err::out_of_data);
        return;
    }
    Text item;
    next_data_item(rt, item);
    switch (t) {
    case tag::string_var: putstring(rt, index, item.chars, item.len); break;
    case tag::string_elem: putastring(rt, pointtoarrayelement(rt, t, index), item.chars, item.len); break;
    case tag::single_var:
    case tag::single_elem:
    case tag::int_var:
    case tag::int_elem: putdata(rt, t, index, dos_atof(item.chars, item.len)); break;
    case tag::long_var:
    case tag::long_elem: putdata(rt, t, index, dos_atol(item.chars, item.len)); break;
    default: break;
    }
}
