// The operator x mode x tag rules of the evaluator, run as small programs.
#include <cstring>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/in_process.h"

namespace {

struct NumericCase {
    char const* name;
    char const* program;  // stores its result into %1 (integer), !1 (single) or &1 (long)
    char target;          // 'i', 's' or 'l'
    double expected;
};

// Variables: %2 = 7, %3 = -2, %4 = 32767, !2 = 2.5, !3 = 0.1 (single), &2 = 100000, and the
// integer element %a0(1) = 7.
constexpr char const* setup =
    ".vars int=9 long=9 single=9 string=9\n"
    "  LET #7, %2\n  LET #-2, %3\n  LET #32767, %4\n  LET #!2.5, !2\n  LET #!0.1, !3\n  LET #&100000, &2\n"
    "  DIM %a0, {: #3}\n  LET %2, {: %a0(#1)}\n";

NumericCase const numeric_cases[] = {
    {"int_add_wraps", "LET {(+ i 0 %4 #1) : t%0}, %1", 'i', -32768},
    {"int_sub", "LET {(- i 0 %2 %3) : t%0}, %1", 'i', 9},
    {"int_mul_wraps", "LET {(* i 0 %4 #2) : t%0}, %1", 'i', -2},
    {"int_idiv_truncates", "LET {(\\ i 0 %2 %3) : t%0}, %1", 'i', -3},
    {"int_div_truncates", "LET {(/ i 0 #-7 #2) : t%0}, %1", 'i', -3},
    {"int_pow_wraps", "LET {(^ i 0 #2 #15) : t%0}, %1", 'i', -32768},
    {"int_pow_also_in_double_temp", "LET {(^ i 0 #2 #15) : t#0}, !1", 's', 32768},
    {"int_lt_true", "LET {(< i 0 %3 %2) : t%0}, %1", 'i', -1},
    {"int_eq_false", "LET {(= i 0 %3 %2) : t%0}, %1", 'i', 0},
    {"int_ne", "LET {(<> i 0 %3 %2) : t%0}, %1", 'i', -1},
    {"int_ge_le", "LET {(>= i 0 %2 %2) (<= i 1 %2 %3) (+ i 2 t%0 t%1) : t%2}, %1", 'i', -1},
    {"int_or_and", "LET {(OR i 0 #12 #3) (AND i 1 t%0 #6) : t%1}, %1", 'i', 6},
    {"int_mode_keeps_previous_value_for_other_tags", "LET {(+ i 0 %2 %2) (+ i 1 !2 %2) : t%1}, %1", 'i', 14},
    {"float_add_of_int_tags_is_integer", "LET {(+ f 0 %4 #1) : t%0}, %1", 'i', -32768},
    {"float_add_single", "LET {(+ f 0 !2 !2) : t#0}, !1", 's', 5},
    {"float_sub_int_vars_integer", "LET {(- f 0 %4 %3) : t%0}, %1", 'i', -32767},
    {"float_mul_int_left_single_right_is_double", "LET {(* f 0 %2 !2) : t#0}, !1", 's', 17.5},
    {"float_mul_single_left_int_right_is_integer", "LET {(* f 0 !2 %2) : t%0}, %1", 'i', 17},
    {"float_mul_int_elements_is_integer", "LET {(* f 0 %a0(#1) %a0(#1)) : t%0}, %1", 'i', 49},
    {"float_mul_single_left_int_element_right_is_double", "LET {(* f 0 !2 %a0(#1)) : t#0}, !1", 's', 17.5},
    {"float_mul_int_var_left_int_element_right_is_double", "LET {(* f 0 %2 %a0(#1)) : t#0}, !1", 's', 49},
    {"float_add_int_element_and_constant_is_integer", "LET {(+ f 0 %a0(#1) #1) : t%0}, %1", 'i', 8},
    {"float_sub_int_element_and_constant_is_double", "LET {(- f 0 %a0(#1) #1) : t#0}, !1", 's', 6},
    {"float_div_int_element_and_var_is_integer", "LET {(/ f 0 %a0(#1) %3) : t%0}, %1", 'i', -3},
    {"float_div_single", "LET {(/ f 0 %2 !2) : t#0}, !1", 's', 2.8},
    {"float_div_int_vars_integer", "LET {(/ f 0 %2 %3) : t%0}, %1", 'i', -3},
    {"float_idiv_always_integer", "LET {(\\ f 0 !2 %3) : t%0}, %1", 'i', -1},
    {"float_pow", "LET {(^ f 0 !2 #2) : t#0}, !1", 's', 6.25},
    {"single_point_one_is_not_double_point_one", "LET {(= f 0 !3 t#5) : t%0}, %1", 'i', 0},
    {"single_point_one_equals_itself", "LET {(= f 0 !3 #!0.1) : t%0}, %1", 'i', -1},
    {"float_or", "LET {(OR f 0 !2 #4) : t%0}, %1", 'i', 6},
    {"long_operands_in_double", "LET {(+ f 0 &2 #1) : t#0}, &1", 'l', 100001},
    {"long_into_int_keeps_low_bits", "LET {(* f 0 &2 #1) : t#0}, %1", 'i', static_cast<int16_t>(100000 & 0xFFFF)},
    {"unknown_operator_writes_nothing", "LET #5, %1\n  LET {(+ i 0 #9 #9) (7 i 0 #1 #1) : t%0}, %1", 'i', 18},
};

class NumericRules : public testing::TestWithParam<NumericCase> {};

// Each case decoded and on the byte path: the rules are written once for both, so a fault in
// one shows on both and only the documented result catches it.
TEST_P(NumericRules, ComputesTheDocumentedResult) {
    NumericCase const& c = GetParam();
    for (bool decoding : {true, false}) {
        InProcess p;
        // t#5 holds the double 0.1 for the single-versus-double comparison.
        std::string listing = std::string(setup) + "  LET {(/ f 5 #1 #10) : t#5}, !9\n  " + c.program + "\n  END\n";
        ASSERT_TRUE(p.load_listing(listing));
        p.rt.exprcache.decoding = decoding;
        p.run();
        ASSERT_EQ(p.end, RunEnd::normal) << p.number << (decoding ? ", decoded" : ", byte path");
        switch (c.target) {
        case 'i': EXPECT_EQ(p.intvar(1), c.expected) << (decoding ? "decoded" : "byte path"); break;
        case 'l': EXPECT_EQ(p.longvar(1), c.expected) << (decoding ? "decoded" : "byte path"); break;
        default: EXPECT_FLOAT_EQ(p.singlevar(1), static_cast<float>(c.expected)) << (decoding ? "decoded" : "byte path"); break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Evaluator, NumericRules, testing::ValuesIn(numeric_cases),
                         [](auto const& info) { return std::string(info.param.name); });

struct StringCompareCase {
    char const* left;
    char const* op;
    char const* right;
    int16_t expected;
};

StringCompareCase const compare_cases[] = {
    {"ABC", "<", "ABD", -1}, {"ABC", "=", "ABC", -1}, {"B", ">", "A", -1},
    {"B", "<", "AB", -1},    // shorter sorts first
    {"", "<", "A", -1},      {"", "=", "", -1},
    {"a", ">", "Z", -1},     {"ABD", "<", "ABC", 0},  {"ABC", "<>", "ABC", 0},
    {"ABCDEFG", "<", "ABCDEFH", -1},  // decided in the second block of the variable
};

class StringCompare : public testing::TestWithParam<StringCompareCase> {};

TEST_P(StringCompare, ShorterFirstThenBytewise) {
    auto const& c = GetParam();
    InProcess p;
    std::string listing = std::string(".vars int=3 string=3\n  LET \"") + c.left + "\", $1\n  LET {(" + c.op +
                          " f 0 $1 \"" + c.right + "\") : t%0}, %1\n  END\n";
    ASSERT_EQ(p.run_listing(listing), RunEnd::normal) << p.number;
    EXPECT_EQ(p.intvar(1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Evaluator, StringCompare, testing::ValuesIn(compare_cases),
                         [](auto const& info) { return "case" + std::to_string(info.index); });

TEST(Evaluator, DivisionByZeroEndsTheRunWith1005) {
    InProcess p;
    EXPECT_EQ(p.run_listing(".vars int=3\n  LET {(/ i 0 #1 #0) : t%0}, %1\n  END\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 1005u);
}

TEST(Evaluator, TrappedDivisionByZeroLeavesZeroAndTheNumber) {
    for (char const* record : {"(/ i 0 #1 #0) : t%0", "(\\ f 0 #1 #0) : t%0"}) {
        InProcess p;
        std::string listing = std::string(".vars int=3\n  ERRORMODE #5\n  LET #9, %1\n  LET {") + record +
                              "}, %1\n  END\n";
        ASSERT_EQ(p.run_listing(listing), RunEnd::normal) << record;
        EXPECT_EQ(p.intvar(1), 0) << record;
        EXPECT_FLOAT_EQ(p.singlevar(0), 1005.0f) << record;
    }
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars single=3\n  ERRORMODE #5\n  LET {(/ f 0 #!1.5 #!0) : t#0}, !1\n  END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.singlevar(1), 0.0f);
    EXPECT_FLOAT_EQ(p.singlevar(0), 1005.0f);
}

TEST(Evaluator, ConcatenationIntoTemporaries) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars string=5\n"
                            "  LET \"abcdef\", $1\n"
                            "  LET {(+ f 0 $1 \"g\") : t$0}, $2\n"      // 6 + 1 characters
                            "  LET {(+ f 1 $3 \"abc\") : t$1}, $4\n"     // empty left operand
                            "  LET {(+ f 2 t$0 t$1) (+ f 3 t$2 t$2) : t$3}, $5\n"
                            "  END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.stringvar(2), "abcdefg");
    EXPECT_EQ(p.stringvar(4), "abc");
    EXPECT_EQ(p.stringvar(5), "abcdefgabcabcdefgabc");
}

TEST(Evaluator, MathConditionsRaise2000Numbers) {
    InProcess p;
    EXPECT_EQ(p.run_listing(".vars single=3\n  LET {(^ f 0 #!-8 #!0.5) : t#0}, !1\n  END\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 2001u);  // domain
    InProcess q;
    EXPECT_EQ(q.run_listing(".vars single=3\n  LET {(^ f 0 #!10 #!400) : t#0}, !1\n  END\n"), RunEnd::run_error);
    EXPECT_EQ(q.number, 2003u);  // overflow
}

}  // namespace

namespace {

TEST(Evaluator, OperandsNestedTooDeeplyEndTheRunInsteadOfTheStack) {
    // LET ABS(ABS(...ABS(t%0)...)), !1 written byte by byte: the assembler refuses such depth.
    auto nested = [](int depth) {
        std::string code = ".vars single=2\n.bytes 61 0 254";
        for (int i = 0; i < depth; ++i) code += " 253 0 24";
        return code + " 34 0 0 0 254 3 0 1 0\n";
    };
    InProcess ok;
    ASSERT_EQ(ok.run_listing(nested(20)), RunEnd::normal) << ok.number;
    InProcess deep;
    EXPECT_EQ(deep.run_listing(nested(3000)), RunEnd::run_error);
    EXPECT_EQ(deep.number, 539u);
}

}  // namespace

namespace {

TEST(Evaluator, NumericFunctionsInsideRecordsGiveTheFunctionsOwnResults) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=3 single=9\n"
                            "  LET #!0.5, !1\n  LET #!-2.5, !2\n"
                            "  FOR #1, #2, #1, %1, done\n"  // the second pass runs the decoded records
                            "  LET {(* f 0 SIN(!1) #!2) : t#0}, !3\n"
                            "  LET {(+ f 0 INT(!2) #0) : t#0}, !4\n"
                            "  LET {(+ f 0 FIX(!2) #0) : t#0}, !5\n"
                            "  LET {(+ f 0 ABS(!2) #0) : t#0}, !6\n"
                            "  LET INT(!2), %2\n"
                            "  NEXT\ndone:\n  END\n"),
              RunEnd::normal)
        << p.number;
    EXPECT_EQ(p.singlevar(3), static_cast<float>(static_cast<float>(std::sin(0.5)) * 2.0));
    EXPECT_EQ(p.singlevar(4), -3.0f);
    EXPECT_EQ(p.singlevar(5), -2.0f);
    EXPECT_EQ(p.singlevar(6), 2.5f);
    EXPECT_EQ(p.intvar(2), -3);
}

}  // namespace

namespace {

TEST(Evaluator, LongOperandsInDecodedRecordsAndAssignments) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=5 long=5 single=5\n"
                            "  DIM %a0, {: #5}\n"
                            "  LET #&100000, &1\n  LET #&2, &3\n"
                            "  FOR #1, #2, #1, %4, done\n"  // the second pass runs the decoded plans
                            "  LET {(* f 0 &1 #&3) (+ f 1 t#0 &1) : t#1}, &2\n"
                            "  LET {(> f 0 &2 #&399999) : t%0}, %2\n"
                            "  LET &1, %1\n"
                            "  LET &1, !1\n"
                            "  LET #7, %a0(&3)\n"
                            "  NEXT\ndone:\n  END\n"),
              RunEnd::normal)
        << p.number;
    EXPECT_EQ(p.longvar(2), 400000);
    EXPECT_EQ(p.intvar(2), -1);
    EXPECT_EQ(p.intvar(1), static_cast<int16_t>(100000 & 0xFFFF));
    EXPECT_EQ(p.singlevar(1), 100000.0f);
    EXPECT_EQ(p.rt.freespace[p.rt.arrayindex[0].apointer + 3 + 4], 7);
}

}  // namespace

namespace {

TEST(Evaluator, StringRecordsAmongDecodedRecordsKeepTheirOrderAndLengthsFollowTheText) {
    // Each pass appends CHR$(64 + pass) computed by the numeric records before the string
    // record, and a numeric record after it reads LEN of the text as it is now.
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=3 single=5 string=3\n"
                            "  LET \"\", $1\n"
                            "  FOR #1, #3, #1, %1, done\n"
                            "  LET {(+ f 0 %1 #64) (+ f 1 $1 CHR$(t%0)) (* f 2 LEN($1) #10) : t$1}, $1\n"
                            "  LET {(* f 0 LEN($1) #10) (+ f 1 t#0 LEN($1)) : t#1}, !1\n"
                            "  NEXT\ndone:\n"
                            "  LET STRING$(#3000, \"x\"), $2\n"
                            "  LET {(+ f 0 LEN($2) #0) : t#0}, !2\n"
                            "  END\n"),
              RunEnd::normal)
        << p.number;
    EXPECT_EQ(p.stringvar(1), "ABC");
    EXPECT_EQ(p.singlevar(1), 33.0f);
    EXPECT_EQ(p.singlevar(2), 2048.0f);  // a variable reads at most 2048 characters
}

