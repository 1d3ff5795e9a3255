// comparestring, the reference, and the in-place comparison of longer texts (compare.h).
#include "core/store/compare.h"

#include <algorithm>
#include <cstring>

#include "core/store/string_source.h"
#include "core/store/values.h"

namespace {

StringSource source_of(Runtime& rt, StringOperand const& s, unsigned var_error, unsigned temp_error) {
    uint8_t const* chars = s.text != nullptr ? s.text->chars : nullptr;
    uint32_t len = s.text != nullptr ? s.text->len : 0;
    return StringSource(rt, s.tag, s.index, s.sarraye, chars, len, var_error, temp_error, false);
}

// comparestring reads this many characters of each text before it compares them.
constexpr uint32_t chunk = 64;

}  // namespace

int comparestring(Runtime& rt, StringOperand const& left, StringOperand const& right) {
    StringSource a = source_of(rt, left, 518, 517);
    StringSource b = source_of(rt, right, 520, 519);
    if (a.length() < b.length()) return 1;
    if (a.length() > b.length()) return 2;
    uint8_t x[chunk], y[chunk];
    uint32_t left_to_do = a.length();
    while (left_to_do > 0) {
        uint32_t n = std::min<uint32_t>(left_to_do, sizeof x);
        a.read(x, n);
        b.read(y, n);
        int c = std::memcmp(x, y, n);
        if (c != 0) return c < 0 ? 1 : 2;
        left_to_do -= n;
    }
    return 0;
}

int compare_by_reading(Runtime& rt, uint8_t lt, uint16_t li, uint32_t la, uint8_t rt_, uint16_t ri, uint32_t ra) {
    return comparestring(rt, {lt, li, la, nullptr}, {rt_, ri, ra, nullptr});
}

namespace compare_detail {

namespace {

// A text read 6 characters at a time where it lies: a flat text, or its chain block by block
// (each block checked against the area before it is read, as StringSource checks it).
struct Pieces {
    uint8_t const* area;
    std::size_t blocks;
    TextInPlace text;
    uint32_t at = 0;  // characters passed

    // The next n (1 to 6) characters as a key; false when their block lies outside the area.
    bool key(uint64_t& k, uint32_t n) const {
        if (text.flat != nullptr) k = key_of_flat(text.flat + at, n);
        else if (text.block < blocks) k = key_of_block(area + 8 * std::size_t{text.block});
        else return false;
        return true;
    }
    void next() {
        at += string_heap::chars_per_block;
        if (text.flat == nullptr) text.block = string_heap::link_at(area + 8 * std::size_t{text.block});
    }
    // Whether every block holding characters before `end` lies in the area (the current
    // piece's block has been checked).
    bool readable_to(uint32_t end) {
        while (at + string_heap::chars_per_block < end) {
            next();
            if (text.flat == nullptr && text.block >= blocks) return false;
        }
        return true;
    }
};

}  // namespace

int compare_long_in_place(Runtime const& rt, TextInPlace a, TextInPlace b, uint32_t n) {
    Pieces x{rt.svdata.data(), rt.svdata.size() / 8, a};
    Pieces y{x.area, x.blocks, b};
    for (;;) {
        uint32_t const k = std::min(n - x.at, string_heap::chars_per_block);
        uint64_t kx, ky;
        if (!x.key(kx, k) || !y.key(ky, k)) return -1;
        kx &= key_masks[k];
        ky &= key_masks[k];
        if (kx != ky) {
            // comparestring reads both texts up to the end of the chunk that holds the first
            // difference before it compares: a damaged chain there ends the run instead.
            uint32_t const first = x.at + static_cast<uint32_t>(std::countl_zero(kx ^ ky) - 16) / 8;
            uint32_t const end = std::min(n, (first / chunk + 1) * chunk);
            if (!x.readable_to(end) || !y.readable_to(end)) return -1;
            return kx < ky ? 1 : 2;
        }
        if (x.at + k == n) return 0;
        x.next();
        y.next();
    }
}

}  // namespace compare_detail
