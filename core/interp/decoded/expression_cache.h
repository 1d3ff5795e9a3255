#pragma once
// Expression blocks decoded once. The code stream cannot change while a program runs (only
// a load replaces it), so the operation records of a block are decoded on its first run
// into records whose operands point straight at their storage, and later runs of the same
// block skip the byte decoding. Elements of every kind and shape decode into one form
// (DecodedElement); a floating record whose operands have no decoded form runs alone on the
// byte path, and a block with an integer record of that kind is marked and always takes it.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <deque>
#include <memory>
#include <vector>

struct Runtime;

// Where a decoded operand's value lives.
// The plain kinds (int16 to int32) are read straight from storage; the order matters: every
// kind from element on needs more than a load.
// string_length is LEN of a string variable or temporary, read from its descriptor, and
// text_function_length LEN of a string function's result (fn, slot and args_at are the
// string function's); text
// (a string variable, temporary or literal: its index in slot) and text_function (a string
// function) are the operands of a concatenation.
// element is an integer, long or single element of any number of subscripts, each a plain
// operand or itself such an element (DecodedOperand::element); text_element is a string
// element in the same form, an operand of string compares and string stores.
enum class OperandKind : uint8_t {
    int16, single, real, int32, element, function, unary_function, string_length,
    text_function_length, text, text_function, text_element
};

// The value of a plain operand.
inline double plain_value(OperandKind k, void const* p) {
    switch (k) {
    case OperandKind::int16: return *static_cast<int16_t const*>(p);
    case OperandKind::single: return *static_cast<float const*>(p);
    case OperandKind::int32: return *static_cast<int32_t const*>(p);
    default: return *static_cast<double const*>(p);
    }
}

// The same for a kind fixed at compile time.
template <OperandKind K>
inline double plain_value_of(void const* p) {
    if constexpr (K == OperandKind::int16) return *static_cast<int16_t const*>(p);
    else if constexpr (K == OperandKind::single) return *static_cast<float const*>(p);
    else if constexpr (K == OperandKind::int32) return *static_cast<int32_t const*>(p);
    else return *static_cast<double const*>(p);
}

// pick.template operator()<K>() for the plain kind k (any other counts as real): the one
// place that turns a kind known at decode time into a template argument.
template <typename Pick>
inline auto for_plain_kind(OperandKind k, Pick pick) {
    switch (k) {
    case OperandKind::int16: return pick.template operator()<OperandKind::int16>();
    case OperandKind::single: return pick.template operator()<OperandKind::single>();
    case OperandKind::int32: return pick.template operator()<OperandKind::int32>();
    default: return pick.template operator()<OperandKind::real>();
    }
}

struct DecodedOperand;
struct FnResult;

struct DecodedElement;

// One subscript of a decoded element that is not a constant: a plain operand (kind int16 ..
// int32, its storage at `at`) or an element (kind element: `nested`, whose subscript value
// `nested_value` reads, a reader chosen for that element's kind and shape when decoded).
struct DecodedSubscript {
    OperandKind kind;
    void const* at;
    DecodedElement const* nested;
    int32_t (*nested_value)(Runtime&, DecodedElement const&);
};

// An element in the one form every shape and kind decodes into: its tag, array slot and
// subscripts, and where its operand starts (a subscript outside its bounds, a changed
// dimension count or an array not dimensioned sends the read back there, to the byte path,
// which raises the error exactly where it always has). The array's geometry is kept while
// no DIM has run (StoreState::array_epoch), with the constant subscripts already folded into
// `first`: an element is read through its `vars` other subscripts only, none for A(1, 2).
// The record handlers and stores are chosen for the tag and for vars (0, 1, 2 or more) when
// decoded, so reading the element makes no choice at run time.
struct DecodedElement {
    static constexpr int max_subscripts = 4;
    // Set only while every element the bounds admit lies inside the array's storage, so that
    // a subscript inside its bound needs no other check.
    mutable uint32_t epoch = 0;  // 0: not taken yet
    mutable uint32_t first = 0;  // offset of the element whose other subscripts are 0
    mutable uint32_t upper[max_subscripts] = {};   // of subs[k]
    mutable uint32_t stride[max_subscripts] = {};  // of subs[k]: bytes from one value to the next
    uint8_t tag = 0;
    uint8_t count = 0;  // subscripts in the code
    uint8_t vars = 0;   // of them, the ones that are not constants, in subs
    uint16_t slot = 0;
    uint16_t start = 0;  // the operand's tag byte
    DecodedSubscript subs[max_subscripts] = {};
    uint8_t position[max_subscripts] = {};      // which subscript of the code each of subs is
    bool constant[max_subscripts] = {};         // by position: a constant, its value below
    int32_t constant_value[max_subscripts] = {};
};
struct Runtime;
struct Text;

