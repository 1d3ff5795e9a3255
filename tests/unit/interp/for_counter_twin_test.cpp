// FOR over long variables and over elements of every numeric kind and shape: NEXT steps the
// decoded loop variable, and must end every way as the byte path's NEXT ends, with the same
// values, errors and error positions, in both flavours.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/twin_runs.h"

namespace {

RunEnd end_every_way(std::string const& listing) {
    RunEnd end = RunEnd::abort;
    for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
        auto const runs = run_every_way(listing, flavour);
        EXPECT_EQ(twin_difference(runs), "") << listing;
        end = runs[0]->end;
    }
    return end;
}

std::string loop_over(std::string const& counter, std::string const& start, std::string const& limit,
                      std::string const& step) {
    return ".vars int=9 long=9 single=9\n  DIM %a0, {: #4}\n  DIM &a1, {: #2}, {: #3}\n  DIM !a2, {: #3}\n"
           "  LET #2, %1\n  FOR " + start + ", " + limit + ", " + step + ", " + counter + ", done\n"
           "  LET {(+ f 0 &5 #1) : t#0}, &5\n  NEXT\ndone:\n  END\n";
}

TEST(ForCounterTwin, LoopsOverLongsAndElementsEndTheSameEveryWay) {
    char const* const counters[] = {"&1", "%a0(#3)", "%a0(%1)", "&a1(#1, %1)", "&a1(%1, #3)", "!a2(%a0(#0))", "!a2(#1)"};
    struct Bounds {
        char const* start;
        char const* limit;
        char const* step;
    } const bounds[] = {
        {"#1", "#300", "#1"},       {"#10", "#-10", "#-3"},  {"!1", "#7", "#1"},  // !1 is 0: a single start
        {"#32760", "#32767", "#1"}, {"#0", "#5", "#!1.5"},     {"#&-5", "#&40", "#&7"},
    };
    for (char const* c : counters)
        for (Bounds const& b : bounds) EXPECT_EQ(end_every_way(loop_over(c, b.start, b.limit, b.step)), RunEnd::normal) << c;
}

TEST(ForCounterTwin, ErrorsOfElementCountersStopWhereTheBytePathStops) {
    // The loop variable's element leaves its array: at the FOR (531), at a NEXT after the
    // subscript variable moved past the bound, after a DIM made the array smaller, and with
    // the wrong count of subscripts after a DIM of another shape (523).
    struct Case {
        char const* body;
        unsigned number;
    } const cases[] = {
        {"  LET {(+ i 0 %1 #1) : t%0}, %1\n", 531},
        {"  DIM %a0, {: #1}\n", 531},
        {"  DIM %a0, {: #4}, {: #4}\n", 523},
    };
    for (Case const& c : cases) {
        std::string const listing = ".vars int=9 long=9 single=9\n  DIM %a0, {: #4}\n  LET #2, %1\n"
                                    "  FOR #1, #50, #1, %a0(%1), done\n" + std::string(c.body) + "  NEXT\ndone:\n  END\n";
        EXPECT_EQ(end_every_way(listing), RunEnd::run_error) << c.body;
    }
    std::string const outside = ".vars int=9\n  DIM %a0, {: #4}\n  FOR #1, #5, #1, %a0(#9), done\n  NEXT\ndone:\n  END\n";
    EXPECT_EQ(end_every_way(outside), RunEnd::run_error);
}

}  // namespace
