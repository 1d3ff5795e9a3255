// Assignment (opcode 61) and assignment into a record field (252): the typed store rules.
#include <cstring>
#include <type_traits>
#include <type_traits>

#include "core/interp/code_stream.h"
#include "core/interp/decoded/decoded_run.h"
#include "core/interp/errors.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/interp/evaluate.h"
#include "core/interp/execute.h"
#include "core/builtins/builtins.h"
#include "core/builtins/decoded_calls.h"
#include "core/builtins/scratch.h"
#include "core/files/files.h"
#include "core/interp/functions.h"
#include "core/interp/handlers.h"
#include "core/interp/operand_resolver.h"
#include "core/store/arrays.h"
#include "core/store/nested_operand.h"
#include "core/store/string_heap.h"
#include "core/store/string_heap_short.h"
#include "core/store/string_source.h"
#include "core/store/values.h"

namespace {

constexpr uint8_t field_assignment = 252;
constexpr uint16_t mid_statement = function_code("MID$");

// The numeric variable of tag Tag a target names (T its storage type); an index outside the table
// ends the run.
template <uint8_t Tag, typename T>
[[gnu::always_inline]] inline T& variable(Runtime& rt, uint16_t index) {
    PlainOperand o;
    (void)resolve_plain_of<Tag>(rt, index, o);
    return *static_cast<T*>(located(rt, o));
}

// The typed store rules, written once for the byte path and every decoded store: what a
// numeric target (its tag Target) receives from a source that is read as an integer
// (integer variables, constants, temporaries and elements: `i`, when from_integer) or as a
// number (every other source: `d`). Integer targets keep the low bits of the value truncated
// toward zero; the integer element takes the number rounded to single first, the integer
// variable the number itself.
template <uint8_t Target>
[[gnu::always_inline]] inline auto stored(bool from_integer, int16_t i, double d) {
    if constexpr (Target == tag::int_var) return from_integer ? i : to_int16(d);
    else if constexpr (Target == tag::int_elem) return from_integer ? i : to_int16(to_single(d));
    else if constexpr (Target == tag::long_var || Target == tag::long_elem) return from_integer ? int32_t{i} : to_int32(d);
    else {
        static_assert(Target == tag::single_var || Target == tag::single_elem);
        return from_integer ? static_cast<float>(i) : to_single(d);
    }
}
template <uint8_t Target>
[[gnu::always_inline]] inline auto stored(int16_t i) { return stored<Target>(true, i, 0); }
template <uint8_t Target>
[[gnu::always_inline]] inline auto stored(double d) { return stored<Target>(false, 0, d); }
// A long source read as a number: exact in the double, so a long target takes it as it is.
template <uint8_t Target>
[[gnu::always_inline]] inline auto stored_long(int32_t v) {
    if constexpr (Target == tag::long_var || Target == tag::long_elem) return v;
    else return stored<Target>(false, 0, v);
}
template <uint8_t Target>
using Stored = decltype(stored<Target>(int16_t{}));

// The store of a numeric element once its offset is known.
template <uint8_t Target>
[[gnu::always_inline]] inline void store_element(Runtime& rt, uint32_t at, bool from_integer, int16_t i, double d) {
    Stored<Target> const v = stored<Target>(from_integer, i, d);
    std::memcpy(&rt.freespace[at], &v, sizeof v);  // the array area is little-endian, as this machine
}

// A numeric target read from the code stream (tag td, its subscripts next), stored into.
template <typename Value>
void store_number(Runtime& rt, uint8_t td, uint16_t index, Value v) {
    switch (td) {
    case tag::int_var: variable<tag::int_var, int16_t>(rt, index) = stored<tag::int_var>(v); return;
    case tag::single_var: variable<tag::single_var, float>(rt, index) = stored<tag::single_var>(v); return;
    case tag::long_var: variable<tag::long_var, int32_t>(rt, index) = stored<tag::long_var>(v); return;
    case tag::int_elem: write_int_element(rt, pointtoarrayelement(rt, td, index), stored<tag::int_elem>(v)); return;
    case tag::single_elem: {
        uint32_t const at = pointtoarrayelement(rt, td, index);
        Stored<tag::single_elem> const f = stored<tag::single_elem>(v);
        std::memcpy(&rt.freespace[at], &f, 4);
        return;
    }
    case tag::long_elem: write_long_element(rt, pointtoarrayelement(rt, td, index), stored<tag::long_elem>(v)); return;
    default: return;  // constants, temporaries and unknown tags receive nothing
    }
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
    case tag::string_var:
    case tag::string_elem:
    case tag::function: {
        Text empty;
        store_text(rt, opcode, td, index, empty);
        break;
    }
    default: store_number(rt, td, index, value); break;
    }
}