// The value of a numeric function of one plain argument (the operand's at/sub_kind).
using UnaryOperand = double (*)(Runtime&, DecodedOperand const&);

struct DecodedOperand {
    OperandKind kind;
    uint8_t tag;
    void const* at;        // int16_t, float or double; functions: the plain argument
    OperandKind sub_kind;  // functions: the kind of the plain argument
    uint16_t slot;         // elements: the array slot; functions: the function code
    uint16_t args_at;      // functions: where the argument operands start
    UnaryOperand unary;    // unary_function: its value, from its plain argument at at/sub_kind
    void (*fn)(Runtime&, uint16_t, FnResult&);  // function: its handler (null: no such code)
    uint16_t after;        // runpoint just past this operand, for error reports
    // A string function whose arguments are all plain (text arguments: string variables,
    // temporaries or literals in arg_tags/arg_indexes; a numeric one at at/sub_kind): its
    // value from them, as the handler would compute it from the code stream, given the
    // caller's work text if it has one. Null: the handler runs.
    double (*call)(Runtime&, DecodedOperand const&, Text* work) = nullptr;
    uint8_t arg_tags[2] = {};
    uint16_t arg_indexes[2] = {};
    DecodedElement const* element = nullptr;  // kind element
};

struct DecodedRecord;
struct Runtime;
struct StatementPlan;
using RecordHandler = void (*)(Runtime&, DecodedRecord const&);

// One record, decoded: `run` is chosen for its operator, mode and operand kinds, so the
// common records do their work without looking at the tags again.
struct DecodedRecord {
    RecordHandler run;
    void* out;  // result slot (int16_t or double); in a plan's last record the target or the plan
    uint8_t op, integer_mode, r;
    DecodedOperand left, right;
};

// Chooses the handler of a decoded record (evaluate.cpp holds the handlers).
void choose_record_handler(Runtime& rt, DecodedRecord& rec);
// A floating-mode record whose operands need the general reader (strings, string
// functions): it runs on the byte path from `at`, the code offset of its left operand,
// while the other records of its block stay decoded.
void choose_byte_record(DecodedRecord& rec, uint16_t at);
// A concatenation of texts (both operands of kind text or text_function).
void choose_concatenation(DecodedRecord& rec);
// A comparison of two texts read in place (operands of kind text or text_element).
void choose_text_comparison(Runtime& rt, DecodedRecord& rec);
// Whether the record is a concatenation of string variable `var` and another text into
// temporary `temp`.
bool concatenates_onto(DecodedRecord const& rec, uint16_t var, uint16_t temp);
// Makes such a concatenation, the last record of a plan's own records, also store the
// temporary into the variable (`plan` is the StringAssignment, for its target and end).
void choose_concatenation_onto_variable(DecodedRecord& rec, StatementPlan const* plan);
// The handler of the record that ends every decoded block.
void end_of_records(Runtime& rt, DecodedRecord const& rec);

struct DecodedBlock {
    std::unique_ptr<DecodedRecord[]> records;  // count records, then one of end_of_records
    uint32_t count = 0;
    uint16_t end = 0;  // runpoint after the terminator (the result operand)
};

// A plan's own copy of a block's records, terminator included, for the plan to put its own
// last record in place of the terminator (records[count]).
std::unique_ptr<DecodedRecord[]> copy_of_records(DecodedBlock const& b);