TEST(Evaluator, PlainOperandsBeyondTheirTablesEndTheRunWithTheirNumberEveryWay) {
    // Every plain numeric tag with an index past its table, as a floating-mode operand, an
    // integer-mode operand (which reads only the integer tags), an assignment's source and
    // target: the same number and position decoded and on the byte path.
    struct Case {
        char const* statement;
        unsigned number;  // 0: the run ends normally
    } const cases[] = {
        {"LET {(+ f 0 @6:50 #1) : t#0}, !1", 528},  {"LET {(+ f 0 #1 @3:50) : t#0}, !1", 528},
        {"LET {(+ f 0 @10:50 #1) : t#0}, !1", 528}, {"LET {(+ f 0 @8:50 #1) : t#0}, !1", 529},
        {"LET {(+ f 0 @1:50 #1) : t#0}, !1", 529},  {"LET {(+ f 0 @12:50 #1) : t#0}, !1", 529},
        {"LET {(+ f 0 @34:99 #1) : t#0}, !1", 534}, {"LET {(+ f 0 @32:99 #1) : t#0}, !1", 534},
        {"LET {(+ i 0 @6:50 #1) : t%0}, %1", 528},  {"LET {(+ i 0 #1 @8:50) : t%0}, %1", 529},
        {"LET {(+ i 0 @34:99 #1) : t%0}, %1", 534}, {"LET {(+ i 0 @3:50 #1) : t%0}, %1", 0},
        {"LET @6:50, %1", 528},                     {"LET @1:50, !1", 529},
        {"LET @12:50, &1", 529},                    {"LET @32:99, !1", 534},
        {"LET #1, @6:50", 528},                     {"LET #!1.5, @3:50", 528},
        {"LET #&7, @10:50", 528},                   {"IF @34:99, done\ndone:", 534},
    };
    for (auto const& c : cases) {
        std::pair<unsigned, unsigned> ends[2];
        for (bool decoding : {true, false}) {
            InProcess p;
            // Twice: the second pass runs what the first decoded.
            ASSERT_TRUE(p.load_listing(std::string(".vars int=3 long=3 single=3\n  FOR #1, #2, #1, %2, out\n  ") +
                                       c.statement + "\n  NEXT\nout:\n  END\n"))
                << c.statement;
            p.rt.exprcache.decoding = decoding;
            p.run();
            EXPECT_EQ(p.end, c.number == 0 ? RunEnd::normal : RunEnd::run_error) << c.statement;
            EXPECT_EQ(p.number, c.number) << c.statement << (decoding ? ", decoded" : ", byte path");
            ends[decoding ? 0 : 1] = {p.number, p.position};
        }
        EXPECT_EQ(ends[0], ends[1]) << c.statement;
    }
}

