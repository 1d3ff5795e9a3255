// A negative zero keeps its sign in the number texts of PRINT, STR$, PRINT # and WRITE #:
// the C text of -0 is "-0", and as -0 is not below 0 the screen, PRINT # and STR$ forms also
// put a blank before it. PRINT USING shows it as a plain zero. Every way a program meets a
// negative zero (floating arithmetic, VAL, READ), in both flavours, decoded and on the byte
// path.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/files.h"
#include "present/screen_dump.h"
#include "tests/support/in_process.h"

namespace {

struct Source {
    char const* what;
    char const* statements;  // leaves the negative zero in single variable 1
};

Source const sources[] = {
    {"0 * -2.5 in floating mode", "  LET {(* f 0 #!0 #!-2.5) : t#0}, !1\n"},
    {"VAL(\"-0\")", "  LET VAL(\"-0\"), !1\n"},
    {"READ of the DATA item -0", "  READ {: !1}\n  GOTO go\n  DATA \"-0\"\ngo:\n"},
};

struct Writer {
    char const* what;
    char const* statements;  // writes single variable 1 somewhere
    char const* screen_row;  // the first screen row afterwards
    char const* file;        // OUT.TXT afterwards (null: not written)
    char const* string_1;    // string variable 1 afterwards
};

Writer const writers[] = {
    {"PRINT", "  PRINT !1\n", " -0", nullptr, ""},
    {"PRINT followed by text", "  PRINTSEMI !1\n  PRINT \"|\"\n", " -0 |", nullptr, ""},
    {"STR$", "  LET STR$(!1), $1\n", "", nullptr, " -0"},
    {"PRINT #", "  SETFILE #1\n  FPRINT !1\n  CLOSE #1\n", "", " -0 \r\n\x1a", ""},
    {"WRITE #", "  SETFILE #1\n  WRITE !1\n  CLOSE #1\n", "", "-0\r\n\x1a", ""},
    {"PRINT USING", "  USING \"##.#|\"\n  USINGLAST !1\n", " 0.0|", nullptr, ""},
};

std::string first_row(InProcess& p) {
    std::string const dump = screen_text(p.dos.text().screen);
    return dump.substr(0, dump.find('\n'));
}

std::string file_text(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(NegativeZero, EveryWriterKeepsTheSign) {
    for (RunWay const& way : run_ways)
        for (Source const& source : sources)
            for (Writer const& writer : writers) {
                std::string const what = std::string(writer.what) + " of " + source.what + ", " + way.name;
                InProcess p(way.flavour);
                std::string const listing = std::string(".vars int=9 long=9 single=9 string=9\n") +
                                            "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n" + source.statements +
                                            writer.statements + "  END\n";
                ASSERT_TRUE(p.load_listing(listing)) << what;
                p.rt.exprcache.decoding = way.decoding;
                ASSERT_EQ(p.run(), RunEnd::normal) << what << ": error " << p.number;
                EXPECT_TRUE(std::signbit(p.singlevar(1)) && p.singlevar(1) == 0) << what << ": not a negative zero";
                EXPECT_EQ(first_row(p), writer.screen_row) << what;
                EXPECT_EQ(p.stringvar(1), writer.string_1) << what;
                rtclose_all(p.rt);
                if (writer.file != nullptr) {
                    EXPECT_EQ(file_text(p.dir + "/OUT.TXT"), writer.file) << what;
                }
            }
}

// The sign of a zero decides nothing else: it compares equal to 0, and PRINT of a positive
// zero has no minus.
TEST(NegativeZero, ComparesEqualToZeroAndPositiveZeroPrintsPlain) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars int=9 single=9\n"
                            "  LET {(* f 0 #!0 #!-2.5) : t#0}, !1\n"
                            "  LET {(= f 0 !1 #!0) : t%0}, %1\n"
                            "  LET {(* f 0 #!0 #!2.5) : t#0}, !2\n"
                            "  PRINT !2\n  END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(1), -1);
    EXPECT_EQ(first_row(p), " 0");
}

}  // namespace
