// The shape matrix: every operator and statement family the decoder handles, over every
// operand shape a compiler emits, run every way the interpreter can run a program
// (tests/support/twin_runs.h: the byte path with plain stores as the reference, the byte
// path, the statement plans and decoded blocks, and those with plain stores) in both
// flavours. Every way must end the same and leave the same variables, temporaries, array
// storage, string descriptors and string text area.
//
// Shapes (shape_matrix.h): integer, long, single and string variables, constants and
// literals, integer, double and string temporaries computed in the same block, numeric and
// string function results, and elements of 1, 2 and 3 dimensions of every kind, their
// subscripts constants, variables of each kind, temporaries of the same block (also a double
// just below an integer, which the rounding to single carries over), elements of other
// arrays, and a constant beside a temporary (A%(1, J + 1)). Families: floating- and
// integer-mode records of every operator, string compares and concatenation, conditions,
// stores into variables and elements (with computed subscripts), FOR/NEXT over every kind of
// loop variable, and subscripts outside their bounds (531) or of the wrong count (523) in
// every position.
//
// The records, conditions and stores are also held against a model of the rules (which
// records give an integer, the 16-bit wrap, the stores' truncation and rounding, the order
// of texts), so that a fault in a rule both ways share fails too. A program that differs is
// cut down to the cases that differ alone (or to the shortest start of it that differs), and
// each is named by its shapes. KQ_SHAPE_ALL=1 reports every program that differs instead of
// the first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/twin_runs.h"
#include "tests/unit/interp/shape_matrix.h"
#include "tools/lib/kqasm.h"