TEST(Evaluator, AnErrorInAStringRecordOfADecodedBlockStopsWhereTheBytePathStops) {
    // The same failing concatenation in a block that is decoded, and in one that an integer
    // record with a string operand (after it) keeps on the byte path: a string temporary
    // beyond the table, and a bad constant in a string function's arguments.
    struct Case {
        char const* record;
        unsigned number;
    } const cases[] = {{"(+ f 1 $1 @33:9999)", 514}, {"(+ f 1 $1 MID$($1, @8:999, #1))", 529}};
    auto run = [](Case const& c, char const* tail) {
        InProcess p;
        std::string listing = std::string(".vars int=3 single=3 string=2\n  LET \"ab\", $1\n"
                                          "  LET {(+ f 0 %1 #1) ") + c.record + tail + " : t$1}, $2\n  END\n";
        EXPECT_EQ(p.run_listing(listing), RunEnd::run_error) << c.record << tail;
        return std::pair(p.number, p.position);
    };
    for (Case const& c : cases) {
        auto decoded = run(c, "");
        EXPECT_EQ(decoded.first, c.number) << c.record;
        EXPECT_EQ(decoded, run(c, " (+ i 2 $1 #1)")) << c.record;
    }
}

}  // namespace

namespace {

// Element `index` of the one-dimensional array in `slot`, of element type T.
template <typename T>
T element_of(InProcess& p, int slot, int index) {
    T v;
    std::memcpy(&v, &p.rt.freespace[p.rt.arrayindex[slot].apointer + 3 + sizeof(T) * index], sizeof(T));
    return v;
}

TEST(Evaluator, DecodedElementsFollowADimThatMovesOrResizesTheirArray) {
    // The same decoded statements write and read element 8 on every pass; the second pass
    // dimensions the array again in between (a fresh, zeroed area), and a last DIM leaves
    // subscript 8 outside it. Each pass's reading goes to !a1(pass).
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=5 single=5\n"
                            "  DIM !a1, {: #5}\n"
                            "  DIM !a0, {: #10}\n"
                            "  FOR #1, #3, #1, %1, done\n"
                            "  LET {(* f 0 %1 #!1.5) : t#0}, !a0(#8)\n"
                            "  IF {(= i 0 %1 #2) : t%0}, read\n"
                            "  DIM !a0, {: #20}\n"
                            "read:\n"
                            "  LET !a0(#8), !a1(%1)\n"
                            "  NEXT\ndone:\n"
                            "  DIM !a0, {: #5}\n"
                            "  LET #!1, !a0(#8)\n"
                            "  END\n"),
              RunEnd::run_error);
    EXPECT_EQ(p.number, 531u);
    auto reading = [&](int pass) { return element_of<float>(p, 1, pass); };
    EXPECT_EQ(reading(1), 1.5f);
    EXPECT_EQ(reading(2), 0.0f);  // the new area, not the old one
    EXPECT_EQ(reading(3), 4.5f);
}

