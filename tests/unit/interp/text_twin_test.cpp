// String compares and string stores of variables and elements, decoded once (the text
// comparison records and the text assignment plans) and on the byte path: every way must
// end the same, with the same error number and position, descriptors, string text area and
// array storage, in both flavours and with the stores over old chains on and off.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/in_process.h"

namespace {

struct Way {
    char const* name;
    bool decoding;
    bool in_place;
};
Way const ways[] = {{"plans", true, true}, {"plans, plain stores", true, false}, {"byte path", false, true},
                    {"byte path, plain stores", false, false}};

// What differs between two runs, or "" when nothing does.
std::string difference(InProcess const& a, InProcess const& b) {
    Runtime const& x = a.rt;
    Runtime const& y = b.rt;
    if (a.end != b.end) return "end";
    if (a.number != b.number) return "error number " + std::to_string(a.number) + " / " + std::to_string(b.number);
    if (a.position != b.position)
        return "error position " + std::to_string(a.position) + " / " + std::to_string(b.position);
    if (x.runtimeintvars != y.runtimeintvars) return "integer variables";
    if (x.istatementarea != y.istatementarea) return "integer temporaries";
    if (x.svindex != y.svindex) return "string descriptors";
    if (x.ssvindex != y.ssvindex) return "string temporaries";
    if (x.svdata != y.svdata) return "string text area";
    if (x.freespace != y.freespace) return "array storage";
    if (x.firstemptyblock != y.firstemptyblock) return "firstemptyblock";
    return "";
}

struct Ends {
    RunEnd end;
    unsigned number;
    std::string first, last;  // $a0(1) and $a0(N) of the plans' run
};

// Runs the listing every way in both flavours, expects the same end everywhere and returns
// the first run's end; `n` names the last element looked at.
Ends run_every_way(std::string const& listing, int n) {
    Ends ends{};
    for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
        std::vector<std::unique_ptr<InProcess>> runs;
        for (Way const& way : ways) {
            runs.push_back(std::make_unique<InProcess>(flavour));
            InProcess& p = *runs.back();
            EXPECT_TRUE(p.load_listing(listing)) << listing;
            p.rt.exprcache.decoding = way.decoding;
            p.rt.rewrite_in_place = way.in_place;
            p.rt.poll_budget = 10000000;
            p.run();
        }
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_EQ(difference(*runs[0], *runs[i]), "")
                << (flavour == FlavourKind::dos ? "dos, " : "windows, ") << ways[i].name << "\n" << listing;
        if (flavour == FlavourKind::dos) {
            InProcess& p = *runs[0];
            ends = {p.end, p.number, "", ""};
            arrayheader const& a = p.rt.arrayindex[0];
            if (a.atype == 5 && a.adimensions == 1) {
                ends.first = p.stringelem(a.apointer + 3 + 6);
                ends.last = p.stringelem(a.apointer + 3 + 6u * n);
            }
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
        Ends const e = run_every_way(filled(dim) + index + loops + body + tail, name_count);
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
    EXPECT_EQ(run_every_way(listing, 1).end, RunEnd::normal);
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
        Ends const e = run_every_way(listing, 1);
        EXPECT_EQ(e.end, RunEnd::run_error) << c.statement;
        EXPECT_EQ(e.number, c.number) << c.statement;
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
        Ends const e = run_every_way(listing, 1);
        EXPECT_EQ(e.end, RunEnd::run_error) << store;
    }
}

}  // namespace
