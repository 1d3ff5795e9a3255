#pragma once
// The shape matrix of the twin tests (shape_matrix_twin_test.cpp): the storage every
// program starts with, every operand shape written as kqasm with the records that compute
// its temporaries, and a model of the result and store rules, with which the numeric and
// string cases are checked besides the twins.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace shape_matrix {

inline std::string num(long n) { return std::to_string(n); }

// ---- the storage every program starts with
//
// Arrays of 12 elements each: kind k (integer, long, single, string) with d dimensions in
// slot 3k + d - 1, bounds (0..11), (0..2, 0..3) and (0..1, 0..2, 0..1); the index arrays
// %a12(0..14) = v and !a13(0..14) = v + 0.7 (-0.4 for 0), both truncated to v as subscripts.
// Variables %20+v, &20+v = v and !20+v = v + 0.7 (-0.4 for 0) for v in 0..14 hold subscripts,
// %35 = -1; %1..%4, &1..&4, !1..!4, $1..$4 are operands; results go to 100 and up.
enum Kind { int_kind, long_kind, single_kind, string_kind };
char const sigils[] = "%&!$";
char const* const kind_names[] = {"integer", "long", "single", "string"};
int const uppers[3][3] = {{11, 0, 0}, {2, 3, 0}, {1, 2, 1}};
constexpr int elements_per_array = 12;
constexpr int index_top = 14;
constexpr int first_result = 100;
constexpr char const* long_text = "a longer text that takes a chain of blocks";  // $4

// Element values, as constants of their kind: they reach the 16-bit and 32-bit limits and
// single values that round.
char const* const int_values[] = {"181", "-7", "300", "32767", "-32768", "2", "255", "-1000", "99", "12", "1", "-3"};
char const* const long_values[] = {"70000", "-123456", "2", "65536", "2147483647", "-5", "40000", "1", "-70000", "99999", "3", "-2147483647"};
char const* const single_values[] = {"2.5", "0.1", "-3.75", "1e10", "1234567.8", "0.3", "32767.9", "-0.5", "7", "1e-5", "-2", "3"};
// Some texts have the length of $1 or $4 and differ from it late, in the chain's second or
// last block.
char const* const string_values[] = {"", "a", "AB", "hello!", "QRSTUVWXY", "x y", "Zz9", "a text long enough for a chain of blocks",
                                     "AB", "hello?", "-0", "a longer text that takes a chain of blockz"};

inline char const* element_value(Kind k, int dims, int p) {
    int const i = (p + 5 * (dims - 1)) % elements_per_array;
    switch (k) {
    case int_kind: return int_values[i];
    case long_kind: return long_values[i];
    case single_kind: return single_values[i];
    default: return string_values[i];
    }
}

inline std::string constant(Kind k, std::string const& v) {
    switch (k) {
    case int_kind: return "#" + v;
    case long_kind: return "#&" + v;
    case single_kind: return "#!" + v;
    default: return "\"" + v + "\"";
    }
}

inline double single_of(char const* text) { return static_cast<float>(std::strtod(text, nullptr)); }
inline double value_of(Kind k, char const* text) { return k == single_kind ? single_of(text) : std::strtod(text, nullptr); }

inline std::vector<int> subscripts_of(int dims, int p) {
    if (dims == 1) return {p};
    if (dims == 2) return {p / 4, p % 4};
    return {p / 6, p / 2 % 3, p % 2};
}

inline std::string array_name(Kind k, int dims) { return std::string(1, sigils[k]) + "a" + num(3 * k + dims - 1); }