TEST(Evaluator, DecodedRecordsOfElementsOfConstantSubscriptsFollowADim) {
    // An element whose subscripts are all constants has its place fixed until the next DIM:
    // integer and floating records read %a0(#2, #3) on every pass, the second pass after a
    // DIM that gives the array a fresh, zeroed area; a last DIM leaves (2, 3) outside it.
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=5 single=5\n"
                            "  DIM %a1, {: #5}\n"
                            "  DIM !a2, {: #5}\n"
                            "  DIM %a0, {: #4}, {: #4}\n"
                            "  FOR #1, #3, #1, %1, done\n"
                            "  LET {(* i 0 %1 #7) : t%0}, %a0(#2, #3)\n"
                            "  IF {(= i 0 %1 #2) : t%0}, read\n"
                            "  DIM %a0, {: #6}, {: #6}\n"
                            "read:\n"
                            "  LET {(+ i 0 %a0(#2, #3) #1) : t%0}, %a1(%1)\n"
                            "  LET {(* f 0 %a0(#2, #3) #!0.5) : t#0}, !a2(%1)\n"
                            "  NEXT\ndone:\n"
                            "  DIM %a0, {: #1}, {: #4}\n"
                            "  LET {(+ f 0 %a0(#2, #3) #1) : t#0}, !1\n"
                            "  END\n"),
              RunEnd::run_error);
    EXPECT_EQ(p.number, 531u);
    auto integer = [&](int pass) { return element_of<int16_t>(p, 1, pass); };
    auto single = [&](int pass) { return element_of<float>(p, 2, pass); };
    EXPECT_EQ(integer(1), 8);
    EXPECT_EQ(integer(2), 1);  // the new area, not the old one
    EXPECT_EQ(integer(3), 22);
    EXPECT_EQ(single(1), 3.5f);
    EXPECT_EQ(single(2), 0.0f);
    EXPECT_EQ(single(3), 10.5f);
}

}  // namespace

