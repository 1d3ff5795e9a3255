// String compares and string stores of variables and elements, decoded once (the text
// comparison records and the text assignment plans) and on the byte path: every way must
// end the same, with the same error number and position, descriptors, string text area and
// array storage, in both flavours and with the stores over old chains on and off.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/twin_runs.h"

namespace {

struct Ends {
    RunEnd end;
    unsigned number;
    std::string first, last;  // $a0(1) and $a0(N) of the reference run
};

// Runs the listing every way in both flavours, expects the same end everywhere and returns
// the DOS reference run's end; `n` names the last element looked at.
Ends ends_every_way(std::string const& listing, int n) {
    Ends ends{};
    for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
        auto const runs = run_every_way(listing, flavour, 10000000);
        EXPECT_EQ(twin_difference(runs), "") << (flavour == FlavourKind::dos ? "dos\n" : "windows\n") << listing;
        if (flavour != FlavourKind::dos) continue;
        InProcess& p = *runs[0];
        ends = {p.end, p.number, "", ""};
        arrayheader const& a = p.rt.arrayindex[0];
        if (a.atype == 5 && a.adimensions == 1) {
            ends.first = p.stringelem(a.apointer + 3 + 6);
            ends.last = p.stringelem(a.apointer + 3 + 6u * n);
        }
    }
    return ends;
}

// Names of every length the heap treats apart: empty, inline (1 to 3), one block (4 to 6),
// several blocks.
char const* const names[] = {"pear", "fig", "banana", "kiwi", "apple", "cherry", "", "elderberries", "ab",
                             "date", "grapefruits", "fig", "b", "quinces", "melon", "lime"};
constexpr int name_count = sizeof names / sizeof names[0];

std::string filled(std::string const& dim) {
    std::string s = ".vars int=9 long=9 single=9 string=9\n" + dim;
    for (int i = 0; i < name_count; ++i)
        s += "  LET \"" + std::string(names[i]) + "\", $a0(#" + std::to_string(i + 1) + ")\n";
    return s;
}

TEST(TextTwin, SortsOfStringElementsEndTheSameEveryWay) {
    // The bubble sort of the shape matrix in three shapes: subscripts in variables,
    // temporaries of the same block (the target's subscript computed in its own block),
    // and elements of an index array; the swap goes through a string variable.
    std::string const n = std::to_string(name_count);
    std::string const loops = "  FOR #" + std::to_string(name_count - 1) + ", #1, #-1, %1, sorted\n  FOR #1, %1, #1, %2, pass_done\n";
    std::string const tail = "no_swap:\n  NEXT\npass_done:\n  NEXT\nsorted:\n  END\n";
    std::string const var = "  LET {(+ i 0 %2 #1) : t%0}, %3\n  IF {(> f 0 $a0(%2) $a0(%3)) : t%0}, no_swap\n"
                            "  LET $a0(%2), $1\n  LET $a0(%3), $a0(%2)\n  LET $1, $a0(%3)\n";
    std::string const temp = "  IF {(+ i 0 %2 #1) (> f 1 $a0(%2) $a0(t%0)) : t%1}, no_swap\n  LET $a0(%2), $1\n"
                             "  LET {(+ i 0 %2 #1) : $a0(t%0)}, $a0(%2)\n  LET $1, {(+ i 0 %2 #1) : $a0(t%0)}\n";
    std::string index = "  DIM %a5, {: #" + n + "}\n";
    for (int i = 1; i <= name_count; ++i) index += "  LET #" + std::to_string(i) + ", %a5(#" + std::to_string(i) + ")\n";
    std::string const indirect = "  LET {(+ i 0 %2 #1) : t%0}, %3\n  IF {(> f 0 $a0(%a5(%2)) $a0(%a5(%3))) : t%0}, no_swap\n"
                                 "  LET $a0(%a5(%2)), $1\n  LET $a0(%a5(%3)), $a0(%a5(%2))\n  LET $1, $a0(%a5(%3))\n";
    std::string const dim = "  DIM $a0, {: #" + n + "}\n";
    for (std::string const& body : {var, temp, indirect}) {
        Ends const e = ends_every_way(filled(dim) + index + loops + body + tail, name_count);
        EXPECT_EQ(e.end, RunEnd::normal);
        // Shorter texts sort first, then by their bytes.
        EXPECT_EQ(e.first, "");
        EXPECT_EQ(e.last, "elderberries");
    }
}

