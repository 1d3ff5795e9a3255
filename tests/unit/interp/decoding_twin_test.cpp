// The benchmark programs, with smaller counts, run every way (tests/support/twin_runs.h: the
// byte path with plain stores as the reference, the byte path, the statement plans and
// decoded blocks, and those with plain stores) in both flavours. Every way must end the
// same: the same end, error number and error position, the same variables, temporaries,
// descriptors, string text area and array storage.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/twin_runs.h"

namespace {

std::string read_listing(std::string const& name) {
    std::ifstream in(std::string(KQ_SOURCE_DIR) + "/bench/programs/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces every `from` in the listing by `to`.
std::string with(std::string listing, std::string const& from, std::string const& to) {
    for (std::size_t at = listing.find(from); at != std::string::npos; at = listing.find(from, at + to.size()))
        listing.replace(at, from.size(), to);
    return listing;
}

TEST(DecodingTwin, BenchmarkProgramsEndTheSameEveryWay) {
    struct Program {
        char const* file;
        std::vector<std::pair<std::string, std::string>> smaller;
    } const programs[] = {
        {"intloop.kqa", {{"#10000", "#40"}}},
        {"floatmath.kqa", {{"#&2000000", "#&3000"}}},
        {"strings.kqa", {{"#&200000", "#&2500"}}},
        // Ends with error 531 when it prints element 2000 of its 120, after the sort.
        {"arraysort.kqa", {{"#2000}", "#120}"}, {"#2000,", "#120,"}, {"#1999,", "#119,"}}},
    };
    for (Program const& program : programs) {
        std::string listing = read_listing(program.file);
        ASSERT_FALSE(listing.empty()) << program.file;
        for (auto const& [from, to] : program.smaller) listing = with(listing, from, to);
        for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
            auto const runs = run_every_way(listing, flavour);
            ASSERT_NE(runs[0]->end, RunEnd::load_error) << program.file;
            ASSERT_NE(runs[0]->end, RunEnd::abort) << program.file;
            EXPECT_EQ(twin_difference(runs), "") << program.file << (flavour == FlavourKind::dos ? ", dos" : ", windows");
        }
    }
}

}  // namespace
