// Function calls nested inside function arguments, as only raw program bytes can nest them.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/in_process.h"
#include "tools/lib/image_builder.h"

namespace {

// LET <source>, $1 followed by END, with the source operand given as raw bytes; integer
// constant 0 is 2, literal 0 is "abc".
std::vector<uint8_t> program(std::vector<uint8_t> const& source) {
    kqimage::ProgramImage img;
    img.add_int("2");
    img.add_literal("abc");
    img.nstring = 2;
    img.nsingle = 1;
    img.code = {61, 0, 254};
    img.code.insert(img.code.end(), source.begin(), source.end());
    img.code.insert(img.code.end(), {0, 254, 2, 0, 1, 0});
    return img.build();
}

void repeat(std::vector<uint8_t>& out, std::vector<uint8_t> const& bytes, int n) {
    for (int i = 0; i < n; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
}

TEST(Nesting, DeepTextArgumentsShareTheCallersBuffer) {
    // LEFT$(LEFT$(... LEFT$("abc", 2) ..., 2), 2), 1000 calls deep.
    std::vector<uint8_t> source;
    repeat(source, {253, 0, 103}, 1000);
    repeat(source, {31, 0, 0}, 1);
    repeat(source, {8, 0, 0}, 1000);
    InProcess p;
    ASSERT_TRUE(p.load_bytes(program(source)));
    ASSERT_EQ(p.run(), RunEnd::normal) << p.number;
    EXPECT_EQ(p.stringvar(1), "ab");
}

TEST(Nesting, DeepWorkTextsEndWithAnError) {
    struct Case {
        char const* what;
        std::vector<uint8_t> call;  // one level: the function operand before its nested argument
        std::vector<uint8_t> tail;  // what follows the innermost argument, once per level
    } const cases[] = {
        {"LEN of LEN", {253, 0, 5}, {}},
        {"MID$ with MID$ as start", {253, 0, 104, 31, 0, 0}, {8, 0, 0}},
        {"INSTR of INSTR", {253, 0, 23}, {31, 0, 0}},
    };
    for (auto const& c : cases) {
        std::vector<uint8_t> source;
        repeat(source, c.call, 200);
        repeat(source, {31, 0, 0}, 1);
        repeat(source, c.tail, 200);
        InProcess p;
        ASSERT_TRUE(p.load_bytes(program(source))) << c.what;
        EXPECT_EQ(p.run(), RunEnd::run_error) << c.what;
        EXPECT_EQ(p.number, 539u) << c.what;
        EXPECT_EQ(p.rt.fnscratchdepth, 0u) << c.what;  // every work text given back while unwinding
    }
}

}  // namespace
