// FOR over long variables and over elements of every numeric kind and shape: NEXT steps the
// decoded loop variable, and must end every way as the byte path's NEXT ends, with the same
// values, errors and error positions, in both flavours.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/twin_runs.h"

namespace {

// How the reference run ended (and its error number), once every way agreed with it.
RunEnd end_every_way(std::string const& listing, unsigned* number = nullptr) {
    RunEnd end = RunEnd::abort;
    for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
        auto const runs = run_every_way(listing, flavour);
        EXPECT_EQ(twin_difference(runs), "") << listing;
        end = runs[0]->end;
        if (number != nullptr) *number = static_cast<unsigned>(runs[0]->number);
    }
    return end;
}

void expect_error_every_way(std::string const& listing, unsigned number) {
    unsigned got = 0;
    EXPECT_EQ(end_every_way(listing, &got), RunEnd::run_error) << listing;
    EXPECT_EQ(got, number) << listing;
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

TEST(ForCounterTwin, ConstantSubscriptsAndSingleBoundsEndTheSameEveryWay) {
    // Elements at a place fixed by constant subscripts (a single constant among them), and the
    // integer and single variables, over single limits and steps: whole ones, fractions, and
    // limits beyond the 16-bit range on either side.
    char const* const counters[] = {"%a0(#2)", "&a1(#2, #3)", "!a2(#!2.9)", "%2", "!3"};
    struct Bounds {
        char const* start;
        char const* limit;
        char const* step;
    } const bounds[] = {
        {"#1", "#!7.5", "#1"},          {"#9", "#!-2.5", "#-2"},         {"#0", "#!6", "#!2"},
        {"#5", "#!-1", "#!-2"},         {"#0", "#!9", "#!2.5"},          {"#3", "#!-3", "#!-1.7"},
        {"#!-50000", "#!-40000", "#1"}, {"#!50000", "#!40000", "#-1"},   {"#-32000", "#!-32500.5", "#-300"},
        {"#32600", "#!32700.5", "#40"}, {"#1", "#&9", "#&4"},
    };
    for (char const* c : counters)
        for (Bounds const& b : bounds)
            EXPECT_EQ(end_every_way(loop_over(c, b.start, b.limit, b.step)), RunEnd::normal) << c << " " << b.limit;
}

TEST(ForCounterTwin, AFixedCounterFollowsADimOfItsArrayOrAnother) {
    // A DIM in the third run of the body moves the arrays: the counter's own array is made
    // anew (its element starts again from 0) or another one is made; the loop then goes on as
    // on the byte path.
    for (char const* dim : {"%a0, {: #9}", "%a3, {: #2}", "&a1, {: #3}, {: #4}"}) {
        for (char const* counter : {"%a0(#3)", "&a1(#2, #3)"}) {
            std::string const listing = ".vars int=9 long=9 single=9\n  DIM %a0, {: #4}\n  DIM &a1, {: #2}, {: #3}\n"
                                        "  FOR #1, #7, #1, " + std::string(counter) + ", done\n"
                                        "  LET {(+ i 0 %3 #1) : t%0}, %3\n  IF {(= i 0 %3 #3) : t%0}, again\n"
                                        "  DIM " + dim + "\nagain:\n"
                                        "  LET {(+ f 0 &5 #1) : t#0}, &5\n  NEXT\ndone:\n  END\n";
            EXPECT_EQ(end_every_way(listing), RunEnd::normal) << counter << " " << dim;
        }
    }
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
        expect_error_every_way(listing, c.number);
    }
    std::string const outside = ".vars int=9\n  DIM %a0, {: #4}\n  FOR #1, #5, #1, %a0(#9), done\n  NEXT\ndone:\n  END\n";
    expect_error_every_way(outside, 531);
    // A counter at a fixed place, after a DIM that leaves the place outside the array or
    // gives the array another count of subscripts.
    for (Case const& c : {Case{"  DIM %a0, {: #1}\n", 531}, Case{"  DIM %a0, {: #4}, {: #4}\n", 523}}) {
        std::string const listing = ".vars int=9 long=9 single=9\n  DIM %a0, {: #4}\n"
                                    "  FOR #1, #50, #1, %a0(#3), done\n" + std::string(c.body) + "  NEXT\ndone:\n  END\n";
        expect_error_every_way(listing, c.number);
    }
}

}  // namespace
