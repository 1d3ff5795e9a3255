// The poll point before every statement: the flavour's poll sees every statement (plans that
// run the next statement inline included), can end the run before a statement, and can run
// a routine as a nested run; an outside stop ends any loop.
#include <gtest/gtest.h>

#include <functional>

#include "core/interp/execute.h"
#include "tests/support/in_process.h"

namespace {

std::string program(std::string const& body) { return ".vars int=9 long=9 single=9 string=9\n" + body + "\n  END\n"; }

struct PollingFlavour : DosFlavour {
    int polls = 0;
    std::function<bool(Runtime&, int)> on_poll;  // gets the poll's number, from 1
    bool poll(Runtime& rt) override {
        ++polls;
        return on_poll ? on_poll(rt, polls) : false;
    }
};

// A run with a poll before every single statement.
struct Polled {
    InProcess p;
    PollingFlavour flavour;
    explicit Polled(std::string const& listing) {
        bind_flavour(p.rt, flavour);
        EXPECT_TRUE(p.load_listing(listing));
        p.rt.poll_interval = 1;
    }
};

TEST(PollPoint, EveryStatementIsPolledOnce) {
    struct Case {
        char const* what;
        std::string body;
        int statements;  // run, counting the END at the end
    } const cases[] = {
        {"straight statements", "  LET #1, %1\n  LET #2, %2\n  LET #3, %3", 4},
        // FOR once, then LET and NEXT ten times each; NEXT runs the LET inline.
        {"a loop whose body NEXT runs inline", "  FOR #1, #10, #1, %1, done\n  LET {(+ i 0 %2 #1) : t%0}, %2\n  NEXT\ndone:", 22},
        // LET, then LET, IF (true: no jump) and GOTO five times around; the sixth IF jumps out.
        {"a loop of jumps",
         "  LET #0, %1\nback:\n  LET {(+ i 0 %1 #1) : t%0}, %1\n  IF {(< i 1 %1 #6) : t%1}, done\n  GOTO back\ndone:",
         1 + 5 * 3 + 2 + 1},
    };
    for (Case const& c : cases) {
        Polled run(program(c.body));
        EXPECT_EQ(run.p.run(), RunEnd::normal) << c.what;
        EXPECT_EQ(run.flavour.polls, c.statements) << c.what;
    }
}

TEST(PollPoint, APollThatEndsTheRunRunsNoFurtherStatement) {
    // The body counts its passes; the poll ends the run before the n-th statement.
    for (int end_at : {2, 3, 4, 7}) {
        Polled run(program("  FOR #1, #100, #1, %1, done\n  LET {(+ i 0 %2 #1) : t%0}, %2\n  NEXT\ndone:"));
        run.flavour.on_poll = [end_at](Runtime&, int n) { return n == end_at; };
        EXPECT_EQ(run.p.run(), RunEnd::normal);
        // Statements 1 (FOR), then LET at 2, 4, 6 ... and NEXT at 3, 5, 7 ...
        EXPECT_EQ(run.p.intvar(2), (end_at - 1) / 2) << end_at;
        EXPECT_EQ(run.flavour.polls, end_at);
    }
}

TEST(PollPoint, ANestedRunFromThePollReturnsToTheStatementItInterrupted) {
    // The routine at `paint` adds 100 to %3 and returns; the poll runs it before the 4th
    // statement (the GOTO is the first). The main run then goes on from there as if nothing happened.
    Polled run(program("  GOTO main\npaint:\n  LET {(+ i 0 %3 #100) : t%0}, %3\n  RETURN\n"
                       "main:\n  LET #1, %1\n  LET #2, %2\n  LET {(+ i 0 %1 %2) : t%0}, %4\n  LET #4, %5"));
    uint16_t const paint = 5;  // just past the GOTO: opcode, two skipped bytes, the target
    ASSERT_EQ(run.p.rt.runtime[paint], 61) << "the routine starts with a LET";
    int nested_polls = 0;
    run.flavour.on_poll = [&](Runtime& rt, int n) {
        if (rt.level == 1) ++nested_polls;
        if (n == 4) run_nested(rt, paint);
        return false;
    };
    EXPECT_EQ(run.p.run(), RunEnd::normal);
    EXPECT_EQ(run.p.intvar(3), 100);
    EXPECT_EQ(run.p.intvar(4), 3);
    EXPECT_EQ(run.p.intvar(5), 4);
    EXPECT_EQ(run.flavour.polls, 5 + 1 + 2) << "the main run's five statements and END, the routine's two";
    EXPECT_EQ(nested_polls, 2) << "the routine's LET and RETURN are polled too";
    EXPECT_EQ(run.p.rt.runtimegosubp, 0);
    EXPECT_EQ(run.p.rt.level, 0);
}

TEST(PollPoint, AStopEndsLoopsWithoutJumps) {
    // A loop that never ends and never jumps backwards by GOTO: a FOR with step 0 whose
    // body NEXT runs inline, and one counting down past its limit never.
    for (char const* loop : {"  FOR #1, #1, #0, %1, done\n  LET {(+ i 0 %2 #1) : t%0}, %2\n  NEXT\ndone:",
                             "  FOR #10, #1, #0, %1, done\n  NEXT\ndone:"}) {
        InProcess p;
        ASSERT_TRUE(p.load_listing(program(loop)));
        volatile std::sig_atomic_t stop = attention_break;
        p.rt.attention = &stop;
        EXPECT_EQ(p.run(), RunEnd::abort) << loop;
        EXPECT_EQ(p.number, 130u) << loop;
    }
}

}  // namespace