void store_other(Runtime& rt, uint8_t opcode, uint8_t td, uint16_t index, double value, Text const* text) {
    switch (td) {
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
    default: store_number(rt, td, index, value); break;
    }
}

// The same store rules as the general path, for the plain kinds only.
template <OperandKind Source, uint8_t Target>
inline void plain_store(void const* source, void* target) {
    if constexpr (Source == OperandKind::int16) *static_cast<Stored<Target>*>(target) = stored<Target>(*static_cast<int16_t const*>(source));
    else *static_cast<Stored<Target>*>(target) = stored<Target>(plain_value(Source, source));
}

// The last record of a plan's own copy of its block: the store, from left.at into out,
// leaving runpoint after the statement (left.after).
template <OperandKind Source, uint8_t Target>
void store_record(Runtime& rt, DecodedRecord const& rec) {
    plain_store<Source, Target>(rec.left.at, rec.out);
    rt.runpoint = rec.left.after;
}

// The sources the byte path reads as integers: integer variables, constants, temporaries and
// elements.
[[nodiscard]] constexpr bool integer_source(DecodedOperand const& o) {
    return o.kind == OperandKind::int16 || (o.kind == OperandKind::element && o.tag == tag::int_elem);
}

// Sources that are elements or functions, and element targets: the same store rules as
// store_integer and store_other. The source is read before the records of the target's
// block run, as on the byte path. Out of line: it is also the slow way of the typed stores.
[[gnu::noinline]] void element_store(Runtime& rt, FastAssignment const& a) {
    bool const from_integer = integer_source(a.source_operand);
    double const d = decoded_value(rt, a.source_operand);
    int16_t const i = from_integer ? static_cast<int16_t>(d) : 0;
    rt.runpoint = a.end;
    switch (a.target_tag) {
    case tag::int_var: *static_cast<int16_t*>(a.target) = stored<tag::int_var>(from_integer, i, d); return;
    case tag::single_var: *static_cast<float*>(a.target) = stored<tag::single_var>(from_integer, i, d); return;
    case tag::long_var: *static_cast<int32_t*>(a.target) = stored<tag::long_var>(from_integer, i, d); return;
    default: break;
    }
    if (a.target_block != nullptr) run_decoded_block(rt, *a.target_block);
    uint32_t const at = element_offset(rt, *a.target_operand.element);
    rt.runpoint = a.end;
    switch (a.target_tag) {
    case tag::int_elem: store_element<tag::int_elem>(rt, at, from_integer, i, d); return;
    case tag::long_elem: store_element<tag::long_elem>(rt, at, from_integer, i, d); return;
    default: store_element<tag::single_elem>(rt, at, from_integer, i, d); return;
    }
}

// The common element assignments, with the same rules as element_store and every kind and
// shape fixed when decoded: a plain source of kind Source or an element source (Source
// element) of tag SourceTag (0: any) and SourceVars subscripts that are not constants (-1:
// any number), into a variable or an element of TargetVars such subscripts.
// A plain source's value of its own type (int16_t, float, int32_t or double).
template <OperandKind Source>
[[gnu::always_inline]] inline auto plain_source(void const* at) {
    if constexpr (Source == OperandKind::int16) return *static_cast<int16_t const*>(at);
    else if constexpr (Source == OperandKind::single) return *static_cast<float const*>(at);
    else if constexpr (Source == OperandKind::int32) return *static_cast<int32_t const*>(at);
    else return *static_cast<double const*>(at);
}

template <OperandKind Source, uint8_t SourceTag, int SourceVars>
[[gnu::always_inline]] inline auto source_number(Runtime& rt, FastAssignment const& a) {
    if constexpr (Source == OperandKind::element) return element_value<SourceTag, SourceVars>(rt, *a.source_operand.element);
    else return plain_source<Source>(a.source);
}

