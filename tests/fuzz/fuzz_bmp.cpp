// Feeds arbitrary bytes to LOADBITMAP's reader and the bitmap queries. The first 20 bytes
// choose the statement's operands and the build's rules, the rest is the file. Any crash,
// sanitizer report or hang is a finding; error numbers are expected outcomes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/bitmaps/bmp_load.h"
#include "core/bitmaps/bmp_query.h"
#include "core/graphics/colour_tables.h"

namespace {

constexpr std::size_t operand_bytes = 20;

int16_t operand(uint8_t const* p, int i) { return static_cast<int16_t>(p[2 * i] | p[2 * i + 1] << 8); }


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size) {
    if (size < operand_bytes) return 0;
    uint8_t const* op = data;
    std::span<uint8_t const> file(data + operand_bytes, size - operand_bytes);
    uint8_t flags = op[18];

    // Operands small enough that the target is reached often, large ones now and then.
    auto fold = [&](int i) -> int {
        int16_t v = operand(op, i);
        return (flags & 0x80) ? v : v % 96;
    };
    bmp::LoadRequest q{fold(0), fold(1), fold(2), fold(3), fold(4), fold(5), op[12] & 1, fold(7), fold(8)};
    bmp::LoadRules rules;
    rules.clip_start_plus_length = (flags & 1) == 0;
    rules.odd_thinning_one_less = (flags & 2) == 0;
    rules.refuse_without_table = (flags & 4) != 0;
    rules.y_offset = (flags & 8) ? 14 : 0;
    std::array<Rgb, 16> mode_colours;
    for (int i = 0; i < 16; ++i) mode_colours[static_cast<std::size_t>(i)] = standard_rgb(i);
    bmp::ModeColours mode{mode_colours, (flags & 16) ? bmp::TieRule::highest_wins : bmp::TieRule::lowest_wins,
                          (flags & 16) ? 256u : 16u};

    Framebuffer fb(80, 60);
    if (flags & 32) {
        // The same bytes through a FILE read in blocks.
        std::FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
        if (f == nullptr) return 0;
        BmpInput in(f);
        (void)bmp::load_onto(in, q, rules, mode, fb);
        std::fclose(f);
    } else {
        BmpInput in(file);
        (void)bmp::load_onto(in, q, rules, mode, fb);
    }

    std::array<int32_t, 11> fields{};
    std::vector<int32_t> colours;
    BmpInput a(file), b(file);
    (void)bmp::query_header(a, fields);
    (void)bmp::query_colours(b, colours);
    return 0;
}