// `with_elements` false leaves the elements of the 12 arrays 0 (and their texts empty), for
// programs that only end in an error.
inline std::string storage(bool with_elements = true) {
    std::string s = ".vars int=900 long=900 single=900 string=900\n  ERRORMODE #5\n";
    for (int k = int_kind; k <= string_kind; ++k)
        for (int d = 1; d <= 3; ++d) {
            s += "  DIM " + array_name(Kind(k), d);
            for (int i = 0; i < d; ++i) s += ", {: #" + num(uppers[d - 1][i]) + "}";
            s += "\n";
        }
    s += "  DIM %a12, {: #" + num(index_top) + "}\n  DIM !a13, {: #" + num(index_top) + "}\n";
    for (int v = 0; v <= index_top; ++v) {
        std::string const single = v == 0 ? "-0.4" : num(v) + ".7";
        s += "  LET #" + num(v) + ", %" + num(20 + v) + "\n  LET #&" + num(v) + ", &" + num(20 + v) + "\n";
        s += "  LET #!" + single + ", !" + num(20 + v) + "\n";
        s += "  LET #" + num(v) + ", %a12(#" + num(v) + ")\n  LET #!" + single + ", !a13(#" + num(v) + ")\n";
    }
    s += "  LET #-1, %35\n";
    char const* const ints[] = {"300", "-7", "181", "2"};
    char const* const longs[] = {"70000", "-3", "123456", "2147483646"};
    char const* const singles[] = {"2.5", "0.1", "-1234.5", "3"};
    char const* const texts[] = {"hello!", "AB", "", long_text};
    for (int i = 0; i < 4; ++i) {
        s += "  LET #" + std::string(ints[i]) + ", %" + num(i + 1) + "\n  LET #&" + longs[i] + ", &" + num(i + 1) + "\n";
        s += "  LET #!" + std::string(singles[i]) + ", !" + num(i + 1) + "\n  LET \"" + texts[i] + "\", $" + num(i + 1) + "\n";
    }
    for (int k = int_kind; k <= string_kind && with_elements; ++k)
        for (int d = 1; d <= 3; ++d)
            for (int p = 0; p < elements_per_array; ++p) {
                std::string subs;
                for (int v : subscripts_of(d, p)) subs += (subs.empty() ? "#" : ", #") + num(v);
                s += "  LET " + constant(Kind(k), element_value(Kind(k), d, p)) + ", " + array_name(Kind(k), d) + "(" + subs + ")\n";
            }
    return s;
}

// ---- operands

// An operand with the records of its own block that compute its temporaries (`prelude`),
// its tag and, for a number, its value.
struct Operand {
    std::string name;
    std::string text;
    std::string prelude;
    int tag = 0;
    double value = 0;
    int position = -1;  // elements: the element's position (0..11), for targets
    Kind kind = int_kind;
    int dims = 0;
    std::string chars = {};  // a text's characters
};

inline Operand with_chars(Operand o, std::string chars) {
    o.chars = std::move(chars);
    o.kind = string_kind;
    return o;
}

// How a subscript is written. Each shape names a position of its own, so that the shapes
// of one array reach different elements.
enum SubscriptShape {
    sub_constant, sub_int_var, sub_single_var, sub_long_var, sub_int_temp, sub_double_temp, sub_double_below,
    sub_int_element, sub_indirect, sub_single_element, sub_mixed, subscript_shapes
};
char const* const subscript_names[] = {"constants", "integer variables", "single variables", "long variables",
                                       "integer temporaries of the block", "double temporaries of the block",
                                       "doubles just below an integer", "integer elements", "elements with variable subscripts",
                                       "single elements", "a constant and temporaries"};

// Shapes whose subscripts need no records of the block (for FOR, whose loop variable is a
// bare operand).
inline bool needs_records(SubscriptShape s) { return s == sub_int_temp || s == sub_double_temp || s == sub_double_below || s == sub_mixed; }