TEST(TextTwin, ComparesOfEveryTextKindEndTheSameEveryWay) {
    // Each operator between elements, variables, temporaries and literals of equal and
    // different lengths: the truth values land in integer variables.
    char const* const ops[] = {"<", "=", ">", ">=", "<=", "<>"};
    char const* const operands[] = {"$a0(#1)", "$a0(#4)", "$a0(#12)", "$a0(#8)", "$1", "$2", "t$0", "\"fig\"", "\"pear\""};
    std::string listing = filled("  DIM $a0, {: #" + std::to_string(name_count) + "}\n") +
                          "  LET \"fig\", $1\n  LET \"grapefruits\", $2\n";
    int v = 0;
    for (char const* l : operands)
        for (char const* r : operands) {
            std::string const op = ops[v % 6];
            listing += "  LET {(+ f 0 \"kiwi\" $a0(#2)) (" + op + " f 1 " + l + " " + r + ") : t%1}, %" + std::to_string(v % 9) + "\n";
            listing += "  LET {(+ i 0 %9 %" + std::to_string(v % 9) + ") : t%0}, %9\n";
            ++v;
        }
    listing += "  END\n";
    listing.replace(listing.find("int=9"), 5, "int=10");
    EXPECT_EQ(ends_every_way(listing, 1).end, RunEnd::normal);
}

TEST(TextTwin, ErrorsOfStringElementsStopWhereTheBytePathStops) {
    // Subscripts outside their bounds (531) and of the wrong count (523) on either side of a
    // compare, in a store's source and in its target (also one its block computes), and
    // string numbers beyond their tables (516 on a read, 511 on a store).
    std::string const dim = "  DIM $a0, {: #" + std::to_string(name_count) + "}\n  DIM $a1, {: #2}, {: #3}\n";
    struct Case {
        char const* statement;
        unsigned number;
    } const cases[] = {
        {"IF {(> f 0 $a0(#40) $a0(#1)) : t%0}, done", 531},
        {"IF {(> f 0 $a0(#1) $a0(#40)) : t%0}, done", 531},
        {"IF {(> f 0 $a0(#1, #2) $a0(#1)) : t%0}, done", 523},
        {"IF {(= f 0 $1 $a1(#2, #4)) : t%0}, done", 531},
        {"IF {(= f 0 $a1(#2, #3) $a1(#1)) : t%0}, done", 523},
        {"IF {(< f 0 $a0(#1) $40) : t%0}, done", 520},
        {"IF {(< f 0 $40 $a0(#40)) : t%0}, done", 531},
        {"LET $a0(#40), $1", 531},
        {"LET $a0(#1), $a0(#-1)", 531},
        {"LET $a1(#1, #1), $a0(#1, #1)", 523},
        {"LET $1, {(+ i 0 %1 #40) : $a0(t%0)}", 531},
        {"LET $a0(#2), {(* i 0 %1 #9) : $a1(#2, t%0)}", 531},
        {"LET $40, $a0(#2)", 516},
        {"LET $a0(#2), $40", 511},
    };
    for (Case const& c : cases) {
        std::string const listing = filled(dim) + "  LET #1, %1\n  " + c.statement + "\ndone:\n  END\n";
        Ends const e = ends_every_way(listing, 1);
        EXPECT_EQ(e.end, RunEnd::run_error) << c.statement;
        EXPECT_EQ(e.number, c.number) << c.statement;
    }
}

TEST(TextTwin, ATargetBlockThatRunsAStringFunctionStoresTheSourceText) {
    // The target's subscript is computed from a compare of MID$'s result, which the byte
    // path reads into the interpreter's work text: the source text read before it, short or
    // long, from a variable, an element or a literal, must be what is stored.
    char const* const sources[] = {"$2", "$3", "$a0(#2)", "$a0(#4)", "\"kiwi\"", "\"grapefruits\""};
    for (char const* source : sources) {
        std::string const listing = filled("  DIM $a0, {: #" + std::to_string(name_count) + "}\n") +
                                    "  LET \"abcdefghij\", $2\n  LET \"abcd\", $3\n  LET " + source +
                                    ", {(= f 0 MID$($2, #1, #1) \"a\") (+ i 1 t%0 #2) : $a0(t%1)}\n  END\n";
        Ends const e = ends_every_way(listing, 1);
        EXPECT_EQ(e.end, RunEnd::normal) << source;
    }
}

TEST(TextTwin, StoresPastTheStringAreaStopWhereTheBytePathStops) {
    // Texts of 2048 characters into one element after another, from a variable and from
    // another element, until the string text area is exhausted (DOS) or cannot grow
    // further (Windows).
    std::string const doubling = "  LET \"abcdefgh\", $1\n  FOR #1, #8, #1, %1, long\n  LET {(+ f 0 $1 $1) : t$0}, $1\n  NEXT\nlong:\n";
    for (char const* store : {"  LET $1, $a0(%1)\n", "  LET $1, $a0(#0)\n  LET $a0(#0), $a0(%1)\n"}) {
        std::string const listing = ".vars int=9 string=9\n  DIM $a0, {: #200}\n" + doubling +
                                    "  FOR #1, #200, #1, %1, done\n" + store + "  NEXT\ndone:\n  END\n";
        Ends const e = ends_every_way(listing, 1);
        EXPECT_EQ(e.end, RunEnd::run_error) << store;
    }
}

}  // namespace