// What a target of tag Target receives from a source value of the source's own type: the
// store rules above. A double is a double temporary's value or an element of any tag, which
// is read as an integer when `integer_element`.
template <uint8_t Target, typename Value>
[[gnu::always_inline]] inline auto stored_from(Value v, [[maybe_unused]] bool integer_element = false) {
    if constexpr (std::is_same_v<Value, int16_t>) return stored<Target>(v);
    else if constexpr (std::is_same_v<Value, int32_t>) return stored_long<Target>(v);
    else if constexpr (std::is_same_v<Value, float>) return stored<Target>(static_cast<double>(v));
    else return stored<Target>(integer_element, integer_element ? static_cast<int16_t>(v) : int16_t{0}, v);
}

// The place of an element of Vars subscripts that are not constants; false when one of no
// such subscripts (its place fixed until the next DIM) is not found at once. The others
// find their place the slow way where the quick one fails: their subscripts may call.
template <int Vars>
[[gnu::always_inline]] inline bool place_of(Runtime& rt, DecodedElement const& e, uint32_t& at) {
    if constexpr (Vars == 0) {
        return quick_offset<0>(rt, e, at);
    } else {
        at = element_offset_of<Vars>(rt, e);
        return true;
    }
}

// An element source or target not found at once (place_of) sends the whole store to
// element_store, which reads the source again (a plain operand or an element: reading it
// changes nothing) and finds the elements the slow way, with their errors; the quick way of
// a store between fixed places and variables then calls nothing. A target with a block of
// its own (TargetBlock) runs it after the source is read, as element_store does.
template <OperandKind Source, uint8_t SourceTag, int SourceVars, uint8_t Target, int TargetVars,
          bool TargetBlock = false>
void typed_element_store(Runtime& rt, FastAssignment const& a) {
    using Value = decltype(source_number<Source, SourceTag, SourceVars>(rt, a));
    Value v;
    if constexpr (Source == OperandKind::element && SourceVars >= 0) {
        uint32_t at;
        if (!place_of<SourceVars>(rt, *a.source_operand.element, at)) [[unlikely]]
            return element_store(rt, a);
        v = element_at<SourceTag>(rt.freespace.data() + at, SourceTag);
    } else {
        v = source_number<Source, SourceTag, SourceVars>(rt, a);
    }
    bool const integer_element = a.source_operand.tag == tag::int_elem;
    if constexpr (Target == tag::int_var || Target == tag::single_var || Target == tag::long_var) {
        *static_cast<Stored<Target>*>(a.target) = stored_from<Target>(v, integer_element);
    } else {
        uint32_t at;
        if constexpr (TargetBlock) {
            // The records that compute the target's subscripts run after the source is read,
            // and only once: the target is found the slow way where the quick one fails.
            run_decoded_block(rt, *a.target_block);
            at = element_offset_of<TargetVars>(rt, *a.target_operand.element);
        } else if (!place_of<TargetVars>(rt, *a.target_operand.element, at)) [[unlikely]] {
            return element_store(rt, a);
        }
        rt.runpoint = a.end;  // a target read by the byte path leaves it past its operand
        Stored<Target> const stored_value = stored_from<Target>(v, integer_element);
        std::memcpy(&rt.freespace[at], &stored_value, sizeof stored_value);
    }
}

using ElementStore = void (*)(Runtime&, FastAssignment const&);

// The number of an element's subscripts that are not constants as a template argument.
template <typename Pick>
auto for_vars(DecodedElement const& e, Pick pick) {
    switch (e.vars) {
    case 0: return pick.template operator()<0>();
    case 1: return pick.template operator()<1>();
    case 2: return pick.template operator()<2>();
    default: return pick.template operator()<-1>();
    }
}

template <OperandKind Source, uint8_t SourceTag, int SourceVars>
ElementStore typed_element_store_for(FastAssignment const& a) {
    auto const into = [&]<uint8_t Target>() {
        if (a.target_block != nullptr)
            return for_vars(*a.target_operand.element, []<int Vars>() -> ElementStore {
                return typed_element_store<Source, SourceTag, SourceVars, Target, Vars, true>;
            });
        return for_vars(*a.target_operand.element, []<int Vars>() -> ElementStore {
            return typed_element_store<Source, SourceTag, SourceVars, Target, Vars>;
        });
    };
    switch (a.target_tag) {
    case tag::int_var: return typed_element_store<Source, SourceTag, SourceVars, tag::int_var, 0>;
    case tag::single_var: return typed_element_store<Source, SourceTag, SourceVars, tag::single_var, 0>;
    case tag::long_var: return typed_element_store<Source, SourceTag, SourceVars, tag::long_var, 0>;
    case tag::int_elem: return into.template operator()<tag::int_elem>();
    case tag::long_elem: return into.template operator()<tag::long_elem>();
    case tag::single_elem: return into.template operator()<tag::single_elem>();
    default: return nullptr;
    }
}

