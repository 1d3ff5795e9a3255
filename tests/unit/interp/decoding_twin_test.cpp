// The benchmark programs, with smaller counts, run three ways: as the interpreter runs them
// (statement plans, decoded records, stores over old chains), with decoding off (the byte
// path alone), and with the stores over old chains off as well. Every way must end the
// same: the same end, error number and error position, the same variables, descriptors and
// string text area.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/in_process.h"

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

struct Way {
    char const* name;
    bool decoding;
    bool in_place;
};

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
    Way const ways[] = {{"plans", true, true}, {"byte path", false, true}, {"byte path, plain stores", false, false}};
    for (Program const& program : programs) {
        std::string listing = read_listing(program.file);
        ASSERT_FALSE(listing.empty()) << program.file;
        for (auto const& [from, to] : program.smaller) listing = with(listing, from, to);
        InProcess runs[3];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(runs[i].load_listing(listing)) << program.file;
            runs[i].rt.exprcache.decoding = ways[i].decoding;
            runs[i].rt.rewrite_in_place = ways[i].in_place;
            runs[i].run();
        }
        for (int i = 1; i < 3; ++i) {
            Runtime const& a = runs[0].rt;
            Runtime const& b = runs[i].rt;
            std::string const what = std::string(program.file) + ", " + ways[i].name;
            EXPECT_EQ(runs[0].end, runs[i].end) << what;
            EXPECT_EQ(runs[0].number, runs[i].number) << what;
            EXPECT_EQ(runs[0].position, runs[i].position) << what;
            EXPECT_TRUE(a.runtimeintvars == b.runtimeintvars) << what;
            EXPECT_TRUE(a.runtimelongvars == b.runtimelongvars) << what;
            EXPECT_TRUE(a.runtimedvars == b.runtimedvars) << what;
            EXPECT_TRUE(a.svindex == b.svindex) << what;
            EXPECT_TRUE(a.ssvindex == b.ssvindex) << what;
            EXPECT_TRUE(a.svdata == b.svdata) << what;
            EXPECT_TRUE(a.freespace == b.freespace) << what;
            EXPECT_EQ(a.firstemptyblock, b.firstemptyblock) << what;
        }
    }
}

}  // namespace
