// Reading a chained text in parts: skipping, reading and taking whole blocks must give the
// characters of the text in order wherever the parts start and end.
#include <gtest/gtest.h>

#include <string>

#include "core/store/string_heap.h"
#include "core/store/string_source.h"
#include "core/store/values.h"
#include "tests/support/in_process.h"

namespace {

TEST(StringSourceParts, SkipThenReadGivesThePartAtEveryPosition) {
    InProcess p;
    ASSERT_TRUE(p.load_listing(".vars string=3\n  END\n"));
    std::string text;
    for (int i = 0; i < 40; ++i) text += static_cast<char>('A' + i % 26);
    putstring(p.rt, 1, reinterpret_cast<uint8_t const*>(text.data()), static_cast<uint32_t>(text.size()));
    for (uint32_t from = 0; from <= 40; ++from) {
        for (uint32_t count = 0; count <= 13; ++count) {
            StringSource s(p.rt, tag::string_var, 1, 0, nullptr, 0, 516, 516, true);
            s.skip(from);
            uint8_t out[16];
            uint32_t got = s.read(out, count);
            EXPECT_EQ(std::string(reinterpret_cast<char const*>(out), got), text.substr(from, count)) << from << " " << count;
            EXPECT_EQ(s.left(), 40 - std::min(40u, from + count));
        }
    }
}

}  // namespace