ElementStore typed_element_store_of(FastAssignment const& a) {
    switch (a.source_operand.kind) {
    case OperandKind::element:
        return for_element_shape(*a.source_operand.element, [&]<uint8_t Tag, int Vars>() {
            return typed_element_store_for<OperandKind::element, Tag, Vars>(a);
        });
    case OperandKind::int16: return typed_element_store_for<OperandKind::int16, 0, 0>(a);
    case OperandKind::single: return typed_element_store_for<OperandKind::single, 0, 0>(a);
    case OperandKind::int32: return typed_element_store_for<OperandKind::int32, 0, 0>(a);
    default: return nullptr;
    }
}

// Element sources and targets, and function sources, store through a.store; plain sources
// into variables leave it null (their runners store themselves). The typed stores run a
// target's own block too; element_store takes the sources they have no form for.
void choose_store(FastAssignment& a) {
    bool const element_target =
        a.target_tag == tag::int_elem || a.target_tag == tag::single_elem || a.target_tag == tag::long_elem;
    a.store = nullptr;
    if (a.source_operand.kind < OperandKind::element && !element_target) return;
    a.store = typed_element_store_of(a);
    if (a.store == nullptr) a.store = element_store;
}

// ---- assignments between plain numeric operands, decoded on their first run

bool decode_block(Runtime& rt, uint16_t& p, DecodedBlock const*& block) {
    if (rt.runtime[static_cast<uint16_t>(p + 1)] == code::end_of_expression) {
        block = nullptr;
        p = static_cast<uint16_t>(p + 2);
        return true;
    }
    block = rt.exprcache.find(rt, p);
    if (block == nullptr) return false;
    p = block->end;
    return true;
}

bool decode_assignment(Runtime& rt, uint16_t at, FastAssignment& out) {
    uint16_t p = at;
    if (!decode_block(rt, p, out.block)) return false;
    if (!rt.exprcache.decode_operand(rt, p, out.source_operand)) return false;
    out.source_kind = out.source_operand.kind;
    out.source = out.source_operand.at;
    out.target_block = nullptr;
    uint16_t const target_at = p;
    if (rt.runtime[static_cast<uint16_t>(p + 1)] == code::end_of_expression) {
        p = static_cast<uint16_t>(p + 2);
    } else {
        // Records that compute an element target's subscripts.
        out.target_block = rt.exprcache.find(rt, target_at);
        if (out.target_block == nullptr) return false;
        p = out.target_block->end;
    }
    out.target_tag = rt.runtime[p];
    uint16_t id = code::peek_word(rt, static_cast<uint16_t>(p + 1));
    bool const element_target =
        out.target_tag == tag::single_elem || out.target_tag == tag::int_elem || out.target_tag == tag::long_elem;
    if (out.target_block != nullptr && !element_target) return false;
    if (element_target) {
        uint16_t q = p;
        if (!rt.exprcache.decode_operand(rt, q, out.target_operand)) return false;
        out.end = q;
        choose_store(out);
        return true;
    }
    // A variable outside its table is left to the byte path, which raises the error.
    if (out.target_tag != tag::int_var && out.target_tag != tag::single_var && out.target_tag != tag::long_var) return false;
    PlainOperand target{};
    (void)resolve_plain(rt, out.target_tag, id, target);
    if (target.at == nullptr) return false;
    out.target = target.at;
    out.end = static_cast<uint16_t>(p + 3);
    choose_store(out);
    return true;
}

void run_assignment_with_block(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<FastAssignment const&>(plan);
    run_decoded_block(rt, *a.block);
    a.store(rt, a);
    rt.runpoint = a.end;
}

void run_assignment(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<FastAssignment const&>(plan);
    a.store(rt, a);
    rt.runpoint = a.end;
}

}  // namespace