namespace {

TEST(Evaluator, DecodedStringAssignmentsMatchTheGeneralPath) {
    // Each assignment runs once as decoded and once behind a block that the decoder refuses
    // (an integer record with a string operand), which takes the general path: the texts,
    // error numbers and error positions (past that record) agree.
    struct Case {
        char const* source;
        char const* target;
    } const cases[] = {
        {"(+ f 1 $1 \"xy\") : t$1", "$2"}, {" : MID$($1, #2, #3)", "$2"},   {" : UCASE$($1)", "$1"},
        {" : MID$($1, #2, #3)", "@2:999"}, {"(+ f 1 $1 \"xy\") : t$1", "@2:999"}, {" : MID$($1, @8:999, #3)", "$2"},
    };
    auto run = [](Case const& c, bool general) {
        InProcess p;
        std::string block = std::string("{") + (general ? "(+ i 5 $1 #1) " : "") + c.source + "}";
        std::string listing = ".vars int=3 single=3 string=3\n  LET \"abcdefgh\", $1\n  FOR #1, #2, #1, %1, done\n  LET " +
                              block + ", " + c.target + "\n  NEXT\ndone:\n  END\n";
        RunEnd end = p.run_listing(listing);
        unsigned const record = general && p.number != 0 ? 9 : 0;  // the refused record comes first
        return std::tuple(end, p.number, p.position - record, p.stringvar(1), p.stringvar(2));
    };
    for (Case const& c : cases) EXPECT_EQ(run(c, false), run(c, true)) << c.source << " -> " << c.target;
    EXPECT_EQ(std::get<4>(run(cases[0], false)), "abcdefghxy");
    EXPECT_EQ(std::get<4>(run(cases[1], false)), "bcd");
    EXPECT_EQ(std::get<3>(run(cases[2], false)), "ABCDEFGH");
    EXPECT_EQ(std::get<1>(run(cases[3], false)), 511u);
}

}  // namespace