// What the interpreter loop runs for the statement at a code offset: `run` is chosen when
// the statement first runs, for its opcode and operands, and leaves runpoint on the next
// statement. Statements that decode into nothing better run through the opcode table.
struct StatementPlan;
using PlanRunner = void (*)(Runtime&, StatementPlan const&);
struct StatementPlan {
    PlanRunner run;
};

// Defined by the interpreter loop: the first run of the statement at runpoint chooses its
// plan (and records it); the plan of statements that have no decoded form dispatches on
// the opcode.
StatementPlan const& plan_statement(Runtime& rt);
void run_by_opcode(Runtime& rt, StatementPlan const& plan);
void run_next(Runtime& rt, StatementPlan const& plan);

// An assignment between plain numeric operands, decoded once: the source block (if it has
// records), the source value and the target variable.
struct FastAssignment : StatementPlan {
    void (*store)(Runtime&, FastAssignment const&);  // element stores; null for plain ones
    DecodedBlock const* block;  // null when the source block has no records
    OperandKind source_kind;    // plain kinds: int16, single or real
    void const* source;
    uint8_t target_tag;         // 6, 3, 10, or 4 / 7 for an element
    void* target;               // variable targets
    DecodedOperand source_operand;  // elements and functions as sources
    DecodedOperand target_operand;  // element targets
    DecodedBlock const* target_block;  // the records that compute a target's subscripts
    uint16_t end;               // runpoint after the statement
    // A plain store after a block: the plan's own copy of the block's records, whose last
    // record makes the store (so the plan runs as one chain of records).
    std::unique_ptr<DecodedRecord[]> records;
};


// An assignment of a string temporary, or of the text of a string function, to a string
// variable.
struct StringAssignment : StatementPlan {
    DecodedBlock const* block;                  // null when the source block has no records
    void (*fn)(Runtime&, uint16_t, FnResult&);  // the function; null for a temporary
    uint16_t source;                            // the temporary's number or the function code
    uint16_t args_at;                           // functions: where the argument operands start
    uint16_t target;                            // the string variable
    uint16_t end;                               // runpoint after the statement
    // MID$ of a string variable, temporary or literal with plain numeric arguments: those,
    // decoded (the text in call.arg_tags[0]/arg_indexes[0], the start at call.at/sub_kind,
    // the count at count/count_kind), and call.after where its arguments end.
    DecodedOperand call{};
    void const* count = nullptr;
    OperandKind count_kind = OperandKind::int16;
    // A$ = A$ + X: the plan's own copy of the block's records, whose last record (the
    // concatenation) also makes the store.
    std::unique_ptr<DecodedRecord[]> records;
};

// A string variable, temporary, literal or element stored into a string variable or
// element (elements of any shape): the text is read as getdata reads it and stored by
// putstring or putastring, with no trip through the general assignment.
struct TextAssignment : StatementPlan {
    DecodedBlock const* block;         // null when the source block has no records
    DecodedOperand source;             // kind text or text_element
    DecodedBlock const* target_block;  // the records that compute a target element's subscripts
    DecodedOperand target;             // a string variable (kind text) or a text_element
    uint16_t end;                      // runpoint after the statement
};

// An IF whose condition block decodes and whose result is an integer temporary or
// variable: the condition is read straight from its storage.
struct FastCondition : StatementPlan {
    DecodedBlock const* block;  // null when the block has no records
    int16_t const* condition;
    uint16_t target;  // where a false condition jumps
    uint16_t end;     // the statement after the IF (the THEN part)
    uint16_t from;    // the IF statement itself, for the loops a jump leaves
    // The plan's own copy of the block's records, whose last record (its `out` pointing
    // at this plan) tests the condition and jumps.
    std::unique_ptr<DecodedRecord[]> records;
};

// One pointer per code offset, null until set. The table comes from calloc, whose pages
// are not touched (and cost nothing at start-up) until an entry on them is set: a program
// uses a few pages of the 512 KiB. Clearing resets only the entries that were set.
template <typename T>
class OffsetTable {
public:
    static constexpr std::size_t size = 65536;
    OffsetTable() : m_entries(static_cast<T const**>(std::calloc(size, sizeof(T const*)))) {
        if (m_entries == nullptr) throw std::bad_alloc();
    }
    ~OffsetTable() { std::free(m_entries); }
    OffsetTable(OffsetTable const&) = delete;
    OffsetTable& operator=(OffsetTable const&) = delete;