namespace {

// The general assignment, out of line: its text buffer makes a 64 KiB stack frame that the
// decoded path must not pay for.
[[gnu::noinline]] void general_assignment(Runtime& rt, uint8_t opcode) {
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
        store_other(rt, opcode, td, code::word(rt), value, nullptr);
        return;
    }
    default: {
        // A temporary into a string variable named without an expression block: the text
        // goes from the temporary's blocks straight into the variable's new ones.
        uint16_t const target = rt.runpoint;
        if (ts == tag::string_temp && opcode != field_assignment &&
            rt.runtime[static_cast<uint16_t>(target + 1)] == code::end_of_expression &&
            rt.runtime[static_cast<uint16_t>(target + 2)] == tag::string_var) {
            rt.runpoint = static_cast<uint16_t>(target + 5);
            putstring_from_temp(rt, code::peek_word(rt, static_cast<uint16_t>(target + 3)), is);
            return;
        }
        Text text;
        double value = getdata(rt, ts, is, &text);
        skip_or_evaluate(rt);
        uint8_t td = code::byte(rt);
        store_other(rt, opcode, td, code::word(rt), value, &text);
        return;
    }
    }
}

// Plain numeric sources into variables. Without a block the store is the runner; after a
// block the plan runs its own records, the last of which stores.
template <OperandKind Source, uint8_t Target>
void run_plain_assignment(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<FastAssignment const&>(plan);
    plain_store<Source, Target>(a.source, a.target);
    rt.runpoint = a.end;
}

void run_own_records(Runtime& rt, StatementPlan const& plan) {
    DecodedRecord const& first = static_cast<FastAssignment const&>(plan).records[0];
    first.run(rt, first);
}

// Pick<Source, Target>::value for the plain kinds of a plain assignment: the runner of one
// without a block, or the last record of one after a block.
template <template <OperandKind, uint8_t> class Pick, OperandKind Source>
auto by_target(uint8_t target) {
    switch (target) {
    case tag::int_var: return Pick<Source, tag::int_var>::value;
    case tag::single_var: return Pick<Source, tag::single_var>::value;
    default: return Pick<Source, tag::long_var>::value;
    }
}

template <template <OperandKind, uint8_t> class Pick>
auto by_plain_kinds(FastAssignment const& a) {
    switch (a.source_kind) {
    case OperandKind::int16: return by_target<Pick, OperandKind::int16>(a.target_tag);
    case OperandKind::single: return by_target<Pick, OperandKind::single>(a.target_tag);
    case OperandKind::int32: return by_target<Pick, OperandKind::int32>(a.target_tag);
    default: return by_target<Pick, OperandKind::real>(a.target_tag);
    }
}

template <OperandKind Source, uint8_t Target>
struct PlainRunner {
    static constexpr PlanRunner value = run_plain_assignment<Source, Target>;
};

template <OperandKind Source, uint8_t Target>
struct StoreRecord {
    static constexpr RecordHandler value = store_record<Source, Target>;
};

// The last record of a plan's own copy of its block for an element target that no block of
// its own computes subscripts for: the store from left.at (a plain kind) into the element
// `right` names, by typed_element_store's rules, leaving runpoint after the statement.
template <OperandKind Source, uint8_t Target, int Vars>
void element_store_record(Runtime& rt, DecodedRecord const& rec) {
    // An element of constant subscripts not found at once (a DIM ran) goes the way of any
    // shape, which takes the place again: a call here would cost every store a frame.
    uint32_t at;
    if (!place_of<Vars>(rt, *rec.right.element, at)) [[unlikely]]
        return element_store_record<Source, Target, -1>(rt, rec);
    auto const v = plain_source<Source>(rec.left.at);
    rt.runpoint = rec.left.after;
    Stored<Target> const value = stored_from<Target>(v);
    std::memcpy(&rt.freespace[at], &value, sizeof value);
}

// That record for the plan, or null when its store takes more (the target's own block, a
// source that is no plain operand, a target that is no element).
RecordHandler element_store_record_of(FastAssignment const& a) {
    if (a.target_operand.kind != OperandKind::element || a.target_block != nullptr) return nullptr;
    auto const from = [&]<OperandKind Source>() -> RecordHandler {
        auto const into = [&]<uint8_t Target>() {
            return for_vars(*a.target_operand.element,
                            []<int Vars>() -> RecordHandler { return element_store_record<Source, Target, Vars>; });
        };
        switch (a.target_tag) {
        case tag::int_elem: return into.template operator()<tag::int_elem>();
        case tag::long_elem: return into.template operator()<tag::long_elem>();
        default: return into.template operator()<tag::single_elem>();
        }
    };
    switch (a.source_kind) {
    case OperandKind::int16: return from.template operator()<OperandKind::int16>();
    case OperandKind::single: return from.template operator()<OperandKind::single>();
    case OperandKind::int32: return from.template operator()<OperandKind::int32>();
    case OperandKind::real: return from.template operator()<OperandKind::real>();
    default: return nullptr;
    }
}

