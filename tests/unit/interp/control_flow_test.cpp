// FOR/NEXT, GOTO out of loops, GOSUB depth, READ/DATA/RESTORE, run-time error reports.
#include <gtest/gtest.h>

#include "tests/support/in_process.h"

namespace {

// Wraps a body with variable declarations and a closing END. The newline before END lets a body
// finish with a bare label such as "done:", which then marks that END. A body with its own END
// simply stops earlier.
std::string program(std::string const& body) { return ".vars int=9 long=9 single=9 string=9\n" + body + "\n  END\n"; }

// FOR takes start, limit, step, variable and exit label; LET takes its source first and its target
// second. The passes add 1 to 10, giving 55, and the last NEXT steps the variable to 11 before the
// limit test fails.
TEST(ForNext, IntegerLoopCountsAndLeavesTheVariablePastTheLimit) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  FOR #1, #10, #1, %1, done\n"
                                    "  LET {(+ i 0 %2 %1) : t%0}, %2\n"
                                    "  NEXT\n"
                                    "done:")),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(2), 55);
    EXPECT_EQ(p.intvar(1), 11);
}

// The start value is stored before the limit test, so %1 holds 1 although the body never ran and
// %2 stayed 0.
TEST(ForNext, StartAboveLimitSkipsTheBody) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  FOR #1, #0, #1, %1, done\n  LET #99, %2\n  NEXT\ndone:")), RunEnd::normal);
    EXPECT_EQ(p.intvar(2), 0);
    EXPECT_EQ(p.intvar(1), 1);
}

TEST(ForNext, InitialTestUsesTheStartValueBeforeTruncation) {
    // The variable receives 2, but 2.5 is compared with the limit 2: the body is skipped.
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  FOR #!2.5, #2, #1, %1, done\n  LET #99, %2\n  NEXT\ndone:")), RunEnd::normal);
    EXPECT_EQ(p.intvar(2), 0);
    // Had the truncated 2 been compared with the limit 2, the body would have run and set %2 to
    // 99.
    EXPECT_EQ(p.intvar(1), 2);
}

// The passes see 2, 1.5, 1, 0.5 and 0, five in all; the next step gives -0.5, below the limit. A
// negative step must therefore reverse the comparison.
TEST(ForNext, NegativeSingleStepCountsDown) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  FOR #!2, #!0, #!-0.5, !1, done\n"
                                    "  LET {(+ i 0 %2 #1) : t%0}, %2\n"
                                    "  NEXT\ndone:")),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(2), 5);
    EXPECT_FLOAT_EQ(p.singlevar(1), -0.5f);
}

TEST(ForNext, StepZeroCountsAsNonNegativeAndRunsUntilStopped) {
    InProcess p;
    ASSERT_TRUE(p.load_listing(program("  FOR #1, #1, #0, %1, done\n  NEXT\ndone:")));
    // The loop never ends by itself, since 1 stays within the limit 1. The budget makes the run
    // stop with abort; without it the test would hang.
    p.rt.poll_budget = 1000;
    EXPECT_EQ(p.run(), RunEnd::abort);
    EXPECT_EQ(p.intvar(1), 1);
}

// The element itself is the counter: FOR stores into it, NEXT steps it, and the LET after the loop
// reads the 4 that lies past the limit 3.
TEST(ForNext, ArrayElementLoopVariable) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  DIM %a0, {: #3}\n"
                                    "  FOR #1, #3, #1, %a0(#2), done\n"
                                    "  LET {(+ i 0 %2 #1) : t%0}, %2\n"
                                    "  NEXT\ndone:\n"
                                    "  LET %a0(#2), %3")),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(2), 3);
    EXPECT_EQ(p.intvar(3), 4);
}

// The GOTO leaves both bodies before either NEXT has run, so both counters still hold 1. Error 536
// from the final NEXT proves that no loop stayed open.
TEST(ForNext, GotoOutOfTwoLoopsClosesBoth) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  FOR #1, #3, #1, %1, outer_end\n"
                                    "  FOR #1, #3, #1, %2, inner_end\n"
                                    "  GOTO out\n"
                                    "  NEXT\ninner_end:\n"
                                    "  NEXT\nouter_end:\n"
                                    "out:\n"
                                    "  NEXT")),  // both loops are closed: nothing left to advance
              RunEnd::run_error);
    EXPECT_EQ(p.number, 536u);
    EXPECT_EQ(p.intvar(1), 1);
    EXPECT_EQ(p.intvar(2), 1);
}

