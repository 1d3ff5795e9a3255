// Generated programs over the language core run every way (tests/support/twin_runs.h: the
// byte path with plain stores as the reference, the byte path, the statement plans and
// decoded blocks, and those with plain stores) in both flavours: each way must end the same,
// with the same error number and position, the same variables, temporaries, descriptors,
// string text area, array storage and screen.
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
#include "tests/support/program_generator.h"
#include "tests/support/twin_runs.h"

namespace {

uint32_t from_environment(char const* name, uint32_t fallback) {
    char const* value = std::getenv(name);
    return value != nullptr && *value != 0 ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

// The screen as well as the state twin_runs.h compares, or "" when nothing differs.
std::string difference(InProcess& a, InProcess& b) {
    std::string const d = state_difference(a, b);
    if (!d.empty()) return d;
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
            auto const runs = run_every_way(listing, flavour);
            for (auto const& p : runs) {
                ASSERT_NE(p->end, RunEnd::load_error) << "seed " << seed << "\n" << listing;
                ASSERT_NE(p->end, RunEnd::abort) << "seed " << seed << " ran away\n" << listing;
            }
            if (runs[0]->end == RunEnd::normal) ++normal_ends;
            for (std::size_t i = 1; i < runs.size(); ++i) {
                std::string const diff = difference(*runs[0], *runs[i]);
                ASSERT_EQ(diff, "") << "seed " << seed << ", " << (flavour == FlavourKind::dos ? "dos" : "windows")
                                    << ", " << twin_ways[i].name << " differs from the " << twin_ways[0].name << "\n"
                                    << listing;
            }
        }
    }
    // Most programs must run to their end, or the comparison sees little.
    EXPECT_GT(normal_ends, static_cast<int>(seeds));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedTwin, testing::Range(0u, parts));

}  // namespace