// Copies the block's records for the plan, with the store as the last one.
void take_own_records(FastAssignment& a) {
    a.records = copy_of_records(*a.block);
    DecodedRecord& last = a.records[a.block->count];
    last.run = by_plain_kinds<StoreRecord>(a);
    last.left.at = a.source;
    last.left.after = a.end;
    last.out = a.target;
}

// After a block, a plain source's store into an element is the last of the plan's own
// records.
void take_own_records_with_element_store(FastAssignment& a, RecordHandler store) {
    a.records = copy_of_records(*a.block);
    DecodedRecord& last = a.records[a.block->count];
    last.run = store;
    last.left.at = a.source;
    last.left.after = a.end;
    last.right = a.target_operand;
}

void choose_assignment_runner(FastAssignment& a) {
    bool const with_block = a.block != nullptr;
    if (RecordHandler const store = with_block ? element_store_record_of(a) : nullptr) {
        take_own_records_with_element_store(a, store);
        a.run = run_own_records;
        return;
    }
    if (a.store != nullptr) {
        a.run = with_block ? run_assignment_with_block : run_assignment;
        return;
    }
    if (!with_block) {
        a.run = by_plain_kinds<PlainRunner>(a);
        return;
    }
    take_own_records(a);
    a.run = run_own_records;
}

}  // namespace

