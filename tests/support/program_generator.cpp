#include "tests/support/program_generator.h"

#include <random>
#include <vector>

namespace {

// The program's storage. Loop variables (%7, %8, &4, !7 and %a5(#1)) are never assigned by
// anything but their FOR, so every loop runs a bounded number of times; the index variables
// (%5, %6, !5, !6, %a5(#0), %a5(#2)) are set once at the start.
//   %1..%4  &1..&3  !1..!4  $1..$4        targets
//   %a0(10)  &a1(10)  !a2(4, 4)  $a3(6)  %a4(4, 4)  %a5(2)
// The loop counters stay within 0..4, so they are subscripts inside every array.
struct ArrayShape {
    char kind;  // % & ! $
    int slot;
    std::vector<int> upper;
};
ArrayShape const arrays[] = {
    {'%', 0, {10}}, {'&', 1, {10}}, {'!', 2, {4, 4}}, {'$', 3, {6}}, {'%', 4, {4, 4}},
};

char const* const binary_ops[] = {"+", "-", "*", "/", "\\", "^", "<", "=", ">", "<=", ">=", "<>", "OR", "AND"};
char const* const comparisons[] = {"<", "=", ">", "<=", ">=", "<>"};
char const* const texts[] = {"", "a", "AB", "hello", "QR", "x y", "-0", "12", "2.5e1", "Zz9"};
char const* const pictures[] = {"##.##", "###", "#,###.#", "<##>", "#.###"};

class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    std::string program() {
        std::string body;
        body += ".vars int=9 long=9 single=9 string=9\n";
        if (chance(90)) body += "  ERRORMODE #5\n";
        body += "  DIM %a0, {: #10}\n  DIM &a1, {: #10}\n  DIM !a2, {: #4}, {: #4}\n  DIM $a3, {: #6}\n";
        body += "  DIM %a4, {: #4}, {: #4}\n  DIM %a5, {: #2}\n";
        body += initial_values();
        int const statements = 6 + pick(14);
        for (int i = 0; i < statements; ++i) body += statement(0);
        body += "  PRINT %1\n  PRINT &1\n  PRINT !1\n  PRINT $1\n  PRINT !a2(#1, #2)\n";
        body += "  END\n" + m_subs + data();
        return body;
    }

private:
    std::mt19937 m_rng;
    int m_labels = 0;
    int m_subroutines = 0;
    std::string m_subs;

    // Every variable and element starts with a value of its own, so that a rule that differs
    // between two ways of running shows in the results instead of multiplying zeros.
    std::string initial_values() {
        std::string s;
        for (int i = 1; i <= 4; ++i) s += "  LET " + int_const() + ", %" + num(i) + "\n";
        s += "  LET #" + num(pick(5)) + ", %5\n  LET #" + num(pick(5)) + ", %6\n";
        s += "  LET #!" + num(pick(5)) + ".5, !5\n  LET #!" + num(pick(5)) + ", !6\n";
        s += "  LET #" + num(pick(5)) + ", %a5(#0)\n  LET #" + num(pick(5)) + ", %a5(#2)\n";
        for (int i = 1; i <= 3; ++i) s += "  LET " + long_const() + ", &" + num(i) + "\n";
        for (int i = 1; i <= 4; ++i) s += "  LET " + single_const() + ", !" + num(i) + "\n";
        for (int i = 1; i <= 4; ++i) s += "  LET " + literal() + ", $" + num(i) + "\n";
        s += "  FOR #0, #10, #1, %7, I0\n"
             "  LET {(* i 0 %7 " + int_const() + ") (- i 1 t%0 #" + num(pick(9)) + ") : t%1}, %a0(%7)\n"
             "  LET {(* f 0 %7 " + long_const() + ") : t#0}, &a1(%7)\n"
             "  NEXT\nI0:\n"
             "  FOR #0, #4, #1, %7, I1\n  FOR #0, #4, #1, %8, I2\n"
             "  LET {(* f 0 %7 " + single_const() + ") (+ f 1 t#0 %8) : t#1}, !a2(%7, %8)\n"
             "  LET {(- i 0 %8 %7) (* i 1 t%0 #" + num(1 + pick(9)) + ") : t%1}, %a4(%7, %8)\n"
             "  NEXT\nI2:\n  NEXT\nI1:\n"
             "  FOR #0, #6, #1, %7, I3\n  LET {(+ i 0 %7 #65) (+ f 1 CHR$(t%0) " + literal() + ") : t$1}, $a3(%7)\n"
             "  NEXT\nI3:\n  LET #2, %7\n  LET #1, %8\n";
        return s;
    }

