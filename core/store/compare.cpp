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

}  // namespace

int comparestring(Runtime& rt, StringOperand const& left, StringOperand const& right) {
    StringSource a = source_of(rt, left, 518, 517);
    StringSource b = source_of(rt, right, 520, 519);
    if (a.length() < b.length()) return 1;
    if (a.length() > b.length()) return 2;
    uint8_t x[64], y[64];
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