namespace {

// ---- string temporaries and string functions into string variables

template <bool WithBlock>
void run_temp_to_variable(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<StringAssignment const&>(plan);
    if constexpr (WithBlock) run_decoded_block(rt, *a.block);
    rt.runpoint = a.end;
    putstring_from_temp(rt, a.target, a.source);
}

// A$ = A$ + X: the plan's own records end with the concatenation that also stores.
void run_concatenation_onto_variable(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<StringAssignment const&>(plan);
    a.records[0].run(rt, a.records[0]);
    rt.runpoint = a.end;
}

// The text a string function builds in a work text (`build` runs it) stored into the
// assignment's variable.
// `Nests`: whether the function reads its arguments from the code stream, where they may
// carry operands of their own (plain decoded arguments do not).
template <bool WithBlock, bool Nests, typename Build>
void store_function_text(Runtime& rt, StringAssignment const& a, Build build) {
    if constexpr (WithBlock) run_decoded_block(rt, *a.block);
    rt.runpoint = a.args_at;
    ScratchText text(rt);
    if constexpr (Nests) {
        NestedOperand nested(rt);
        build(*text);
    } else {
        build(*text);
    }
    rt.runpoint = a.end;
    putstring(rt, a.target, text->chars, text->len);
}

template <bool WithBlock>
void run_function_to_variable(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<StringAssignment const&>(plan);
    store_function_text<WithBlock, true>(rt, a, [&](Text& text) {
        FnResult result;
        result.text = &text;
        a.fn(rt, a.source, result);
    });
}

// B$ = MID$(text, start, count) with plain arguments: the function runs from them.
template <bool WithBlock>
void run_mid_to_variable(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<StringAssignment const&>(plan);
    if constexpr (WithBlock) run_decoded_block(rt, *a.block);
    rt.runpoint = a.args_at;
    // From a text kept in one piece the part is stored from where it lies: putstring never
    // writes such a text (a store only drops the variable's memo and so its claim on it).
    uint8_t const* part = nullptr;
    uint32_t n = 0;
    if (mid_in_one_piece(rt, a.call, a.count_kind, a.count, part, n)) {
        rt.runpoint = a.end;
        putstring(rt, a.target, part, n);
        return;
    }
    store_function_text<false, false>(rt, a, [&](Text& text) { mid_call(rt, a.call, a.count_kind, a.count, text); });
}

bool decode_string_assignment(Runtime& rt, uint16_t at, StringAssignment& out) {
    uint16_t p = at;
    if (!decode_block(rt, p, out.block)) return false;
    uint8_t const t = rt.runtime[p];
    out.source = code::peek_word(rt, static_cast<uint16_t>(p + 1));
    uint16_t q = p;
    if (t == tag::string_temp) {
        out.fn = nullptr;
        q = static_cast<uint16_t>(p + 3);
    } else if (t == tag::function && is_text_function(out.source)) {
        out.fn = function_handler(out.source);
        if (out.fn == nullptr || !rt.exprcache.step_over_operand(rt, q)) return false;
        out.args_at = static_cast<uint16_t>(p + 3);
    } else {
        return false;
    }
    if (rt.runtime[static_cast<uint16_t>(q + 1)] != code::end_of_expression || rt.runtime[static_cast<uint16_t>(q + 2)] != tag::string_var)
        return false;
    out.target = code::peek_word(rt, static_cast<uint16_t>(q + 3));
    out.end = static_cast<uint16_t>(q + 5);
    bool const with_block = out.block != nullptr;
    if (out.fn == nullptr) out.run = with_block ? run_temp_to_variable<true> : run_temp_to_variable<false>;
    else if (decoded_form(out.source) == DecodedForm::mid &&
             rt.exprcache.decode_mid_arguments(rt, out.args_at, out.call, out.count_kind, out.count))
        out.run = with_block ? run_mid_to_variable<true> : run_mid_to_variable<false>;
    else out.run = with_block ? run_function_to_variable<true> : run_function_to_variable<false>;
    return true;
}

// ---- texts read in place into string variables and elements

// The source of a text store: a string variable, temporary, literal or element (element_one:
// of one subscript that is not a constant, whose place is found inline).
enum class TextSource : uint8_t { var, temp, literal, element, element_one };

TextSource source_of(DecodedOperand const& o) {
    if (o.kind == OperandKind::text_element) return o.element->vars == 1 ? TextSource::element_one : TextSource::element;
    return o.tag == tag::string_var ? TextSource::var : o.tag == tag::string_temp ? TextSource::temp : TextSource::literal;
}

// The source's text as getdata delivers it into the general assignment's text: a variable
// or temporary with the 2048 cut, a literal, or an element (its descriptor at `at`) whole.
void read_text_source(Runtime& rt, DecodedOperand const& o, uint32_t at, Text& text) {
    if (o.kind == OperandKind::text_element) {
        read_string_elem(rt, at, text);
        return;
    }
    rt.runpoint = o.after;  // where getdata raises a bad number
    switch (o.tag) {
    case tag::string_var: read_string_var(rt, o.slot, text, err::bad_string_variable_read); return;
    case tag::string_temp: read_string_temp(rt, o.slot, text, err::bad_string_temporary_read); return;
    default: read_literal(rt, o.slot, text); return;
    }
}

// The same for a text of up to 6 characters, into a word; false, with nothing read, for any
// other text (read_text_source then reads it, with its errors).
template <TextSource S>
[[gnu::always_inline]] inline bool read_short_source(Runtime& rt, DecodedOperand const& o, uint32_t at, ShortText& s) {
    if constexpr (S == TextSource::element || S == TextSource::element_one)
        return static_cast<uint64_t>(at) + 6 <= rt.freespace.size() && read_short_text(rt, &rt.freespace[at], false, s);
    else if constexpr (S == TextSource::var)
        return o.slot < rt.svindexmax && read_short_text(rt, &rt.svindex[6u * o.slot], false, s);
    else if constexpr (S == TextSource::temp)
        return o.slot < rt.ssvindexmax && read_short_text(rt, &rt.ssvindex[6u * o.slot], true, s);
    else {
        rt.runpoint = o.after;  // where getdata raises a bad literal
        uint8_t const* const chars = literal_text(rt, o.slot, s.len);
        if (s.len > 6) return false;
        std::memcpy(reinterpret_cast<uint8_t*>(&s.word) + 2, chars, s.len);
        return true;
    }
}

// Where an element operand lies: of one subscript that is not a constant inline (`One`).
template <bool One>
[[gnu::always_inline]] inline uint32_t text_element_at(Runtime& rt, DecodedOperand const& o) {
    if constexpr (One) return element_offset_of<1>(rt, *o.element);
    else return element_offset(rt, *o.element);
}

// The target of a text store: a string variable, or an element of one subscript that is not
// a constant, or of any shape.
enum class TextTarget : uint8_t { var, element_one, element };

// The store into the target, after its block: an element's descriptor is located first.
// `Source` a Text or a ShortText.
template <TextTarget T, typename Source>
[[gnu::always_inline]] inline void store_text_target(Runtime& rt, TextAssignment const& a, Source const& text) {
    if (a.target_block != nullptr) run_decoded_block(rt, *a.target_block);
    if constexpr (T != TextTarget::var) {
        uint32_t const at = text_element_at<T == TextTarget::element_one>(rt, a.target);
        rt.runpoint = a.end;
        if constexpr (std::is_same_v<Source, ShortText>) putastring(rt, at, text);
        else putastring(rt, at, text.chars, text.len);
    } else {
        rt.runpoint = a.end;
        if constexpr (std::is_same_v<Source, ShortText>) putstring(rt, a.target.slot, text);
        else putstring(rt, a.target.slot, text.chars, text.len);
    }
}

// A longer source: read into a text of the statement's own, as the general assignment reads
// it (the target's block may run string functions, which fill the interpreter's work texts).
template <TextTarget T>
[[gnu::noinline]] void store_long_text(Runtime& rt, TextAssignment const& a, uint32_t at) {
    Text text;
    read_text_source(rt, a.source, at, text);
    store_text_target<T>(rt, a, text);
}

// The source's element is located once, and a short text is read into a word instead of a
// text: the store then reads its characters from there.
template <TextSource S, TextTarget T>
void run_text_assignment(Runtime& rt, StatementPlan const& plan) {
    auto const& a = static_cast<TextAssignment const&>(plan);
    if (a.block != nullptr) run_decoded_block(rt, *a.block);
    uint32_t at = 0;
    if constexpr (S == TextSource::element || S == TextSource::element_one)
        at = text_element_at<S == TextSource::element_one>(rt, a.source);
    ShortText s;
    if (!read_short_source<S>(rt, a.source, at, s)) [[unlikely]] {
        store_long_text<T>(rt, a, at);
        return;
    }
    store_text_target<T>(rt, a, s);
}

template <TextTarget T>
PlanRunner text_assignment_runner(TextSource s) {
    switch (s) {
    case TextSource::var: return run_text_assignment<TextSource::var, T>;
    case TextSource::temp: return run_text_assignment<TextSource::temp, T>;
    case TextSource::literal: return run_text_assignment<TextSource::literal, T>;
    case TextSource::element_one: return run_text_assignment<TextSource::element_one, T>;
    default: return run_text_assignment<TextSource::element, T>;
    }
}

bool decode_text_assignment(Runtime& rt, uint16_t at, TextAssignment& out) {
    uint16_t p = at;
    if (!decode_block(rt, p, out.block) || !rt.exprcache.decode_text_operand(rt, p, out.source)) return false;
    if (!decode_block(rt, p, out.target_block) || !rt.exprcache.decode_text_operand(rt, p, out.target)) return false;
    bool const element = out.target.kind == OperandKind::text_element;
    if (!element && (out.target.tag != tag::string_var || out.target_block != nullptr)) return false;
    // A temporary into a variable keeps its own store (putstring_from_temp).
    if (!element && out.source.tag == tag::string_temp) return false;
    out.end = p;
    TextSource const source = source_of(out.source);
    if (!element) out.run = text_assignment_runner<TextTarget::var>(source);
    else if (out.target.element->vars == 1) out.run = text_assignment_runner<TextTarget::element_one>(source);
    else out.run = text_assignment_runner<TextTarget::element>(source);
    return true;
}

}  // namespace

