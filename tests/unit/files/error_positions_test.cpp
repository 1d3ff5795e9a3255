// Where GET, PUT and FIELD raise their errors: a statement checks each operand as soon as it
// has read it, so an untrapped error reports the code position just past the last operand
// read, and a trapped one leaves the program going on with the next statement. Each case
// runs in both flavours, with decoding on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/files/files_support.h"

namespace {

struct PositionCase {
    char const* what;
    std::string statement;  // the statement that fails, just before the program's END
    unsigned number;
    unsigned unread;  // bytes of the statement's operands after the reported position
};

// File 2 is a random file of record length 10, file 3 a binary file; 9 is not open.
std::string const prelude = "  DIM $a0, {: #3}\n" + open_stmt("R.DAT", 2, 1, 10) + open_stmt("B.DAT", 3, 4);

// A bare operand as a block: lead byte, end mark, tag and index.
constexpr unsigned bare = 5;

std::vector<PositionCase> const cases = {
    {"put of record 0 with data", "  PUTREC #2, #0, \"X\"", 1020, bare},
    {"put of byte 0 into a binary file", "  PUTREC #3, #0, \"X\"", 1020, bare},
    {"put of record 0 before the file is found", "  PUTREC #9, #0, \"X\"", 1020, bare},
    {"put of record 0, data with a record", "  PUTREC #2, #0, {(+ f 0 \"A\" \"B\") : t$0}", 1020, 14},
    {"put of record 0, data from a function", "  PUTREC #2, #0, MID$($1, #1, #2)", 1020, 14},
    {"put of record 0 without data", "  PUT #2, #0", 1020, 0},
    {"put to a file not open", "  PUTREC #9, #1, \"X\"", 1002, 0},
    {"put without data to a file not open", "  PUT #9, #1", 1002, 0},
    {"get of record 0 into a variable", "  GETREC #3, #0, $1", 1020, bare},
    {"get of record 0 into an element", "  GETREC #3, #0, $a0(#1)", 1020, bare + 4},
    {"get of record 0 before the file is found", "  GETREC #9, #0, $1", 1020, bare},
    {"get of record 0 into the buffer", "  GET #2, #0", 1020, 0},
    {"get from a file not open", "  GETREC #9, #1, $a0(#1)", 1002, 0},
    {"get into the buffer from a file not open", "  GET #9, #1", 1002, 0},
    {"field of a file not open", "  SETFILE #9\n  FIELD #4, $a0(#2)", 1002, 0},
    {"field past the record length", "  SETFILE #2\n  FIELD #11, $a0(#2)", 1019, 0},
};

RunEnd run_case(InProcess& p, std::string const& body, bool decoding) {
    configure_drives(p.rt, {{'C', p.dir}});
    if (!p.load_listing(".vars int=9 long=9 single=9 string=9\n" + body + "\n  END\n")) return p.end;
    p.rt.exprcache.decoding = decoding;
    RunEnd const end = p.run();
    rtclose_all(p.rt);
    return end;
}

TEST(ErrorPositions, UntrappedErrorsReportThePositionPastTheLastOperandRead) {
    for (RunWay const& way : run_ways)
        for (PositionCase const& c : cases) {
            InProcess p(way.flavour);
            ASSERT_EQ(run_case(p, prelude + c.statement, way.decoding), RunEnd::run_error) << c.what << ", " << way.name;
            EXPECT_EQ(p.number, c.number) << c.what << ", " << way.name;
            // The statement ends just before END, the last byte of the code.
            unsigned const next_statement = p.rt.codelength - 1;
            EXPECT_EQ(p.position, next_statement - c.unread) << c.what << ", " << way.name;
        }
}

TEST(ErrorPositions, TrappedErrorsGoOnWithTheNextStatement) {
    for (RunWay const& way : run_ways)
        for (PositionCase const& c : cases) {
            InProcess p(way.flavour);
            std::string const body = "  ERRORMODE #5\n" + prelude + c.statement + "\n  LET #1234, %9\n  LET !0, !1";
            ASSERT_EQ(run_case(p, body, way.decoding), RunEnd::normal) << c.what << ", " << way.name << ": " << p.number;
            EXPECT_FLOAT_EQ(p.singlevar(1), static_cast<float>(c.number)) << c.what << ", " << way.name;
            EXPECT_EQ(p.intvar(9), 1234) << c.what << ", " << way.name;
        }
}

// A trapped position error skips the data operand without running it: a function there that
// would raise an error of its own (ASC of an empty text) leaves the first number in place.
TEST(ErrorPositions, ASkippedOperandIsNotRun) {
    for (RunWay const& way : run_ways) {
        InProcess p(way.flavour);
        std::string const body = "  ERRORMODE #5\n" + prelude + "  PUTREC #2, #0, {(+ f 0 \"A\" CHR$(ASC(\"\"))) : t$0}\n" +
                                 "  GETREC #3, #0, $a0(ASC(\"\"))\n  LET #1, %9";
        ASSERT_EQ(run_case(p, body, way.decoding), RunEnd::normal) << way.name << ": " << p.number;
        EXPECT_FLOAT_EQ(p.singlevar(0), 1020) << way.name;
        EXPECT_EQ(p.intvar(9), 1) << way.name;
    }
}

}  // namespace