// Subscript `v` written as `shape`; temporaries go to slot `slot` and their records to `prelude`.
inline std::string subscript(SubscriptShape shape, int v, int slot, std::string& prelude) {
    std::string const t = num(slot);
    switch (shape) {
    case sub_constant: return "#" + num(v);
    case sub_int_var: return "%" + num(20 + v);
    case sub_single_var: return "!" + num(20 + v);
    case sub_long_var: return "&" + num(20 + v);
    case sub_int_temp: prelude += "(- i " + t + " %" + num(21 + v) + " #1) "; return "t%" + t;
    case sub_double_temp: prelude += "(+ f " + t + " !" + num(20 + v) + " #0) "; return "t#" + t;
    case sub_double_below: prelude += "(- f " + t + " #" + num(v) + " #!1e-8) "; return "t#" + t;
    case sub_int_element: return "%a12(#" + num(v) + ")";
    case sub_indirect: return "%a12(%" + num(20 + v) + ")";
    case sub_single_element: return "!a13(#" + num(v) + ")";
    default: return "";
    }
}

int const element_tags[] = {7, 11, 4, 5};
int const variable_tags[] = {6, 10, 3, 2};

inline Operand variable(Kind k, int index) {
    Operand o;
    o.name = std::string(kind_names[k]) + " variable";
    o.text = sigils[k] + num(index);
    o.tag = variable_tags[k];
    o.kind = k;
    return o;
}

// The element of kind k with `dims` subscripts written as `shape`, at the shape's own
// position (or `position`); temporaries from slot `slot` on.
inline Operand element(Kind k, int dims, SubscriptShape shape, int slot, int position = -1) {
    Operand o;
    int const p = position >= 0 ? position : static_cast<int>(shape);
    std::vector<int> const subs = subscripts_of(dims, p);
    o.text = array_name(k, dims) + "(";
    for (int d = 0; d < dims; ++d) {
        SubscriptShape s = shape;
        if (shape == sub_mixed) s = dims == 1 || d == 1 ? sub_int_temp : d == 0 ? sub_constant : sub_int_var;
        o.text += (d ? ", " : "") + subscript(s, subs[d], slot + d, o.prelude);
    }
    o.text += ")";
    o.name = std::string(kind_names[k]) + " element, " + num(dims) + " dimension" + (dims > 1 ? "s" : "") + ", subscripts " +
             subscript_names[shape];
    o.tag = element_tags[k];
    o.value = k == string_kind ? 0 : value_of(k, element_value(k, dims, p));
    if (k == string_kind) o.chars = element_value(k, dims, p);
    o.position = p;
    o.kind = k;
    o.dims = dims;
    return o;
}

inline std::vector<Operand> elements_of(Kind k, int slot, bool with_records = true) {
    std::vector<Operand> v;
    for (int d = 1; d <= 3; ++d)
        for (int s = 0; s < subscript_shapes; ++s)
            if (with_records || !needs_records(SubscriptShape(s))) v.push_back(element(k, d, SubscriptShape(s), slot));
    return v;
}

// The plain numeric operands; temporaries in slot `slot`.
inline std::vector<Operand> plain_numbers(int slot) {
    std::string const t = num(slot);
    return {
        {"integer variable", "%1", "", 6, 300},
        {"integer constant", "#181", "", 8, 181},
        {"integer temporary", "t%" + t, "(+ i " + t + " %2 #0) ", 34, -7},
        {"long variable", "&1", "", 10, 70000},
        {"long constant", "#&-70000", "", 12, -70000},
        {"single variable", "!2", "", 3, single_of("0.1")},
        {"single constant", "#!-3.75", "", 1, -3.75},
        {"double temporary", "t#" + t, "(* f " + t + " !1 #!0.1) ", 32, 2.5 * single_of("0.1")},
    };
}

// Numeric function results: of a plain argument, of an element, LEN of a variable and of a
// string function, INSTR of two texts (their values are whole numbers, exact as singles).
inline std::vector<Operand> function_numbers() {
    return {
        {"INT of a single variable", "INT(!1)", "", 253, 2},
        {"ABS of an integer element", "ABS(%a0(%23))", "", 253, value_of(int_kind, element_value(int_kind, 1, 3))},
        {"LEN of a string variable", "LEN($4)", "", 253, double(std::string(long_text).size())},
        {"LEN of LEFT$", "LEN(LEFT$($4, #5))", "", 253, 5},
        {"INSTR of two texts", "INSTR($1, \"l\")", "", 253, 3},
    };
}

