// Programs built by kqasm load and run with the meaning the listing gives them: constants,
// literals, variable table sizes, DATA chains and jumps land where the run-time reads them.
#include <gtest/gtest.h>

#include "tests/support/in_process.h"
#include "tools/lib/image_builder.h"
#include "tools/lib/kqasm.h"

namespace {

// Runs assembled listings inside the test process and inspects the variables they leave, which
// ties the assembler's encoding to what the run-time makes of it. A listing goes in through
// run_listing, which must end normally, or through load_listing when only the table sizes matter.
// Each InProcess has its own run-time state, so a test that compares two programs uses two of
// them.
TEST(LoaderAgreement, ConstantsAndLiteralsReadBackAsWritten) {
    InProcess p;
    ASSERT_EQ(p.run_listing("  LET #40000, %1\n  LET #-7, %2\n  LET #&70000, &1\n  LET #!0.1, !1\n"
                            "  LET \"Hello\", $1\n  LET \"Hello\", $2\n  LET \"\", $3\n  END\n"),
              RunEnd::normal);
    // An integer variable has 16 bits, so the constant 40000 arrives as 40000 - 65536 = -25536.
    EXPECT_EQ(p.intvar(1), -25536);
    EXPECT_EQ(p.intvar(2), -7);
    EXPECT_EQ(p.longvar(1), 70000);
    EXPECT_EQ(p.singlevar(1), 0.1f);
    EXPECT_EQ(p.stringvar(1), "Hello");
    EXPECT_EQ(p.stringvar(2), "Hello");
    EXPECT_EQ(p.stringvar(3), "");
}

TEST(LoaderAgreement, VariableTablesHaveTheCountedSizes) {
    InProcess p;
    ASSERT_TRUE(p.load_listing("  LET #1, %6\n  LET #2, &3\n  LET #3, !4\n  LET \"x\", $5\n  END\n"));
    // Without a .vars line the count comes from the highest number used. Tables also have an
    // element 0, so %6 needs seven elements, &3 four and !4 five.
    EXPECT_EQ(p.rt.runtimeintvars.size(), 7u);
    EXPECT_EQ(p.rt.runtimelongvars.size(), 4u);
    EXPECT_EQ(p.rt.runtimedvars.size(), 5u);
    InProcess q;
    ASSERT_TRUE(q.load_listing(".vars int=20 long=0 single=0 string=0\n  END\n"));
    // An explicit .vars count holds even though the program uses no variable: 20 plus element 0.
    EXPECT_EQ(q.rt.runtimeintvars.size(), 21u);
    EXPECT_EQ(q.rt.runtimedvars.size(), 1u); // single variable 0, the error number, always exists
}

TEST(LoaderAgreement, DataChainAndRestoreTargetsAreWhereReadLooksForThem) {
    InProcess p;
    // GOTO jumps over both DATA lines, so READ has to find them through the chain and not by
    // running past them. The third READ crosses from the first line to the second, and RESTORE
    // then goes back to the second line, not to the start of the chain.
    ASSERT_EQ(p.run_listing("  GOTO go\n"
                            "  DATA \"1,2\"\n"
                            "second:\n"
                            "  DATA \"abc, 7\"\n"
                            "go:\n"
                            "  READ %1\n  READ %2\n  READ $1\n  READ %3\n"
                            "  RESTORE second\n  READ $2\n"
                            "  END\n"),
              RunEnd::normal);
    EXPECT_EQ(p.intvar(1), 1);
    EXPECT_EQ(p.intvar(2), 2);
    EXPECT_EQ(p.stringvar(1), "abc");
    EXPECT_EQ(p.intvar(3), 7);
    EXPECT_EQ(p.stringvar(2), "abc");
}

TEST(LoaderAgreement, LoopsAndJumpsLandOnTheirLabels) {
    InProcess p;
    ASSERT_EQ(p.run_listing("  FOR #1, #4, #1, %1, done\n"
                            "  LET {(+ i 0 %2 %1) : t%0}, %2\n"
                            "  NEXT\n"
                            "done:\n"
                            "  GOSUB sub\n"
                            "  END\n"
                            "sub:\n"
                            "  LET {(* i 0 %2 #10) : t%0}, %2\n"
                            "  RETURN\n"),
              RunEnd::normal);
    // The loop adds 1 + 2 + 3 + 4 = 10 and the subroutine multiplies by 10. A lost pass, a missed
    // GOSUB or a wrong exit label would leave another number.
    EXPECT_EQ(p.intvar(2), 100);
}

TEST(LoaderAgreement, TheDisassembledDemoRunsLikeTheOriginal) {
    std::string source = KQ_SOURCE_DIR "/examples/demo.kqa";
    std::FILE* f = std::fopen(source.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string listing;
    // The character is held in an int so that EOF stays distinct from the byte 255.
    for (int c; (c = std::fgetc(f)) != EOF;)
        listing += static_cast<char>(c);
    std::fclose(f);
    InProcess a, b;
    ASSERT_EQ(a.run_listing(listing), RunEnd::normal);
    // This program has been through assembler, disassembler and assembler again, so a change of
    // meaning on the way would show in the variables.
    ASSERT_EQ(b.run_listing(kqasm::disassemble(kqasm::assemble(listing))), RunEnd::normal);
    EXPECT_EQ(a.longvar(1), 500500);
    EXPECT_EQ(b.longvar(1), 500500);
    EXPECT_EQ(a.intvar(2), b.intvar(2));
}

} // namespace
