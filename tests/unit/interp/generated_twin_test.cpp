// Generated programs over the language core run with the statement plans and decoded blocks,
// and on the byte path alone (also with the stores over old chains off), in both flavours:
// each way must end the same, with the same error number and position, the same variables,
// descriptors, string text area, array storage and screen.
//
// KQ_GENERATED_SEEDS=N runs N seeds (default 400, in 8 parts that ctest runs side by side),
// KQ_GENERATED_FIRST=S starts at seed S (default 1); a failing seed's listing is printed,
// and tests/support/program_generator.h says what the programs hold. KQ_GENERATED_LISTING=
// FILE runs that listing instead (part 0 only), for cutting a failing program down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "present/screen_dump.h"
#include "tests/support/in_process.h"
#include "tests/support/program_generator.h"

namespace {

uint32_t from_environment(char const* name, uint32_t fallback) {
    char const* value = std::getenv(name);
    return value != nullptr && *value != 0 ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

struct Way {
    char const* name;
    bool decoding;
    bool in_place;
};
Way const ways[] = {{"plans", true, true}, {"byte path", false, true}, {"byte path, plain stores", false, false}};

// Bitwise, so that a NaN equals itself and -0 differs from 0.
template <typename T>
bool same_bytes(std::vector<T> const& a, std::vector<T> const& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// What differs between two runs of the same program, or "" when nothing does.
std::string difference(InProcess& a, InProcess& b) {
    Runtime const& x = a.rt;
    Runtime const& y = b.rt;
    if (a.end != b.end) return "end";
    if (a.number != b.number) return "error number " + std::to_string(a.number) + " / " + std::to_string(b.number);
    if (a.position != b.position)
        return "error position " + std::to_string(a.position) + " / " + std::to_string(b.position);
    if (!same_bytes(x.runtimeintvars, y.runtimeintvars)) return "integer variables";
    if (!same_bytes(x.runtimelongvars, y.runtimelongvars)) return "long variables";
    if (!same_bytes(x.runtimedvars, y.runtimedvars)) return "single variables";
    if (x.svindex != y.svindex) return "string descriptors";
    if (x.ssvindex != y.ssvindex) return "string temporaries";
    if (x.svdata != y.svdata) {
        std::size_t at = 0;
        while (at < x.svdata.size() && at < y.svdata.size() && x.svdata[at] == y.svdata[at]) ++at;
        return "string text area from byte " + std::to_string(at);
    }
    if (x.freespace != y.freespace) return "array storage";
    if (x.firstemptyblock != y.firstemptyblock) return "firstemptyblock";
    if (screen_text(a.dos.text().screen) != screen_text(b.dos.text().screen)) return "screen";
    return "";
}

constexpr uint32_t parts = 8;

class GeneratedTwin : public testing::TestWithParam<uint32_t> {};

TEST_P(GeneratedTwin, EveryWayEndsTheSame) {
    uint32_t const total = from_environment("KQ_GENERATED_SEEDS", 400);
    uint32_t const seeds = (total + parts - 1) / parts;
    uint32_t const first = from_environment("KQ_GENERATED_FIRST", 1) + GetParam() * seeds;
    char const* const listing_file = std::getenv("KQ_GENERATED_LISTING");
    if (listing_file != nullptr && GetParam() > 0) return;
    int normal_ends = 0;
    for (uint32_t seed = first; seed < first + seeds; ++seed) {
        std::string listing = generate_program(seed);
        if (listing_file != nullptr) {
            std::ifstream in(listing_file);
            std::stringstream text;
            text << in.rdbuf();
            listing = text.str();
            seed = first + seeds - 1;
        }
        for (FlavourKind flavour : {FlavourKind::dos, FlavourKind::windows}) {
            std::vector<std::unique_ptr<InProcess>> runs;
            for (Way const& way : ways) {
                runs.push_back(std::make_unique<InProcess>(flavour));
                InProcess& p = *runs.back();
                ASSERT_TRUE(p.load_listing(listing)) << "seed " << seed << "\n" << listing;
                p.rt.exprcache.decoding = way.decoding;
                p.rt.rewrite_in_place = way.in_place;
                p.rt.poll_budget = 1000000;  // a safety net: the programs end long before
                p.run();
                ASSERT_NE(p.end, RunEnd::abort) << "seed " << seed << " ran away\n" << listing;
            }
            if (runs[0]->end == RunEnd::normal) ++normal_ends;
            for (std::size_t i = 1; i < runs.size(); ++i) {
                std::string const diff = difference(*runs[0], *runs[i]);
                ASSERT_EQ(diff, "") << "seed " << seed << ", " << (flavour == FlavourKind::dos ? "dos" : "windows")
                                    << ", " << ways[i].name << " differs from the plans\n"
                                    << listing;
            }
        }
    }
    // Most programs must run to their end, or the comparison sees little.
    EXPECT_GT(normal_ends, static_cast<int>(seeds));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedTwin, testing::Range(0u, parts));

}  // namespace