namespace {

TEST(Evaluator, DecodedDivisionByZeroStopsWhereTheBytePathStops) {
    // A quotient of an element and a function by zero, decoded and behind a refused record.
    auto run = [](bool general) {
        InProcess p;
        std::string listing = std::string(".vars int=3 single=3\n  DIM !a0, {: #3}\n  LET {") + (general ? "(+ i 5 $1 #1) " : "") +
                              "(/ f 0 !a0(#1) ABS(!1)) : t#0}, !2\n  END\n";
        EXPECT_EQ(p.run_listing(listing), RunEnd::run_error);
        EXPECT_EQ(p.number, 1005u);
        return p.position - (general ? 9 : 0);
    };
    EXPECT_EQ(run(false), run(true));
}

}  // namespace

namespace {

TEST(Evaluator, DecodedLengthOfAStringFunctionMatchesTheGeneralPath) {
    // LEN of a string function in a decoded record and behind a refused record: the same
    // value, error and error position (past the refused record).
    char const* const lengths[] = {"LEN(MID$($1, #2, #3))", "LEN(MID$($1, #7, #3))", "LEN(STRING$(#3000, \"y\"))",
                                   "LEN(MID$($1, @8:999, #3))"};
    auto run = [](char const* length, bool general) {
        InProcess p;
        std::string listing = std::string(".vars int=3 single=3 string=3\n  LET \"abcdefgh\", $1\n  LET {") +
                              (general ? "(+ i 5 $1 #1) " : "") + "(+ f 0 " + length + " #0) : t#0}, !1\n  END\n";
        RunEnd end = p.run_listing(listing);
        unsigned const record = general && p.number != 0 ? 9 : 0;
        return std::tuple(end, p.number, p.position - record, p.singlevar(1));
    };
    for (char const* length : lengths) EXPECT_EQ(run(length, false), run(length, true)) << length;
    EXPECT_EQ(std::get<3>(run(lengths[1], false)), 2.0f);
    EXPECT_EQ(std::get<3>(run(lengths[2], false)), 2048.0f);  // STRING$ makes at most 2048
    EXPECT_EQ(std::get<1>(run(lengths[3], false)), 529u);
}

}  // namespace