TEST(ForNext, GotoFromInnerToOuterBodyClosesOnlyTheInnerLoop) {
    // Outer I 1..3; the inner loop is left by GOTO each time; the outer NEXT still advances.
    InProcess p;
    // If the inner loop stayed open, the NEXT after "back" would step %2 instead of %1. With it
    // closed, %3 counts three outer passes and %1 ends at 4.
    ASSERT_EQ(p.run_listing(program("  FOR #1, #3, #1, %1, outer_end\n"
                                    "  FOR #1, #3, #1, %2, inner_end\n"
                                    "  GOTO back\n"
                                    "  NEXT\ninner_end:\n"
                                    "back:\n"
                                    "  LET {(+ i 0 %3 #1) : t%0}, %3\n"
                                    "  NEXT\nouter_end:")),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(3), 3);
    EXPECT_EQ(p.intvar(1), 4);
}

// The limit is 49 loops open at once: the fiftieth FOR gives 532, while the second program, with
// 49, runs to its end.
TEST(ForNext, FiftiethOpenLoopIsAnError) {
    std::string body;
    for (int i = 0; i < 50; ++i) body += "  FOR #1, #1, #1, %1, end" + std::to_string(i) + "\n";
    // The labels run backwards because the innermost loop closes first. Sharing %1 is harmless
    // here: each FOR sets it to 1, and each NEXT pushes it further past the limit 1, so every body
    // runs once.
    for (int i = 49; i >= 0; --i) body += "  NEXT\nend" + std::to_string(i) + ":\n";
    InProcess p;
    EXPECT_EQ(p.run_listing(program(body)), RunEnd::run_error);
    EXPECT_EQ(p.number, 532u);
    std::string ok;
    for (int i = 0; i < 49; ++i) ok += "  FOR #1, #1, #1, %1, end" + std::to_string(i) + "\n";
    for (int i = 48; i >= 0; --i) ok += "  NEXT\nend" + std::to_string(i) + ":\n";
    InProcess q;
    EXPECT_EQ(q.run_listing(program(ok)), RunEnd::normal) << q.number;
}

TEST(Gosub, FiftyDeepFillsTheStackAndOneMoreIsAnError) {
    // The subroutine calls itself until %1 reaches depth, then IF jumps to "back" and the RETURNs
    // unwind. The END after the first GOSUB keeps the main program from falling into the
    // subroutine. With depth 51, the 51st GOSUB finds 50 returns pending and fails with 533.
    auto nest = [](int depth) {
        std::string body = "  LET #0, %1\n  GOSUB sub\n  END\nsub:\n  LET {(+ i 0 %1 #1) : t%0}, %1\n";
        body += "  IF {(< i 0 %1 #" + std::to_string(depth) + ") : t%0}, back\n  GOSUB sub\nback:\n  RETURN";
        return program(body);
    };
    InProcess p;
    EXPECT_EQ(p.run_listing(nest(50)), RunEnd::normal) << p.number;
    EXPECT_EQ(p.intvar(1), 50);
    InProcess q;
    EXPECT_EQ(q.run_listing(nest(51)), RunEnd::run_error);
    EXPECT_EQ(q.number, 533u);
}

// ERRORMODE #5 lets a failed READ carry on, as a later test shows, but this error still stops the
// run.
TEST(Gosub, ReturnWithoutGosubIs526EvenWhenTrapping) {
    InProcess p;
    EXPECT_EQ(p.run_listing(program("  ERRORMODE #5\n  RETURN")), RunEnd::run_error);
    EXPECT_EQ(p.number, 526u);
}

// IF jumps to its label unless the value is -1, so even 1 skips the LET. Here "taken" means that
// the jump is made.
TEST(If, OnlyMinusOneIsTrue) {
    for (auto [value, taken] : {std::pair{-1, false}, {1, true}, {0, true}, {5, true}}) {
        InProcess p;
        std::string body = "  IF #" + std::to_string(value) + ", skip\n  LET #1, %1\nskip:";
        ASSERT_EQ(p.run_listing(program(body)), RunEnd::normal);
        EXPECT_EQ(p.intvar(1), taken ? 0 : 1) << value;
    }
}