namespace {

using namespace shape_matrix;

// ---- programs

// Where the model's value of a case lies after the run, and the value.
enum class Table { int_temp, double_temp, int_var, long_var, single_var, string_var };
struct Expectation {
    Table table;
    int index;
    double value;
    std::string chars = {};  // string_var
};

double value_in(Runtime const& rt, Table t, int index) {
    switch (t) {
    case Table::int_temp: return rt.istatementarea[index];
    case Table::double_temp: return rt.statementarea[index];
    case Table::int_var: return rt.runtimeintvars[index];
    case Table::long_var: return rt.runtimelongvars[index];
    default: return rt.runtimedvars[index];
    }
}

// One statement (or a few that belong together) of a program, named by its shapes.
struct Case {
    std::string shape;
    std::string lines;
    std::optional<Expectation> expect;  // a numeric record's result or a store by the model
};

struct Program {
    std::string name;
    std::vector<Case> cases;
    unsigned error = 0;  // the error the program ends with; 0: it runs to its end
};

// The program of `cases`; one that ends in an error starts without the elements' values.
std::string listing_of(std::vector<Case> const& cases, bool ends_in_error = false) {
    std::string s = storage(!ends_in_error);
    for (Case const& c : cases) s += "; " + c.shape + "\n" + c.lines;
    return s + "  END\n";
}

// Cuts `cases` into programs of at most `per_program` cases.
void add_programs(std::vector<Program>& out, std::string const& name, std::vector<Case> const& cases, std::size_t per_program) {
    for (std::size_t i = 0; i < cases.size(); i += per_program) {
        Program p{name + " (part " + num(static_cast<long>(i / per_program + 1)) + ")", {}, 0};
        for (std::size_t j = i; j < cases.size() && j < i + per_program; ++j) p.cases.push_back(cases[j]);
        out.push_back(std::move(p));
    }
}

std::string block(std::string const& prelude, std::string const& result) {
    return prelude.empty() ? result : "{" + prelude + ": " + result + "}";
}

char const* const operators[] = {"+", "-", "*", "/", "\\", "^", "<", "=", ">", "<=", ">=", "<>", "OR", "AND"};
constexpr std::size_t records_per_program = 88;  // result slots 0..87; 90..98 compute operands

// Every record of operator op: the result into its own slot, then into a variable.
std::vector<Case> record_cases(std::string const& op, bool integer_mode, bool every_shape) {
    std::vector<Operand> const all_l = numbers(90, integer_mode), all_r = numbers(93, integer_mode);
    std::vector<Operand> const part_l = number_partners(90, integer_mode), part_r = number_partners(93, integer_mode);
    std::vector<Case> cases;
    int k = 0;
    auto each = [&](Operand const& l, Operand const& r) {
        int const slot = k++ % static_cast<int>(records_per_program);
        Result const m = model(op, integer_mode, l, r);
        bool const integer = m.integer;
        std::string const result = (integer ? "t%" : "t#") + num(slot);
        std::string const target = (integer ? "%" : "!") + num(first_result + slot);
        std::string const rec = "(" + op + (integer_mode ? " i " : " f ") + num(slot) + " " + l.text + " " + r.text + ") ";
        Case c{std::string(integer_mode ? "integer" : "floating") + "-mode " + op + " of " + l.name + " and " + r.name,
               "  LET {" + l.prelude + r.prelude + rec + ": " + result + "}, " + target + "\n", std::nullopt};
        if (m.known) c.expect = Expectation{m.integer ? Table::int_temp : Table::double_temp, slot, m.value};
        cases.push_back(c);
    };
    if (every_shape) pairs(all_l, part_l, all_r, part_r, each);
    else pairs(part_l, part_l, part_r, part_r, each);
    return cases;
}

// String compares and concatenations, the results stored.
std::vector<Case> text_cases(std::string const& op, bool every_shape) {
    std::vector<Operand> const all_l = texts(90), all_r = texts(93), part_l = text_partners(90), part_r = text_partners(93);
    std::vector<Case> cases;
    int k = 0;
    auto each = [&](Operand const& l, Operand const& r) {
        int const slot = k++ % static_cast<int>(records_per_program);
        bool const join = op == "+";
        std::string const result = (join ? "t$" : "t%") + num(slot);
        std::string const target = (join ? "$" : "%") + num(first_result + slot);
        std::string const rec = "(" + op + " f " + num(slot) + " " + l.text + " " + r.text + ") ";
        Case c{"string " + op + " of " + l.name + " and " + r.name,
               "  LET {" + l.prelude + r.prelude + rec + ": " + result + "}, " + target + "\n", std::nullopt};
        if (join) c.expect = Expectation{Table::string_var, first_result + slot, 0, l.chars + r.chars};
        else c.expect = Expectation{Table::int_temp, slot, text_model(op, l.chars, r.chars).value};
        cases.push_back(c);
    };
    if (every_shape) pairs(all_l, part_l, all_r, part_r, each);
    else pairs(part_l, part_l, part_r, part_r, each);
    return cases;
}

// IF over compares of numbers and texts: a true condition sets the case's own variable.
std::vector<Case> condition_cases() {
    std::vector<Case> cases;
    int k = 0;
    auto each = [&](std::string const& op, Operand const& l, Operand const& r, bool texts) {
        std::string const skip = "C" + num(k);
        Case c{"IF " + op + " of " + l.name + " and " + r.name,
               "  IF {" + l.prelude + r.prelude + "(" + op + " f 0 " + l.text + " " + r.text + ") : t%0}, " + skip +
                   "\n  LET #1, %" + num(first_result + k % 400) + "\n" + skip + ":\n",
               std::nullopt};
        Result const m = texts ? text_model(op, l.chars, r.chars) : model(op, false, l, r);
        if (m.known) c.expect = Expectation{Table::int_var, first_result + k % 400, m.value == -1 ? 1.0 : 0.0};
        cases.push_back(c);
        ++k;
    };
    for (char const* op : {"<", "=", ">="}) {
        pairs(numbers(90, false), {}, {}, number_partners(93, false), [&](Operand const& l, Operand const& r) { each(op, l, r, false); });
        pairs(texts(90), {}, {}, text_partners(93), [&](Operand const& l, Operand const& r) { each(op, l, r, true); });
    }
    return cases;
}

// Sources whose stores hit the 16-bit wrap, the 32-bit wrap and the rounding to single.
std::vector<Operand> store_sources(int slot) {
    std::string const t = num(slot);
    std::vector<Operand> v = plain_numbers(slot);
    v.push_back({"double 40000.7", "t#" + t, "(+ f " + t + " #!40000.7 #0) ", 32, single_of("40000.7")});
    v.push_back({"double just below 32768", "t#" + t, "(- f " + t + " #&32768 #!0.002) ", 32, 32768 - single_of("0.002")});
    v.push_back({"double 4.9e9", "t#" + t, "(* f " + t + " #&70000 #&70000) ", 32, 70000.0 * 70000.0});
    v.push_back({"double 0.1", "t#" + t, "(/ f " + t + " #1 #10) ", 32, 1.0 / 10});
    v.push_back({"double -3.99", "t#" + t, "(- f " + t + " #0 #!3.99) ", 32, -single_of("3.99")});
    v.push_back({"integer 32767 + 1", "t%" + t, "(+ i " + t + " #32767 #1) ", 34, -32768});
    return v;
}

// A store of `source` into `target`; an element target is read back into a variable of its
// kind, so that a later store into the same element does not hide the value.
Case store_case(Operand const& source, Operand const& target, int k) {
    std::string lines = "  LET " + block(source.prelude, source.text) + ", " + block(target.prelude, target.text) + "\n";
    int index = std::atoi(target.text.c_str() + 1);
    if (target.position >= 0) {
        index = first_result + 400 + k % 400;
        Operand const again = element(target.kind, target.dims, sub_constant, 0, target.position);
        lines += "  LET " + again.text + ", " + sigils[target.kind] + num(index) + "\n";
    }
    Case c{"store of " + source.name + " into " + target.name, lines, std::nullopt};
    Table const tables[] = {Table::int_var, Table::long_var, Table::single_var, Table::string_var};
    if (target.kind == string_kind) c.expect = Expectation{Table::string_var, index, 0, source.chars};
    else c.expect = Expectation{tables[target.kind], index, stored_value(source, target.kind, target.position >= 0)};
    return c;
}

std::vector<Case> numeric_store_cases() {
    std::vector<Operand> targets;
    for (int k = int_kind; k <= single_kind; ++k)
        for (Operand const& e : elements_of(Kind(k), 96)) targets.push_back(e);
    std::vector<Operand> const sources = store_sources(90);
    std::vector<Operand> all_sources = numbers(90, false);
    all_sources.insert(all_sources.end(), sources.begin() + 8, sources.end());
    std::vector<Case> cases;
    int k = 0;
    // Every source into a variable of each kind and into a 1-D element of each kind, at the
    // one position no source shape reads (the model takes the sources' first values).
    for (Operand const& s : all_sources) {
        for (int kind = int_kind; kind <= single_kind; ++kind) {
            cases.push_back(store_case(s, variable(Kind(kind), first_result + k % 400), k));
            ++k;
            cases.push_back(store_case(s, element(Kind(kind), 1, sub_int_var, 96, 11), k++));
        }
    }
    // The wrapping and rounding sources into every element target (last, as they change the
    // elements the sources above read).
    for (Operand const& s : sources)
        for (Operand const& t : targets) cases.push_back(store_case(s, t, k++));
    return cases;
}

std::vector<Case> string_store_cases() {
    std::vector<Operand> const sources = texts(90);
    std::vector<Operand> const targets = elements_of(string_kind, 96);
    std::vector<Case> cases;
    int k = 0;
    for (Operand const& s : sources) {
        cases.push_back(store_case(s, variable(string_kind, first_result + k % 400), k));
        ++k;
        cases.push_back(store_case(s, element(string_kind, 1, sub_int_var, 96, 11), k++));
    }
    // A$ = A$ + X three times, the text growing from one block into a chain.
    for (Operand const& x : texts(90)) {
        int const v = first_result + k % 400;
        std::string const join = "  LET {" + x.prelude + "(+ f 0 $" + num(v) + " " + x.text + ") : t$0}, $" + num(v) + "\n";
        cases.push_back({"A$ = A$ + " + x.name, "  LET \"ab\", $" + num(v) + "\n" + join + join + join,
                         Expectation{Table::string_var, v, 0, "ab" + x.chars + x.chars + x.chars}});
        ++k;
    }
    // Last, as they change the elements the sources above read: the plain texts into every
    // element target.
    std::vector<Operand> plain_texts = text_partners(90);
    plain_texts.resize(6);
    for (Operand const& s : plain_texts)
        for (Operand const& t : targets) cases.push_back(store_case(s, t, k++));
    return cases;
}

// FOR over every kind of loop variable, with integer, single, negative and computed
// headings; the body adds the loop variable up and counts the passes.
std::vector<Case> loop_cases() {
    struct Heading {
        char const* name;
        char const* start;
        char const* limit;
        char const* step;
    } const headings[] = {
        {"1 TO 4", "#1", "#4", "#1"},
        {"0.5 TO 2.5 STEP 1.5", "#!0.5", "#!2.5", "#!1.5"},
        {"4 TO 1 STEP -1", "#4", "#1", "#-1"},
        {"2.5 TO 2 (no pass)", "#!2.5", "#2", "#1"},
        {"variables 1 TO 5 STEP 2", "%21", "&25", "#2"},
        {"computed 1 TO 5", "{(+ i 0 %21 #0) : t%0}", "{(* f 0 !1 #2) : t#0}", "#1"},
    };
    std::vector<Operand> vars = {variable(int_kind, 3), variable(long_kind, 3), variable(single_kind, 3)};
    for (int k = int_kind; k <= single_kind; ++k)
        for (Operand const& e : elements_of(Kind(k), 96)) vars.push_back(e);
    std::vector<Case> cases;
    int k = 0;
    for (Heading const& h : headings)
        for (Operand const& v : vars) {
            std::string const end = "F" + num(k), sum = "!" + num(first_result + k % 400), count = "%" + num(first_result + k % 400);
            std::string lines;
            if (!v.prelude.empty()) lines += "  LET {" + v.prelude + ": #0}, %99\n";  // subscripts held in temporaries
            lines += "  FOR " + std::string(h.start) + ", " + h.limit + ", " + h.step + ", " + v.text + ", " + end + "\n";
            lines += "  LET {(+ f 1 " + sum + " " + v.text + ") : t#1}, " + sum + "\n";
            lines += "  LET {(+ i 1 " + count + " #1) : t%1}, " + count + "\n  NEXT\n" + end + ":\n";
            lines += "  LET " + v.text + ", " + sigils[v.kind] + num(first_result + 400 + k % 400) + "\n";
            cases.push_back({"FOR " + std::string(h.name) + " over " + v.name, lines, std::nullopt});
            ++k;
        }
    return cases;
}

// Each position of an element in a statement: a function of the element's text and prelude
// giving the statement.
struct Position {
    char const* name;
    bool numeric;
    std::function<std::string(Operand const&)> statement;
};

std::vector<Position> positions() {
    return {
        {"source of a store", true, [](Operand const& e) { return "  LET " + block(e.prelude, e.text) + ", !100\n"; }},
        {"target of a store", true, [](Operand const& e) { return "  LET #!2.5, " + block(e.prelude, e.text) + "\n"; }},
        {"left of a floating record", true,
         [](Operand const& e) { return "  LET {" + e.prelude + "(* f 0 " + e.text + " %1) : t#0}, !100\n"; }},
        {"right of a floating record", true,
         [](Operand const& e) { return "  LET {" + e.prelude + "(+ f 0 %1 " + e.text + ") : t#0}, !100\n"; }},
        {"right of an integer record", true,
         [](Operand const& e) { return e.tag == 7 ? "  LET {" + e.prelude + "(* i 0 %1 " + e.text + ") : t%0}, %100\n" : ""; }},
        {"condition", true,
         [](Operand const& e) { return "  IF {" + e.prelude + "(< f 0 " + e.text + " #1) : t%0}, E\n  LET #1, %101\nE:\n"; }},
        {"FOR variable", true,
         [](Operand const& e) {
             return "  LET {" + e.prelude + ": #0}, %99\n  FOR #1, #2, #1, " + e.text + ", E\n  NEXT\nE:\n";
         }},
        {"subscript of another element", true,
         [](Operand const& e) { return e.tag == 7 ? "  LET {" + e.prelude + ": %a0(" + e.text + ")}, %100\n" : ""; }},
        {"string source", false, [](Operand const& e) { return "  LET " + block(e.prelude, e.text) + ", $100\n"; }},
        {"string target", false, [](Operand const& e) { return "  LET $1, " + block(e.prelude, e.text) + "\n"; }},
        {"string compare", false,
         [](Operand const& e) { return "  LET {" + e.prelude + "(< f 0 $1 " + e.text + ") : t%0}, %100\n"; }},
        {"concatenation", false,
         [](Operand const& e) { return "  LET {" + e.prelude + "(+ f 0 " + e.text + " $1) : t$0}, $100\n"; }},
    };
}

// An element with one subscript outside its bounds (above or below) or a wrong count of
// subscripts, in every position, each case a program of its own: the errors end the run.
std::vector<Program> error_programs() {
    std::vector<Program> out;
    int n = 0;
    auto add = [&](Position const& at, Operand const& e, std::string const& what, unsigned error) {
        std::string const s = at.statement(e);
        if (s.empty()) return;
        out.push_back({what + " as " + at.name, {{what + " as " + at.name, s + "  LET #7, %102\n", std::nullopt}}, error});
    };
    for (Position const& at : positions())
        for (int k = int_kind; k <= string_kind; ++k) {
            if ((k == string_kind) == at.numeric) continue;
            for (int d = 1; d <= 3; ++d) {
                // The last subscript one past its bound, written in a shape that cycles.
                SubscriptShape const shapes[] = {sub_constant, sub_int_var, sub_int_temp, sub_int_element, sub_double_below};
                SubscriptShape const shape = shapes[n++ % 5];
                Operand e = element(Kind(k), d, sub_constant, 96, 0);
                std::string prelude;
                std::string subs;
                for (int i = 0; i < d; ++i) {
                    int const v = i == d - 1 ? uppers[d - 1][i] + 1 : 0;
                    subs += (i ? ", " : "") + subscript(i == d - 1 ? shape : sub_constant, v, 96 + i, prelude);
                }
                e.text = array_name(Kind(k), d) + "(" + subs + ")";
                e.prelude = prelude;
                add(at, e, std::string(kind_names[k]) + " element, " + num(d) + " dimensions, the last subscript (" +
                               subscript_names[shape] + ") one past its bound",
                    531);
                e.text = array_name(Kind(k), d) + "(" + std::string(d > 1 ? "#0, " : "") + "%35" + (d > 2 ? ", #0" : "") + ")";
                e.prelude = "";
                add(at, e, std::string(kind_names[k]) + " element, " + num(d) + " dimensions, subscript -1", 531);
                e.text = array_name(Kind(k), d) + "(#0" + std::string(d == 2 ? "" : ", #0") + ")";
                add(at, e, std::string(kind_names[k]) + " element, " + num(d) + " dimensions, " + (d == 2 ? "one subscript" : "two subscripts"),
                    523);
                if (d == 1) continue;
                // A subscript outside its bound before one that is an element outside its own
                // bound: the first one fails, before the element is read. And a constant
                // outside its bound before subscripts that change.
                e.text = array_name(Kind(k), d) + "(%35, %a12(%35)" + (d > 2 ? ", %20" : "") + ")";
                add(at, e, std::string(kind_names[k]) + " element, " + num(d) + " dimensions, subscript -1 before an element's -1", 531);
                e.text = array_name(Kind(k), d) + "(#" + num(uppers[d - 1][0] + 1) + ", %20" + (d > 2 ? ", %a12(#0)" : "") + ")";
                add(at, e, std::string(kind_names[k]) + " element, " + num(d) + " dimensions, the first subscript (a constant) one past its bound", 531);
            }
        }
    return out;
}

// ---- running

enum Family { arithmetic, integer_records, strings, conditions, stores, loops, errors };

bool among(std::string const& op, std::initializer_list<char const*> ops) {
    for (char const* o : ops)
        if (op == o) return true;
    return false;
}

std::vector<Program> programs_of(Family f) {
    std::vector<Program> out;
    switch (f) {
    case arithmetic:
        // Every shape with * (whose integer rule looks at both tags), + and <; the rest of
        // the operators over the partners.
        for (char const* op : operators) {
            bool const every = among(op, {"*", "+", "<"});
            add_programs(out, std::string("floating ") + op, record_cases(op, false, every), records_per_program);
        }
        break;
    case integer_records:
        for (char const* op : operators) {
            bool const every = among(op, {"+", "-", "*", "/", "\\", "<"});
            add_programs(out, std::string("integer ") + op, record_cases(op, true, every), records_per_program);
        }
        break;
    case strings:
        for (char const* op : {"+", "<", "=", ">", "<=", ">=", "<>"}) {
            bool const every = among(op, {"+", "<", "="});
            add_programs(out, std::string("string ") + op, text_cases(op, every), records_per_program);
        }
        break;
    case conditions: add_programs(out, "conditions", condition_cases(), 400); break;
    case stores:
        add_programs(out, "numeric stores", numeric_store_cases(), 400);
        add_programs(out, "string stores", string_store_cases(), 400);
        break;
    case loops: add_programs(out, "FOR/NEXT", loop_cases(), 120); break;
    case errors: out = error_programs(); break;
    }
    return out;
}

char const* flavour_name(FlavourKind f) { return f == FlavourKind::dos ? "dos" : "windows"; }

// The cases of a program that differ when run alone, named by their shapes; when none does,
// the case that the shortest differing start of the program ends with (its difference needs
// what the cases before it left, such as an old chain).
std::string cases_that_differ(Program const& p, FlavourKind flavour) {
    auto differs = [&](std::vector<Case> const& cases) {
        return twin_difference(run_every_way(listing_of(cases, p.error != 0), flavour));
    };
    std::string named;
    int found = 0;
    for (Case const& c : p.cases) {
        std::string const d = differs({c});
        if (d.empty()) continue;
        named += "\n  " + c.shape + ": " + d + "\n" + c.lines;
        if (++found == 5) return named;
    }
    if (found > 0) return named;
    std::size_t lo = 1, hi = p.cases.size();  // the whole program differs
    while (lo < hi) {
        std::size_t const mid = (lo + hi) / 2;
        if (differs({p.cases.begin(), p.cases.begin() + static_cast<long>(mid)}).empty()) lo = mid + 1;
        else hi = mid;
    }
    std::vector<Case> const start(p.cases.begin(), p.cases.begin() + static_cast<long>(hi));
    std::string const d = differs(start);
    if (d.empty()) return "\n  (no case differs alone, nor any start of the program)";
    Case const& c = start.back();
    return "\n  " + c.shape + ", after the " + num(static_cast<long>(hi - 1)) + " cases before it: " + d + "\n" + c.lines;
}

// The model's values against the reference run.
std::string model_differences(Program const& p, InProcess& reference) {
    std::string named;
    int found = 0;
    for (Case const& c : p.cases) {
        if (!c.expect) continue;
        Expectation const& e = *c.expect;
        char const* const tables[] = {"integer temporary ", "double temporary ", "integer variable ", "long variable ",
                                      "single variable ", "string variable "};
        std::string const where = "\n  " + c.shape + ": by the rules " + tables[int(e.table)] + num(e.index) + " holds ";
        if (e.table == Table::string_var) {
            std::string const got = reference.stringvar(e.index);
            if (got == e.chars) continue;
            named += where + "\"" + e.chars + "\", the byte path left \"" + got + "\"\n" + c.lines;
        } else {
            double const got = value_in(reference.rt, e.table, e.index);
            if (got == e.value || (std::isnan(got) && std::isnan(e.value))) continue;
            named += where + twin_detail::number(e.value) + ", the byte path left " + twin_detail::number(got) + "\n" + c.lines;
        }
        if (++found == 5) break;
    }
    return named;
}

// A family, or one part of a large one: the parts run side by side under ctest.
struct Part {
    Family family;
    int part;
    int parts;
};

void PrintTo(Part const& p, std::ostream* out) { *out << "family " << p.family << ", part " << p.part + 1 << " of " << p.parts; }

class ShapeMatrixTwin : public testing::TestWithParam<Part> {};

TEST_P(ShapeMatrixTwin, EveryWayEndsTheSame) {
    Part const part = GetParam();
    std::vector<Program> programs;
    std::vector<Program> const all = programs_of(part.family);
    for (std::size_t i = part.part; i < all.size(); i += part.parts) programs.push_back(all[i]);
    ASSERT_FALSE(programs.empty());
    for (Program const& p : programs) {
        std::string const listing = listing_of(p.cases, p.error != 0);
        try {
            (void)kqasm::assemble(listing);
        } catch (kqasm::AsmError const& e) {
            FAIL() << p.name << ": line " << e.line << ": " << e.message << "\n" << listing;
        }
        for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
            auto const runs = run_every_way(listing, flavour);
            InProcess& reference = *runs[0];
            ASSERT_NE(reference.end, RunEnd::load_error) << p.name << " does not load\n" << listing;
            ASSERT_NE(reference.end, RunEnd::abort) << p.name << " ran away\n" << listing;
            EXPECT_EQ(reference.end, p.error == 0 ? RunEnd::normal : RunEnd::run_error) << p.name;
            EXPECT_EQ(reference.number, p.error) << p.name;
            std::string const d = twin_difference(runs);
            EXPECT_TRUE(d.empty()) << p.name << ", " << flavour_name(flavour) << ": " << d << cases_that_differ(p, flavour);
            std::string const m = model_differences(p, reference);
            EXPECT_TRUE(m.empty()) << p.name << ", " << flavour_name(flavour) << ":" << m;
            if ((!d.empty() || !m.empty()) && !std::getenv("KQ_SHAPE_ALL")) return;  // one program's report is enough to read
        }
    }
}

std::string part_name(testing::TestParamInfo<Part> const& info) {
    char const* const names[] = {"FloatingRecords", "IntegerRecords", "Strings", "Conditions", "Stores", "Loops", "SubscriptErrors"};
    Part const& p = info.param;
    return names[p.family] + (p.parts > 1 ? std::to_string(p.part + 1) : std::string());
}

INSTANTIATE_TEST_SUITE_P(Families, ShapeMatrixTwin,
                         testing::Values(Part{arithmetic, 0, 4}, Part{arithmetic, 1, 4}, Part{arithmetic, 2, 4},
                                         Part{arithmetic, 3, 4}, Part{integer_records, 0, 2}, Part{integer_records, 1, 2},
                                         Part{strings, 0, 1}, Part{conditions, 0, 1}, Part{stores, 0, 1}, Part{loops, 0, 1},
                                         Part{errors, 0, 2}, Part{errors, 1, 2}),
                         part_name);

}  // namespace
