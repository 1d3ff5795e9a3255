// String functions whose arguments are decoded once (MID$ into a variable, INSTR and
// LEN(LEFT$(...)) in expressions, CHR$ in a concatenation) against the byte path, which
// reads the arguments from the code stream on every call: each listing runs both ways, in a
// loop so that the decoded forms run after the first pass, and the variables, the error
// number and the error position must come out the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/in_process.h"

namespace {

struct Outcome {
    RunEnd end;
    unsigned number;
    unsigned position;
    std::string a;
    std::string b;
    float n;
};

Outcome run(std::string const& listing, bool decoding) {
    InProcess p;
    EXPECT_TRUE(p.load_listing(listing)) << listing;
    p.rt.exprcache.decoding = decoding;
    p.run();
    bool const ended = p.end == RunEnd::normal;
    return {p.end, p.number, p.position, ended ? p.stringvar(1) : "", ended ? p.stringvar(2) : "", p.singlevar(3)};
}

// A$ (in $1) of `length` letters, then three passes of the statement.
std::string listing(unsigned length, std::string const& statement) {
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return ".vars int=2 single=4 string=4\n"
           "  LET \"" + text + "\", $1\n"
           "  LET {(+ f 0 $1 \"QR\") : t$1}, $3\n"
           "  FOR #1, #3, #1, %1, done\n"
           "  " + statement + "\n"
           "  NEXT\n"
           "done:\n"
           "  END\n";
}

TEST(DecodedCalls, GiveWhatTheByteReadersGive) {
    char const* const statements[] = {
        "LET MID$($1, #3, #4), $2",
        "LET MID$($1, #1, #100), $2",
        "LET MID$($1, #0, #2), $2",
        "LET MID$($1, #40, #3), $2",
        "LET MID$($1, #59, #5), $2",    // cut at the end of the text
        "LET MID$($1, #70, #3), $2",    // beyond it
        "LET MID$($1, #2, #8), $2",
        "LET MID$($1, #3, #40), $1",    // a variable cut to a part of itself
        "LET MID$($1, #2, #-1), $2",
        "LET MID$($1, !1, #3), $2",     // a start from a single variable (0)
        "LET MID$($1, %1, %1), $2",     // from the loop's counter
        "LET MID$(t$1, #2, #5), $2",
        "LET MID$(\"literal\", #2, #3), $2",
        "LET MID$($9, #1, #3), $2",     // a variable beyond the table
        "LET MID$(t$250, #1, #3), $2",  // a temporary beyond it
        "LET {(+ f 0 #0 INSTR($1, \"de\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($1, \"zz\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($1, $1)) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR(t$1, \"QR\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($3, \"QR\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($1, \"\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($9, \"a\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($1, $9)) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR($4, \"a\")) : t#0}, !3",  // $4 is empty
        "LET {(+ f 0 #0 INSTR($4, \"\")) : t#0}, !3",
        "LET {(+ f 0 #0 INSTR(\"xyQRz\", \"Rz\")) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$($1, #5))) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$($1, #500))) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$($1, #-2))) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$(\"abc\", %1))) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$(t$1, #7))) : t#0}, !3",
        "LET {(+ f 0 #0 LEN(LEFT$($9, #7))) : t#0}, !3",
        "LET {(+ f 0 $1 CHR$(%1)) : t$0}, $2",
        "LET {(+ f 0 \"x\" CHR$(#321)) : t$0}, $2",  // the low byte of the number
        "LET {(+ f 0 \"x\" CHR$(#200)) : t$0}, $2",
        "LET {(+ f 0 $1 CHR$(!1)) : t$0}, $1",
        "LET {(+ f 0 $1 CHR$(%1)) : t$0}, $1",  // A$ = A$ + CHR$(n) as one step
        "LET {(+ f 0 $1 CHR$(#321)) : t$0}, $1",
        "LET {(+ f 0 $9 CHR$(#65)) : t$0}, $2",
    };
    // Texts kept in their descriptor, in a few blocks, and long enough to be kept in one piece.
    for (unsigned length : {3u, 10u, 60u}) {
        for (char const* statement : statements) {
            std::string const l = listing(length, statement);
            Outcome const decoded = run(l, true);
            Outcome const bytes = run(l, false);
            std::string const what = std::string(statement) + " over " + std::to_string(length) + " letters";
            EXPECT_EQ(decoded.end, bytes.end) << what;
            EXPECT_EQ(decoded.number, bytes.number) << what;
            EXPECT_EQ(decoded.position, bytes.position) << what;
            EXPECT_EQ(decoded.a, bytes.a) << what;
            EXPECT_EQ(decoded.b, bytes.b) << what;
            EXPECT_EQ(decoded.n, bytes.n) << what;
        }
    }
}

}  // namespace