TEST(ReadData, ItemsAcrossStatementsQuotesAndRestore) {
    InProcess p;
    // The DATA lines stand after END and are only read, not reached. The comma inside quotes
    // belongs to its item, and the blank after the closing quote is dropped. The fourth READ moves
    // on to the second DATA by itself; RESTORE then goes back to that statement's first item.
    ASSERT_EQ(p.run_listing(program("  READ {: $1}\n"
                                    "  READ {: $2}\n"
                                    "  READ {: %1}\n"
                                    "  READ {: $3}\n"
                                    "  READ {: !1}\n"
                                    "  READ {: &1}\n"
                                    "  RESTORE second\n"
                                    "  READ {: $4}\n"
                                    "  END\n"
                                    "  DATA \"\\\"1,5\\\" , abc ,12\"\n"
                                    "second:\n"
                                    "  DATA \"x y  ,2.5e1,70000\"")),
              RunEnd::normal);
    EXPECT_EQ(p.stringvar(1), "1,5");
    EXPECT_EQ(p.stringvar(2), "abc ");  // trailing blanks of an unquoted item stay
    EXPECT_EQ(p.intvar(1), 12);
    EXPECT_EQ(p.stringvar(3), "x y  ");
    EXPECT_FLOAT_EQ(p.singlevar(1), 25.0f);
    EXPECT_EQ(p.longvar(1), 70000);
    EXPECT_EQ(p.stringvar(4), "x y  ");
}

// The item is the text 1,5 and its conversion to a number stops at the comma, giving 1.
TEST(ReadData, QuotedItemIntoANumberTakesItsLeadingDigits) {
    InProcess p;
    ASSERT_EQ(p.run_listing(program("  READ {: %1}\n  END\n  DATA \"\\\"1,5\\\"\"")), RunEnd::normal);
    EXPECT_EQ(p.intvar(1), 1);
}

TEST(ReadData, NoDataLeftIs1006AndTrappedReadStoresNothing) {
    InProcess p;
    EXPECT_EQ(p.run_listing(program("  READ {: %1}\n  READ {: %2}\n  END\n  DATA \"7\"")), RunEnd::run_error);
    EXPECT_EQ(p.number, 1006u);
    InProcess q;
    // Without DATA both READs fail, yet the run ends normally. The 3 stored beforehand shows that
    // the failed READ left its target alone, and single variable 0 holds the error number.
    ASSERT_EQ(q.run_listing(program("  ERRORMODE #5\n  LET #3, %2\n  READ {: %1}\n  READ {: %2}")), RunEnd::normal);
    EXPECT_EQ(q.intvar(2), 3);
    EXPECT_FLOAT_EQ(q.singlevar(0), 1006.0f);
}

TEST(Dispatcher, EveryNonStatementOpcodeIs999) {
    for (int op : {1, 9, 47, 60, 62, 199, 203, 205, 208, 216, 220, 233, 253, 254, 255}) {
        InProcess p;
        // The listing bypasses program() so that the tested opcode is the first byte of the code,
        // hence position 1.
        EXPECT_EQ(p.run_listing(".bytes " + std::to_string(op) + " 0 0 0 0\n"), RunEnd::run_error) << op;
        EXPECT_EQ(p.number, 999u) << op;
        EXPECT_EQ(p.position, 1u) << op;
    }
}

TEST(Dispatcher, RunningOffTheEndOfTheCodeEndsNormally) {
    InProcess p;
    // Written without program(), which would append the END that this test must do without.
    EXPECT_EQ(p.run_listing(".vars int=1\n  LET #4, %1\n"), RunEnd::normal);
    EXPECT_EQ(p.intvar(1), 4);
}

