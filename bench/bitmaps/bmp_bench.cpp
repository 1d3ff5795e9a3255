// LOADBITMAP's work on a 640 x 480 8-bit file: read, decode, match 256 table colours to the
// 16 colours of mode 12, and write the colour numbers into a framebuffer.
//   kq_bmp_bench --make FILE      writes the test file (a 256-colour table, a pattern)
//   kq_bmp_bench FILE [LOADS]     loads it LOADS times (default 1) and prints the median
//                                 time of one load and a checksum of the screen
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bitmaps/bmp_load.h"
#include "core/graphics/colour_tables.h"

namespace {

constexpr int width = 640, height = 480;


void put32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, uint32_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

int make(char const* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 1;
    uint32_t const data = width * height, off = 54 + 1024;
    std::fputs("BM", f);
    put32(f, off + data);
    put32(f, 0);
    put32(f, off);
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) put32(f, v);
    put16(f, 1);
    put16(f, 8);
    for (uint32_t v : {0u, data, 0u, 0u, 256u, 0u}) put32(f, v);
    for (int i = 0; i < 256; ++i) {  // blue, green, red, 0: a spread of colours
        uint8_t q[4] = {uint8_t((i * 37) & 255), uint8_t((i * 91) & 255), uint8_t((i * 151) & 255), 0};
        std::fwrite(q, 1, 4, f);
    }
    std::vector<uint8_t> row(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = uint8_t((x / 3 + y / 2 + (x * y) / 97) & 255);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) return make(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kq_bmp_bench --make FILE | kq_bmp_bench FILE [LOADS]\n");
        return 2;
    }
    int loads = argc > 2 ? std::atoi(argv[2]) : 1;
    Framebuffer fb(width, height);
    std::vector<Rgb> mode12;
    for (int i = 0; i < 16; ++i) mode12.push_back(standard_rgb(i));
    bmp::ModeColours mode{mode12, bmp::TieRule::lowest_wins, 16};
    bmp::LoadRequest q{0, -1, 0, 0, width, height, 0, 0, 0};
    std::vector<double> times;
    for (int i = 0; i < std::max(loads, 1); ++i) {
        auto start = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(argv[1], "rb");
        if (f == nullptr) return 1;
        bmp::Error e;
        {
            BmpInput in(f);
            e = bmp::load_onto(in, q, bmp::LoadRules{}, mode, fb);
        }
        std::fclose(f);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (e != bmp::Error::none) {
            std::fprintf(stderr, "error %u\n", bmp::number(e));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    uint32_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum = sum * 31 + fb.pixel(x, y);
    std::printf("%.3f ms per load (median of %zu), screen checksum %08x\n", times[times.size() / 2], times.size(), sum);
    return 0;
}