namespace {

// Records of a plain operand and a function operand, on either side, for + - * and /: decoded
// with the plain operand's kind fixed, they must give what the byte path gives, also when a
// division by zero ends the run (LEN of the empty $2, or a plain zero).
TEST(Evaluator, RecordsOfAPlainAndAFunctionOperandGiveWhatTheBytePathGives) {
    char const* const plains[] = {"%2", "!2", "&2", "t#1", "#0"};
    char const* const functions[] = {"INT(!2)", "LEN($1)", "LEN($2)", "LEN(LEFT$($1, #3))", "INSTR($1, \"cd\")", "ABS(%3)"};
    char const* const ops[] = {"+", "-", "*", "/"};
    auto run = [](std::string const& record, bool decoding) {
        InProcess p;
        std::string const listing = ".vars int=4 long=4 single=4 string=4\n"
                                    "  LET #7, %2\n  LET #-2, %3\n  LET #!2.5, !2\n  LET #&100000, &2\n"
                                    "  LET \"abcdefgh\", $1\n"
                                    "  FOR #1, #2, #1, %1, done\n"
                                    "  LET {(+ f 1 #3 #!0.5) " + record + " : t#0}, !3\n"
                                    "  NEXT\n"
                                    "done:\n"
                                    "  END\n";
        EXPECT_TRUE(p.load_listing(listing)) << listing;
        p.rt.exprcache.decoding = decoding;
        p.run();
        return std::tuple(p.end, p.number, p.position, p.singlevar(3));
    };
    for (char const* op : ops) {
        for (char const* plain : plains) {
            for (char const* function : functions) {
                for (bool plain_left : {true, false}) {
                    std::string const record = std::string("(") + op + " f 0 " + (plain_left ? plain : function) + " " +
                                               (plain_left ? function : plain) + ")";
                    EXPECT_EQ(run(record, true), run(record, false)) << record;
                }
            }
        }
    }
}

}  // namespace