TEST(Dispatcher, JumpBeyondTheCodeIsAnError) {
    InProcess p;
    // A jump past the code is reported as 530, unlike execution that merely runs off the end,
    // which finishes normally.
    EXPECT_EQ(p.run_listing(".bytes 201 0 0 200 0\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 530u);
}

TEST(Errors, ErrorModeAcceptsOnlyFiveAndSeven) {
    // Modes 6 and 0 raise no error; they set level 7.
    for (auto [mode, level] : {std::pair{5, 5}, {7, 7}, {6, 7}, {0, 7}}) {
        InProcess p;
        ASSERT_EQ(p.run_listing(program("  ERRORMODE #" + std::to_string(mode))), RunEnd::normal);
        EXPECT_EQ(p.rt.debuglevel, level) << mode;
    }
}

}  // namespace

namespace {

TEST(Dispatcher, AnExpressionWithoutItsEndMarkStopsAtTheEndOfTheCode) {
    // FOR whose start block has a record but no terminator: past the code only zero bytes
    // follow, which would read as records for ever.
    InProcess p;
    EXPECT_EQ(p.run_listing(".vars int=1\n.bytes 239 0 42 0 0 6 0 0 6 0 0\n"), RunEnd::run_error);
    EXPECT_EQ(p.number, 540u);
}

}  // namespace

namespace {

TEST(If, ComputedConditionsTakeTheSameRuleTwice) {
    // The loop runs each IF twice: once decoding it, once from its decoded form.
    for (auto [value, taken] : {std::pair{-1, false}, {1, true}, {0, true}}) {
        InProcess p;
        // Adding 0 turns the constant into a computed block. For -1 the LET must run in both
        // passes, so a count of 1 would mean that the two forms disagree.
        std::string body = "  FOR #1, #2, #1, %1, done\n"
                           "  IF {(+ i 0 #" + std::to_string(value) + " #0) : t%0}, skip\n"
                           "  LET {(+ i 1 %2 #1) : t%1}, %2\n"
                           "skip:\n  NEXT\ndone:";
        ASSERT_EQ(p.run_listing(program(body)), RunEnd::normal);
        EXPECT_EQ(p.intvar(2), taken ? 0 : 2) << value;
    }
}

}  // namespace

namespace {

TEST(Dispatcher, OutputStatementsAreBreakCheckPoints) {
    // No jump at all: the PRINT items alone must notice an outside stop.
    std::string body;
    for (int i = 0; i < 40; ++i) body += "  PRINT #1\n";
    InProcess p;
    ASSERT_TRUE(p.load_listing(program(body)));
    // The budget of 10 runs out before the 40 PRINTs are done. The second run, with the default
    // budget, shows that the same listing otherwise ends normally.
    p.rt.poll_budget = 10;
    EXPECT_EQ(p.run(), RunEnd::abort);
    InProcess q;
    ASSERT_TRUE(q.load_listing(program(body)));
    EXPECT_EQ(q.run(), RunEnd::normal);
}

}  // namespace

namespace {

TEST(ForNext, SingleCounterWithAnIntegerStep) {
    // The counter is a single variable, the step an integer: fractional starts and limits,
    // a long limit and a negative step.
    struct Case {
        // Start, limit and step, spliced into the FOR line. The first case passes with 0.5, 1.5
        // and 2.5 and stops at 3.5; the second passes with 3, 2 and 1 and stops at 0; the third
        // passes with 1 and 3 and stops at 5; the last starts above its limit and keeps 1.
        char const* bounds;
        int passes;
        float last;
    } const cases[] = {{"#!0.5, #3, #1", 3, 3.5f}, {"#!3, #!0.5, #-1", 3, 0.0f}, {"#!1, #&4, #2", 2, 5.0f}, {"#!1, #!0.5, #1", 0, 1.0f}};
    for (Case const& c : cases) {
        InProcess p;
        ASSERT_EQ(p.run_listing(program(std::string("  FOR ") + c.bounds + ", !1, done\n"
                                        "  LET {(+ i 0 %2 #1) : t%0}, %2\n"
                                        "  NEXT\ndone:")),
                  RunEnd::normal)
            << c.bounds;
        EXPECT_EQ(p.intvar(2), c.passes) << c.bounds;
        // Exact comparison works because these values and their sums are exactly representable as
        // singles.
        EXPECT_EQ(p.singlevar(1), c.last) << c.bounds;
    }
}

}  // namespace
