// LET of a string temporary into a string variable copies the temporary's blocks straight
// into the variable's new chain. What it stores, where, and the errors must be those of
// reading the temporary into a buffer and storing that.
#include <gtest/gtest.h>

#include <string>

#include "core/store/string_heap.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"

namespace {

std::string descriptor_bytes(Runtime const& rt, int v) {
    return std::string(reinterpret_cast<char const*>(&rt.svindex[6 * v]), 6);
}

TEST(StringLet, ConcatenationsIntoVariablesKeepTextAndBlocks) {
    std::string const program =
        ".vars string=3\n"
        "  LET \"abcdefghij\", $2\n"
        "  LET {(+ f 0 $2 \"KLMNOPQ\") : t$0}, $1\n"
        "  LET {(+ f 1 $1 \"x\") : t$1}, $1\n"
        "  LET {(+ f 2 \"ab\" \"c\") : t$2}, $3\n"
        "  END\n";
    InProcess fast;
    ASSERT_EQ(fast.run_listing(program), RunEnd::normal);
    EXPECT_EQ(fast.stringvar(1), "abcdefghijKLMNOPQx");
    EXPECT_EQ(fast.stringvar(3), "abc");

    // The same stores through a buffer, as the general assignment does them.
    InProcess general;
    ASSERT_TRUE(general.load_listing(".vars string=3\n  END\n"));
    Runtime& rt = general.rt;
    auto put_text = [&](int v, std::string const& s) {
        putstring(rt, static_cast<uint16_t>(v), reinterpret_cast<uint8_t const*>(s.data()), static_cast<uint32_t>(s.size()));
    };
    auto bytes = [](std::string const& s) { return reinterpret_cast<uint8_t const*>(s.data()); };
    auto size = [](std::string const& s) { return static_cast<uint32_t>(s.size()); };
    // A variable (var > 0) or the text `left`, then `right`.
    auto concatenate = [&](int temp, int var, std::string const& left, std::string const& right) {
        uint8_t const t = var > 0 ? tag::string_var : tag::function;
        stringtosv(rt, 0, t, static_cast<uint16_t>(var), static_cast<uint16_t>(temp), 0, bytes(left), size(left));
        stringtosv(rt, 1, tag::function, 0, static_cast<uint16_t>(temp), 0, bytes(right), size(right));
    };
    auto let_from_temp = [&](int temp, int var) {
        Text text;
        read_string_temp(rt, static_cast<uint16_t>(temp), text, 515);
        putstring(rt, static_cast<uint16_t>(var), text.chars, text.len);
    };
    put_text(2, "abcdefghij");
    concatenate(0, 2, "", "KLMNOPQ");
    let_from_temp(0, 1);
    concatenate(1, 1, "", "x");
    let_from_temp(1, 1);
    concatenate(2, 0, "ab", "c");
    let_from_temp(2, 3);

    EXPECT_TRUE(fast.rt.svdata == rt.svdata) << "the string text area differs";
    EXPECT_EQ(fast.rt.firstemptyblock, rt.firstemptyblock);
    for (int v = 1; v <= 3; ++v) EXPECT_EQ(descriptor_bytes(fast.rt, v), descriptor_bytes(rt, v)) << "variable " << v;
    EXPECT_EQ(std::string(fast.rt.ssvindex.begin(), fast.rt.ssvindex.begin() + 18), std::string(rt.ssvindex.begin(), rt.ssvindex.begin() + 18));
}

TEST(StringLet, AVariableReceivesAtMost2048CharactersOfATemporary) {
    InProcess p;
    ASSERT_EQ(p.run_listing(".vars string=2\n"
                            "  LET {(+ f 0 SPACE$(#2000) SPACE$(#2000)) : t$0}, $1\n"
                            "  LET \"after\", $2\n"
                            "  END\n"),
              RunEnd::normal);
    EXPECT_EQ(descriptor_length(&p.rt.ssvindex[0]), 4000u);
    EXPECT_EQ(descriptor_length(&p.rt.svindex[6]), 2048u);
    EXPECT_EQ(p.stringvar(1), std::string(2048, ' '));
    EXPECT_EQ(p.stringvar(2), "after") << "the statement after the store runs";
}

TEST(StringLet, BadNumbersEndTheRunAsTheGeneralStoreDoes) {
    struct Case {
        char const* statement;
        unsigned number;
    } const cases[] = {
        {"LET t$250, $1", 515},                                  // temporary beyond its table
        {"LET {(+ f 0 \"ab\" \"cdef\") : t$0}, $9", 511},         // variable beyond its table
        {"LET t$250, $9", 515},                                  // the source is checked first
    };
    for (Case const& c : cases) {
        InProcess p;
        EXPECT_EQ(p.run_listing(std::string(".vars string=2\n  ") + c.statement + "\n  END\n"), RunEnd::run_error) << c.statement;
        EXPECT_EQ(p.number, c.number) << c.statement;
    }
}

}  // namespace

namespace {

// A$ = A$ + X with an empty X (a MID$ that starts past the end) after A$ filled its last
// block exactly: the fused append must add no block, as the copy, the append of nothing and
// the store on the byte path add none.
TEST(StringLet, AnEmptyAppendAfterAFullLastBlockAddsNoBlock) {
    for (char const* text : {"abcdef", "abcdefghijkl", "abcdefghijklmnopqrstuvwx"}) {
        std::string const program = std::string(".vars string=3\n  LET \"") + text +
                                    "\", $1\n  LET \"hello\", $2\n"
                                    "  LET {(+ f 0 $1 \"\") : t$0}, $1\n"
                                    "  LET {(+ f 0 $1 MID$($2, #9, #4)) : t$0}, $1\n"
                                    "  LET {(+ f 0 $1 MID$($2, #9, #4)) : t$0}, $1\n  END\n";
        InProcess plans, bytes;
        ASSERT_EQ(plans.run_listing(program), RunEnd::normal);
        ASSERT_TRUE(bytes.load_listing(program));
        bytes.rt.exprcache.decoding = false;
        ASSERT_EQ(bytes.run(), RunEnd::normal);
        EXPECT_EQ(plans.stringvar(1), text);
        EXPECT_TRUE(plans.rt.svdata == bytes.rt.svdata) << text << ": the string text area differs";
        EXPECT_EQ(plans.rt.firstemptyblock, bytes.rt.firstemptyblock) << text;
    }
}

}  // namespace