    T const* operator[](uint16_t at) const { return m_entries[at]; }
    void set(uint16_t at, T const* entry) {
        if (m_entries[at] == nullptr) m_set.push_back(at);
        m_entries[at] = entry;
    }
    void clear() {
        for (uint16_t at : m_set) m_entries[at] = nullptr;
        m_set.clear();
    }

private:
    T const** m_entries;
    std::vector<uint16_t> m_set;
};

class ExpressionCache {
public:
    ExpressionCache() { clear(); }
    ExpressionCache(ExpressionCache const&) = delete;  // plans point into the cache itself
    ExpressionCache& operator=(ExpressionCache const&) = delete;

    // The plan of the statement at each code offset; null until it first runs.
    OffsetTable<StatementPlan> statement_plan;
    StatementPlan const by_opcode{run_by_opcode};
    StatementPlan const next_plan{run_next};
    uint32_t generation = 0;  // counts the clears: pointers taken under another are stale
    // Off, every statement and block takes the byte path; the results are the same either
    // way, which the tests check by running both.
    bool decoding = true;
    std::deque<FastCondition> conditions;    // deques: plans point into them
    std::deque<FastAssignment> assignments;
    std::deque<StringAssignment> string_assignments;
    std::deque<TextAssignment> text_assignments;
    std::deque<DecodedElement> elements;  // what DecodedOperand::element and subscripts point at

    // The loop variable of a FOR whose operand starts at `at`, a long variable or a numeric
    // element, decoded on first use; null for every other operand.
    DecodedOperand const* for_counter(Runtime& rt, uint16_t at);
    // The decoded block starting at `at`, decoding it on first use; null for blocks that
    // take the byte path.
    DecodedBlock const* find(Runtime& rt, uint16_t at) {
        DecodedBlock const* b = m_plan[at];
        if (b != nullptr) [[likely]]
            return b == &m_uncacheable ? nullptr : b;
        return decode_at(rt, at);
    }
    // A plain numeric operand (tag t, index) whose storage can be pointed at: its kind and
    // where it lies; false for every other operand, or an index the byte path would refuse.
    bool plain_operand(Runtime& rt, uint8_t t, uint16_t index, OperandKind& kind, void const*& at);
    // MID$'s arguments at `at`, when they are a text read in place (into call.arg_tags[0] and
    // arg_indexes[0]) and two plain numbers (the start into call.at/sub_kind, the count into
    // count/count_kind); call.after becomes where they end.
    bool decode_mid_arguments(Runtime& rt, uint16_t at, DecodedOperand& call, OperandKind& count_kind,
                              void const*& count);
    // Decodes the floating-mode operand at `at` (plain, element or numeric function) and
    // moves `at` past it; false when it needs the general reader.
    bool decode_operand(Runtime& rt, uint16_t& at, DecodedOperand& out);
    // The same for a text read in place: a string variable, temporary or literal (kind
    // text, its index in slot) or a string element (text_element).
    bool decode_text_operand(Runtime& rt, uint16_t& at, DecodedOperand& out);
    // Moves `at` past the operand there with its subscripts or arguments; false when they
    // nest too deeply to be followed here.
    bool step_over_operand(Runtime& rt, uint16_t& at);
    void clear();

private:
    OffsetTable<DecodedBlock> m_plan;  // per code offset; &m_uncacheable for the byte path
    OffsetTable<DecodedOperand> m_counters;  // per code offset; &m_no_counter for the byte path
    std::deque<DecodedOperand> m_counter_operands;
    DecodedOperand const m_no_counter{};
    std::deque<DecodedBlock> m_blocks;        // a deque: plans point into it
    DecodedBlock const m_uncacheable{};
    DecodedBlock const* decode_at(Runtime& rt, uint16_t at);
    bool decode(Runtime& rt, uint16_t at, DecodedBlock& out);
};