// Every numeric operand shape (integer ones only for integer-mode records).
inline std::vector<Operand> numbers(int slot, bool integer_only) {
    std::vector<Operand> v;
    for (Operand const& o : plain_numbers(slot))
        if (!integer_only || o.tag == 6 || o.tag == 8 || o.tag == 34) v.push_back(o);
    if (!integer_only)
        for (Operand const& o : function_numbers()) v.push_back(o);
    for (int k = int_kind; k <= single_kind; ++k)
        if (!integer_only || k == int_kind)
            for (Operand const& e : elements_of(Kind(k), slot)) v.push_back(e);
    return v;
}

// The operands every shape meets on the other side: the plain kinds, zero, and an element of
// each numeric kind.
inline std::vector<Operand> number_partners(int slot, bool integer_only) {
    std::vector<Operand> v;
    for (Operand const& o : plain_numbers(slot))
        if (!integer_only || o.tag == 6 || o.tag == 8 || o.tag == 34) v.push_back(o);
    v.push_back({"integer constant 0", "#0", "", 8, 0});
    if (!integer_only) v.push_back({"long variable 2147483646", "&4", "", 10, 2147483646});
    v.push_back(element(int_kind, 1, sub_int_var, slot, 3));
    v.push_back(element(int_kind, 2, sub_mixed, slot, 7));
    if (!integer_only) {
        v.push_back(element(long_kind, 1, sub_int_var, slot, 3));
        v.push_back(element(single_kind, 2, sub_constant, slot, 5));
    }
    return v;
}

inline std::vector<Operand> texts(int slot) {
    std::string const t = num(slot);
    std::vector<Operand> v = {
        with_chars({"string variable", "$1", "", 2}, "hello!"),
        with_chars({"long string variable", "$4", "", 2}, long_text),
        with_chars({"empty string variable", "$3", "", 2}, ""),
        with_chars({"string literal", "\"QR\"", "", 31}, "QR"),
        with_chars({"string temporary", "t$" + t, "(+ f " + t + " $2 \"x\") ", 33}, "ABx"),
        with_chars({"LEFT$ of a variable", "LEFT$($4, #5)", "", 253}, std::string(long_text).substr(0, 5)),
        with_chars({"CHR$ of a variable", "CHR$(%24)", "", 253}, "\x04"),
        with_chars({"MID$ of a variable", "MID$($1, #2, #3)", "", 253}, "ell"),
    };
    for (Operand const& e : elements_of(string_kind, slot)) v.push_back(e);
    return v;
}

inline std::vector<Operand> text_partners(int slot) {
    std::vector<Operand> v = texts(slot);
    v.resize(6);
    v.push_back(element(string_kind, 1, sub_int_var, slot, 2));
    v.push_back(element(string_kind, 2, sub_mixed, slot, 9));
    return v;
}

// Each operand of `all` beside each of `partners`, on both sides, each pair once.
template <typename F>
inline void pairs(std::vector<Operand> const& all_left, std::vector<Operand> const& partners_left,
           std::vector<Operand> const& all_right, std::vector<Operand> const& partners_right, F each) {
    std::set<std::string> seen;
    auto once = [&](Operand const& l, Operand const& r) {
        if (seen.insert(l.text + " " + r.text).second) each(l, r);
    };
    for (Operand const& l : all_left)
        for (Operand const& r : partners_right) once(l, r);
    for (Operand const& l : partners_left)
        for (Operand const& r : all_right) once(l, r);
}

// ---- the model of a numeric record's result

