// Disassembling and assembling again gives the very same bytes, for every listing the
// project's examples, benchmarks and tests use.
#include <gtest/gtest.h>

#include "tests/unit/tools/test_listings.h"
#include "tools/lib/kqasm.h"

namespace {

// The comparison is between bytes, not texts: the disassembled listing may be worded differently
// from the source as long as it assembles to the same program.
TEST(RoundTrip, EveryListingOfTheTreeComesBackByteForByte) {
    auto listings = all_test_listings();
    // Files are counted apart from literals, so that a wrong source directory fails the test
    // instead of passing it with nothing to check.
    std::size_t files = listing_files().size();
    ASSERT_GE(files, 1u) << "examples/demo.kqa at least";
    std::size_t done = 0;
    for (auto const& l : listings) {
        SCOPED_TRACE(l.name);
        std::vector<uint8_t> first;
        try {
            first = kqasm::assemble(l.text);
        } catch (kqasm::AsmError const& e) {
            ADD_FAILURE() << kqasm::format_error(e, l.name);
            // A listing that does not assemble is reported and left out of the count, and the
            // others still run.
            continue;
        }
        std::string listing = kqasm::disassemble(first);
        try {
            EXPECT_TRUE(kqasm::assemble(listing) == first) << listing;
        } catch (kqasm::AsmError const& e) {
            ADD_FAILURE() << "disassembly does not assemble: " << e.line << ":" << e.column << ": "
                          << e.message << "\n"
                          << listing;
        }
        ++done;
    }
    RecordProperty("listings", static_cast<int>(done));
    std::printf("[          ] round trip of %zu listings (%zu files)\n", done, files);
}

// Compares only the end of the name, because the path in front depends on where the source tree
// lies.
TEST(RoundTrip, TheDemoIsAmongTheListings) {
    auto files = listing_files();
    bool found = std::any_of(files.begin(), files.end(),
                             [](NamedListing const& l) { return l.name.ends_with("examples/demo.kqa"); });
    EXPECT_TRUE(found);
}

TEST(RoundTrip, StringLiteralsOfTestSourcesAreJoinedAndUnescaped) {
    // The first two literals join across the line break and \x41 turns into A; the one in the
    // comment is skipped, and the raw one keeps its line break.
    auto lits = string_literals("f(\"  PRINT %1\\n\"\n  \"  END\\x41\"); // \"not this\"\n"
                                "g(R\"x(  LET #1, %1\n)x\", 'a', \"b\");",
                                "src.cpp");
    ASSERT_EQ(lits.size(), 3u);
    EXPECT_EQ(lits[0].text, "  PRINT %1\n  ENDA");
    EXPECT_EQ(lits[0].name, "src.cpp:1");
    EXPECT_EQ(lits[1].text, "  LET #1, %1\n");
    EXPECT_EQ(lits[1].name, "src.cpp:3");
    EXPECT_EQ(lits[2].text, "b");
}

} // namespace
