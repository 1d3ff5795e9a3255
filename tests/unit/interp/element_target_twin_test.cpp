// Element targets of assignments whose subscripts are constants: the plans keep the
// element's place until the next DIM, and store into it from every kind of source (the last
// record of the source's block, or the plain source itself). Every way must end as the byte
// path ends, with the same values, errors and error positions, in both flavours, when a DIM
// makes the array anew, makes another one, and leaves the place outside the array.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/twin_runs.h"

namespace {

TEST(ElementTargetTwin, AFixedTargetFollowsEveryDimAndStoresEveryKind) {
    struct Target {
        char const* element;
        char const* anew;     // the same array made again, larger
        char const* smaller;  // the same array made again, without the place
    } const targets[] = {
        {"%a0(#3)", "%a0, {: #6}", "%a0, {: #2}"},
        {"&a1(#2, #3)", "&a1, {: #3}, {: #5}", "&a1, {: #1}, {: #3}"},
        {"!a2(#!2.9)", "!a2, {: #5}", "!a2, {: #1}"},
    };
    char const* const sources[] = {
        "{(* f 0 %1 #!1.5) : t#0}",   // a double temporary
        "{(+ i 0 %1 #32766) : t%0}",  // an integer temporary, 32767 and then wrapped
        "{(+ f 0 &5 %1) : t#0}",      // beyond 16 bits
        "{(+ i 0 %1 #1) : &5}",       // plain results after a block
        "{(+ i 0 %1 #1) : !3}",
        "{(+ i 0 %1 #1) : %2}",
        "&5",                         // and without one
        "!3",
        "%1",
        "#!-2.5",
    };
    for (Target const& t : targets) {
        for (char const* source : sources) {
            std::string const store = "  LET " + std::string(source) + ", " + t.element + "\n";
            std::string const listing = ".vars int=9 long=9 single=9\n  DIM %a0, {: #4}\n  DIM &a1, {: #2}, {: #3}\n"
                                        "  DIM !a2, {: #3}\n  LET #&70000, &5\n  LET #!2.75, !3\n  LET #-7, %2\n"
                                        "  FOR #1, #3, #1, %1, done\n" + store +
                                        "  IF {(= i 0 %1 #2) : t%0}, again\n  DIM " + t.anew + "\nagain:\n  NEXT\ndone:\n"
                                        "  DIM %a3, {: #2}\n" + store + "  LET #7, %4\n  DIM " + t.smaller + "\n" + store +
                                        "  LET #8, %4\n  END\n";
            for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
                auto const runs = run_every_way(listing, flavour);
                EXPECT_EQ(twin_difference(runs), "") << listing;
                EXPECT_EQ(runs[0]->end, RunEnd::run_error) << listing;
                EXPECT_EQ(runs[0]->number, 531u) << listing;
                EXPECT_EQ(runs[0]->rt.runtimeintvars[4], 7) << listing;  // the store after the last DIM failed
            }
        }
    }
}

}  // namespace