StatementPlan const* plan_text_assignment(Runtime& rt, uint16_t at) {
    TextAssignment a{};
    if (!decode_text_assignment(rt, at, a)) return nullptr;
    rt.exprcache.text_assignments.push_back(std::move(a));
    return &rt.exprcache.text_assignments.back();
}

StatementPlan const* plan_string_assignment(Runtime& rt, uint16_t at) {
    StringAssignment a{};
    if (!decode_string_assignment(rt, at, a)) return nullptr;
    rt.exprcache.string_assignments.push_back(std::move(a));
    StringAssignment& stored = rt.exprcache.string_assignments.back();
    // A$ = A$ + X: the concatenation that ends the block is made to store as well.
    if (stored.fn == nullptr && stored.block != nullptr && stored.block->count > 0 &&
        concatenates_onto(stored.block->records[stored.block->count - 1], stored.target, stored.source)) {
        stored.records = copy_of_records(*stored.block);
        choose_concatenation_onto_variable(stored.records[stored.block->count - 1], &stored);
        stored.run = run_concatenation_onto_variable;
    }
    return &stored;
}

StatementPlan const* plan_assignment(Runtime& rt, uint16_t at) {
    FastAssignment a{};
    if (!decode_assignment(rt, at, a)) return nullptr;
    choose_assignment_runner(a);
    rt.exprcache.assignments.push_back(std::move(a));
    return &rt.exprcache.assignments.back();
}

// The assignments that have no decoded plan.
void op_let(Runtime& rt, uint8_t opcode) { general_assignment(rt, opcode); }