    int pick(int n) { return static_cast<int>(m_rng() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    std::string label() { return "L" + std::to_string(m_labels++); }
    static std::string num(int n) { return std::to_string(n); }

    std::string int_const() {
        static int const values[] = {0, 1, 2, 3, -1, 7, 100, -32768, 32767, 255};
        return "#" + num(values[pick(10)]);
    }
    std::string single_const() {
        static char const* const values[] = {"0", "2.5", "-2.5", "0.1", "-0", "1e10", "0.00001", "1234567.8", "3"};
        return std::string("#!") + values[pick(9)];
    }
    std::string long_const() {
        static char const* const values[] = {"0", "70000", "-70000", "12345678", "2"};
        return std::string("#&") + values[pick(5)];
    }

    // A subscript for an upper bound `upper` of at least 4: a constant inside, an index
    // variable (%5, %6, !5, !6 and %a5(...) hold 0..4, and only their own LETs and FORs
    // change them), a loop counter, or rarely a temporary of the same block or an element of
    // another array, which may lie outside (error 531).
    std::string subscript(int upper, int temps) {
        switch (pick(64)) {
        case 0: return "%" + num(5 + pick(2));
        case 1: return "!" + num(5 + pick(2));
        case 2: return temps > 0 ? "t%" + num(pick(temps)) : "#1";
        case 3: return "%7";
        case 4: return "%a5(#" + num(pick(3)) + ")";
        case 5: return "%a0(#" + num(pick(11)) + ")";
        case 6:
        case 7: return "%8";
        case 8:
        case 9: return "%a5(#" + num(pick(3)) + ")";
        case 10: return "%" + num(5 + pick(2));
        default: return "#" + num(pick(upper + 1));
        }
    }

    std::string element(ArrayShape const& a, int temps) {
        std::string s = std::string(1, a.kind) + "a" + num(a.slot) + "(";
        for (std::size_t d = 0; d < a.upper.size(); ++d) s += (d ? ", " : "") + subscript(a.upper[d], temps);
        return s + ")";
    }

    ArrayShape const& numeric_array() {
        static int const numeric[] = {0, 1, 2, 4};
        return arrays[numeric[pick(4)]];
    }

    // A numeric operand of a floating-mode record; `temps` records have run before it.
    std::string number(int temps, int depth = 0) {
        switch (pick(depth > 0 ? 12 : 17)) {
        case 0: return "%" + num(1 + pick(8));
        case 1: return "&" + num(1 + pick(4));
        case 2: return "!" + num(pick(8));
        case 3: return int_const();
        case 4: return single_const();
        case 5: return long_const();
        case 6:
        case 7: return element(numeric_array(), temps);
        case 8: return temps > 0 ? "t#" + num(pick(temps)) : "!1";
        case 9: return temps > 0 ? "t%" + num(pick(temps)) : "%1";
        case 10: return "%a4(#" + num(pick(4)) + ", %7)";
        case 11: return "!a2(" + subscript(4, temps) + ", #" + num(pick(5)) + ")";
        case 12: {
            static char const* const unary[] = {"INT", "ABS", "FIX", "SIN", "COS", "ATN"};
            return std::string(unary[pick(6)]) + "(" + number(temps, depth + 1) + ")";
        }
        case 13: return "LEN(" + text(temps, depth + 1) + ")";
        case 14: return "INSTR(" + text(temps, depth + 1) + ", " + text(temps, depth + 1) + ")";
        case 15: return "VAL(" + text(temps, depth + 1) + ")";
        default: return "LEN(LEFT$(" + text(temps, depth + 1) + ", " + number(temps, depth + 1) + "))";
        }
    }

    // An operand an integer-mode record reads in full.
    std::string integer_operand(int temps) {
        switch (pick(6)) {
        case 0: return "%" + num(1 + pick(8));
        case 1: return int_const();
        case 2: return temps > 0 ? "t%" + num(pick(temps)) : "#3";
        case 3: return "%a4(" + subscript(4, temps) + ", #" + num(pick(4)) + ")";
        default: return "%a0(" + subscript(10, temps) + ")";
        }
    }

    // A string operand: variables, temporaries, literals, elements and string functions.
    std::string text(int temps, int depth = 0) {
        switch (pick(depth > 1 ? 5 : 13)) {
        case 0:
        case 1: return "$" + num(1 + pick(4));
        case 2: return literal();
        case 3: return element(arrays[3], temps);
        case 4: return temps > 0 && chance(30) ? "t$" + num(pick(temps)) : "$1";
        case 5: return "MID$(" + text(temps, depth + 1) + ", " + number(temps, depth + 1) + ", #" + num(pick(5)) + ")";
        case 6: return "LEFT$(" + text(temps, depth + 1) + ", #" + num(pick(6)) + ")";
        case 7: return "RIGHT$(" + text(temps, depth + 1) + ", " + number(temps, depth + 1) + ")";
        case 8: return "CHR$(#" + num(48 + pick(60)) + ")";
        case 9: return "STR$(" + number(temps, depth + 1) + ")";
        case 10: return "STRING$(#" + num(pick(4)) + ", " + text(temps, depth + 1) + ")";
        case 11: return "UCASE$(" + text(temps, depth + 1) + ")";
        default: return "SPACE$(#" + num(pick(4)) + ")";
        }
    }

    std::string literal() { return std::string("\"") + texts[pick(10)] + "\""; }

    // A numeric expression block: up to four records, the result the last record's slot.
    std::string numeric_block() {
        if (chance(15)) return number(0);
        int const records = 1 + pick(4);
        std::string s = "{";
        bool last_integer = false;
        std::string last_op;
        for (int r = 0; r < records; ++r) {
            last_integer = chance(35);
            last_op = binary_ops[pick(14)];
            if (last_op == "^" && chance(70)) last_op = "*";
            s += "(" + last_op + (last_integer ? " i " : " f ") + num(r) + " ";
            s += last_integer ? integer_operand(r) + " " + integer_operand(r) : number(r) + " " + number(r);
            s += ") ";
        }
        bool const integer_result = last_integer || last_op == "<" || last_op == "=" || last_op == ">" ||
                                    last_op == "<=" || last_op == ">=" || last_op == "<>" || last_op == "OR" ||
                                    last_op == "AND" || last_op == "\\" || chance(10);
        return s + ": " + (integer_result ? "t%" : "t#") + num(records - 1) + "}";
    }

    std::string string_block() {
        if (chance(40)) return text(0);
        int const records = 1 + pick(2);
        std::string s = "{(+ f 0 " + text(0) + " " + text(0) + ") ";
        if (records == 2) s += "(+ f 1 t$0 " + text(1) + ") ";
        return s + ": t$" + num(records - 1) + "}";
    }

    std::string condition() {
        if (chance(30)) return "{(" + std::string(comparisons[pick(6)]) + " f 0 " + text(0) + " " + text(0) + ") : t%0}";
        bool const integer = chance(30);
        std::string const op = comparisons[pick(6)];
        if (integer) return "{(" + op + " i 0 " + integer_operand(0) + " " + integer_operand(0) + ") : t%0}";
        return "{(" + op + " f 0 " + number(0) + " " + number(0) + ") : t%0}";
    }

    std::string numeric_target() {
        switch (pick(8)) {
        case 0: return "%" + num(1 + pick(4));
        case 1: return "&" + num(1 + pick(3));
        case 2:
        case 3: return "!" + num(1 + pick(4));
        case 4: return element(arrays[0], 0);
        case 5: return element(arrays[1], 0);
        case 6: return element(arrays[2], 0);
        default: return element(arrays[4], 0);
        }
    }

    // An element target whose subscript a record of the target's own block computes.
    std::string computed_target() {
        static char const* const arrays_of_kind[] = {"%a0", "&a1"};
        std::string const index = "%" + num(5 + pick(2));  // 0..4
        if (chance(30)) return "{(- i 0 #4 " + index + ") : !a2(t%0, " + index + ")}";
        return "{(+ i 0 " + index + " #" + num(pick(7)) + ") : " + arrays_of_kind[pick(2)] + "(t%0)}";
    }

    std::string string_target() { return chance(75) ? "$" + num(1 + pick(4)) : element(arrays[3], 0); }

    std::string print_item() { return chance(55) ? numeric_block() : string_block(); }

    std::string for_loop(int depth) {
        std::string const end = label();
        std::string head;
        switch (depth == 0 ? pick(4) : 0) {
        case 1: head = "  FOR #&1, #&3, #&1, &4, "; break;
        case 2: head = "  FOR #!0.5, #!2, #!0.5, !7, "; break;
        case 3: head = "  FOR #1, #3, #1, %a5(#1), "; break;
        default: head = "  FOR #1, " + std::string(chance(50) ? "#3" : "#2") + ", #1, " + (depth == 0 ? "%7" : "%8") + ", ";
        }
        std::string s = head + end + "\n";
        int const n = 1 + pick(4);
        for (int i = 0; i < n; ++i) s += statement(depth + 1);
        return s + "  NEXT\n" + end + ":\n";
    }

    std::string subroutine() {
        std::string const name = "S" + std::to_string(m_subroutines++);
        std::string s = name + ":\n";
        int const n = 1 + pick(3);
        for (int i = 0; i < n; ++i) s += simple_statement();
        m_subs += s + "  RETURN\n";
        return "  GOSUB " + name + "\n";
    }

    std::string simple_statement() {
        switch (pick(10)) {
        case 0:
        case 1: return "  LET " + numeric_block() + ", " + numeric_target() + "\n";
        case 2: return "  LET " + numeric_block() + ", " + computed_target() + "\n";
        case 3:
        case 4: return "  LET " + string_block() + ", " + string_target() + "\n";
        case 5: {
            static char const* const prints[] = {"PRINT", "PRINTSEMI", "PRINTCOMMA"};
            return std::string("  ") + prints[pick(3)] + " " + print_item() + "\n";
        }
        case 6: return std::string("  USING \"") + pictures[pick(5)] + "\"\n  USINGLAST " + numeric_block() + "\n";
        case 7: return "  READ {: " + (chance(50) ? numeric_target() : string_target()) + "}\n";
        case 8: return "  LET STR$(" + number(0) + "), " + string_target() + "\n";
        default: return "  LET LEFT$(" + text(0) + ", #8), " + string_target() + "\n";
        }
    }

    std::string statement(int depth) {
        int const roll = pick(20);
        if (roll < 2 && depth < 2) return for_loop(depth);
        if (roll < 4) {
            std::string const skip = label();
            std::string s = "  IF " + condition() + ", " + skip + "\n";
            int const n = 1 + pick(2);
            for (int i = 0; i < n; ++i) s += simple_statement();
            return s + skip + ":\n";
        }
        if (roll == 4 && m_subroutines < 4) return subroutine();
        if (roll == 5) return "  RESTORE D0\n";
        return simple_statement();
    }

    std::string data() {
        std::string s = "D0:\n";
        int const n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            std::string items;
            int const k = 1 + pick(4);
            for (int j = 0; j < k; ++j) {
                static char const* const values[] = {"1", "-0", "2.5", "abc", "70000", " x y ", "-3e2", "12"};
                items += (j ? "," : "") + std::string(values[pick(8)]);
            }
            s += "  DATA \"" + items + "\"\n";
        }
        return s;
    }
};

}  // namespace

std::string generate_program(uint32_t seed) { return Generator(seed).program(); }
