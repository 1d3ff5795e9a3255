/*
 * Lets tests compare assembled listings with expected bytes: a listing is assembled and parsed
 * back into an image, and the byte helpers build the expected side.
 */
#pragma once
// Small readers shared by the tools tests.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/image_builder.h"
#include "tools/lib/kqasm.h"

// The code stream of an assembled listing.
inline std::vector<uint8_t> code_of(std::string const& listing) {
    return kqimage::parse_image(kqasm::assemble(listing)).image.code;
}

inline kqimage::ProgramImage image_of(std::string const& listing) {
    return kqimage::parse_image(kqasm::assemble(listing)).image;
}

// Takes ints to spare the callers casts; only the low eight bits stay, so -1 becomes 255.
inline std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, std::vector<uint8_t> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