// The result's kind always; its value when `known` (an error or a value beyond 64 bits
// leaves it to the twins alone).
struct Result {
    bool integer;
    double value;
    bool known;
};

inline int16_t wrap16(double v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(std::trunc(v)))); }
inline bool int_tag(int t) { return t == 6 || t == 7 || t == 8 || t == 34; }
inline bool var_or_elem(int t) { return t == 6 || t == 7; }

// The result of op on L and R by the rules of the records: integer mode and the floating
// operators whose result is an integer (by the operands' tags) keep the low 16 bits.
inline Result model(std::string const& op, bool integer_mode, Operand const& l, Operand const& r) {
    double const L = integer_mode ? wrap16(l.value) : l.value, R = integer_mode ? wrap16(r.value) : r.value;
    auto integer = [](double v) { return std::fabs(v) < 9e18 ? Result{true, double(wrap16(v)), true} : Result{true, 0, false}; };
    auto real = [](double v) { return Result{false, v, true}; };
    auto compare = [](bool b) { return Result{true, b ? -1.0 : 0.0, true}; };
    bool int_result = integer_mode;
    if (op == "+") int_result = int_result || (int_tag(l.tag) && int_tag(r.tag));
    if (op == "-") int_result = int_result || (var_or_elem(l.tag) && var_or_elem(r.tag));
    if (op == "*") int_result = int_result || r.tag == 6 || (r.tag == 7 && l.tag == 7);
    if (op == "/") int_result = int_result || (var_or_elem(l.tag) && var_or_elem(r.tag));
    if (op == "+") return int_result ? integer(L + R) : real(L + R);
    if (op == "-") return int_result ? integer(L - R) : real(L - R);
    if (op == "*") return int_result ? integer(L * R) : real(L * R);
    if (op == "/") {
        if (R == 0) return {int_result, 0, false};  // error 1005: the twins alone
        if (integer_mode) return integer(std::trunc(L / R));
        return int_result ? integer(L / R) : real(L / R);
    }
    if (op == "\\") {
        double const a = wrap16(L), b = wrap16(R);
        return b == 0 ? Result{true, 0, false} : integer(std::trunc(a / b));
    }
    if (op == "^") return {integer_mode, 0, false};  // the mathematics library's errors: the twins alone
    if (op == "<") return compare(L < R);
    if (op == "=") return compare(L == R);
    if (op == ">") return compare(L > R);
    if (op == "<=") return compare(L <= R);
    if (op == ">=") return compare(L >= R);
    if (op == "<>") return compare(L != R);
    if (op == "OR") return integer(wrap16(L) | wrap16(R));
    return integer(wrap16(L) & wrap16(R));
}

inline int32_t wrap32(double v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(v)))); }

// What a numeric target of kind k receives from `source` by the store rules: an integer
// source (integer variables, constants, temporaries and elements) as it is; any other the
// number truncated to the low 16 or 32 bits, into an integer element after the rounding to
// single, or rounded to single.
inline double stored_value(Operand const& source, Kind k, bool element) {
    double const d = source.value;
    if (int_tag(source.tag)) return d;
    switch (k) {
    case int_kind: return wrap16(element ? static_cast<double>(static_cast<float>(d)) : d);
    case long_kind: return wrap32(d);
    default: return static_cast<float>(d);
    }
}

// A compare of two texts: the shorter sorts first, texts of one length by their bytes; the
// operator then applies to 0 and 0, 0 and 1 or 1 and 0 as to numbers.
inline Result text_model(std::string const& op, std::string const& l, std::string const& r) {
    int const order = l.size() != r.size() ? (l.size() < r.size() ? -1 : 1) : l.compare(r);  // bytes unsigned
    Operand a, b;
    a.tag = b.tag = 2;
    a.value = order > 0 ? 1 : 0;
    b.value = order < 0 ? 1 : 0;
    return model(op, false, a, b);
}

}  // namespace shape_matrix
