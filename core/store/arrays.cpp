/*
 * Lays out arrays in the shared freespace area and turns subscript lists into byte offsets there.
 * makedim reads the type, slot and bounds from the code stream, reserves a block at freepointer
 * and records it in the slot's arrayheader. pointtoarrayelement later reads the bounds back from
 * that block, so the bound bytes and the header must agree. Offsets, not pointers, are handed out,
 * because growing freespace may move its bytes.
 */
#include "core/store/arrays.h"

#include <cstring>

#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

arrayheader& slot_of(Runtime& rt, uint16_t slot) {
    if (slot >= rt.arrayindex.size()) fatal_error(rt, err::bad_array_slot);
    return rt.arrayindex[slot];
}

uint16_t upper_bound(Runtime const& rt, arrayheader const& a, int k) {
    uint32_t at = a.apointer + 3u * k;
    return static_cast<uint16_t>(rt.freespace[at + 1] << 8 | rt.freespace[at + 2]);
}

// The Windows run-time grows its array area in steps of at least 5000 usable bytes.
void morefreedata(Runtime& rt, uint32_t theneed) {
    // The limit is tested before growing, so the last growth may carry maxfreespace past
    // area_limit.
    if (rt.maxfreespace >= rt.traits.area_limit) fatal_error(rt, err::out_of_array_space);
    if (theneed < rt.traits.growth_step) theneed = rt.traits.growth_step;
    rt.freespace.resize(rt.freespace.size() + rt.traits.area_allocation_factor * static_cast<std::size_t>(theneed), 0);
    rt.maxfreespace += theneed;
}

// A subscript's value as an integer, by subscript_from's rule.
int32_t subscript_value(Runtime& rt) {
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    switch (t) {
    case tag::int_var:
    case tag::int_const:
    case tag::int_temp: return subscript_from(SubscriptFrom::integer, getdata(rt, t, index, nullptr));
    case tag::single_const:
    case tag::single_var: return subscript_from(SubscriptFrom::single, getdata(rt, t, index, nullptr));
    default: return subscript_from(SubscriptFrom::other, getdata(rt, t, index, nullptr));
    }
}

}  // namespace

void makedim(Runtime& rt, uint8_t opcode) {
    uint8_t type = code::byte(rt);
    uint16_t slot = code::word(rt);
    uint8_t n = code::byte(rt);
    arrayheader& a = slot_of(rt, slot);
    ++rt.array_epoch;
    a.atype = type;
    float bounds[256];
    double count = 1;
    for (int k = 0; k < n; ++k) {
        skip_or_evaluate(rt);
        bounds[k] = to_single(getdata_next(rt, nullptr));
        // Each bound u adds u + 1 elements: bounds 2 and 3 give 3, then 12. As integers these need
        // 12 * 2 + 3 * 2 = 30 bytes.
        count = static_cast<double>(to_int32(count * (bounds[k] + 1.0)));
    }
    (void)opcode;
    // A negative count (a bound below -1) has no elements to give; treat it as none.
    uint64_t elements = count > 0 ? static_cast<uint64_t>(count) : 0;
    uint64_t needed = elements * element_size(type) + 3ull * n;
    uint32_t start = rt.freepointer;
    uint64_t end = start + needed;
    // Ten bytes must stay free beyond the new block. The cap on end keeps the casts to 32 bits
    // below from cutting it short.
    if (end + 10 > rt.maxfreespace && rt.traits.areas_grow && end < UINT32_MAX / 4)
        morefreedata(rt, static_cast<uint32_t>(end + 10 - rt.maxfreespace));
    // maxfreespace and the vector's real size are separate counts, so the block must fit both,
    // whether or not the area has just grown.
    if (end + 10 > rt.maxfreespace || end + 10 > rt.freespace.size()) {
        a.atype = 0;
        fatal_error(rt, err::out_of_array_space);
    }
    a.apointer = start;
    a.adimensions = n;
    a.aend = static_cast<uint32_t>(end);
    rt.freepointer = static_cast<uint32_t>(end);
    std::memset(&rt.freespace[start], 0, static_cast<std::size_t>(needed));
    for (int k = 0; k < n; ++k) {
        uint16_t bound = static_cast<uint16_t>(to_int16(bounds[k]));
        rt.freespace[start + 3 * k] = 0;
        rt.freespace[start + 3 * k + 1] = static_cast<uint8_t>(bound >> 8);
        rt.freespace[start + 3 * k + 2] = static_cast<uint8_t>(bound);
    }
}

uint32_t pointtoarrayelement(Runtime& rt, uint8_t type, uint16_t slot) {
    arrayheader const& a = slot_of(rt, slot);
    uint8_t n = code::byte(rt);
    if (n != a.adimensions) fatal_error(rt, err::subscript_count_mismatch);
    // The subscripts are still evaluated, so an error in one of them is reported before the
    // missing array is.
    if (a.atype == 0) {
        for (int k = 0; k < n; ++k) (void)subscript_value(rt);
        fatal_error(rt, err::bad_array_slot);
    }
    uint64_t index = 0;
    for (int k = 0; k < n; ++k) {
        int32_t s = subscript_value(rt);
        int32_t u = upper_bound(rt, a, k);
        // Subscripts run from 0 to the dimension's upper bound; anything else would reach
        // outside the array's storage.
        if (s < 0 || s > u) fatal_error(rt, err::subscript_out_of_range);
        // Row-major: with bounds 2 and 3, element (1,2) has index 1 * 4 + 2 = 6.
        index = index * (static_cast<uint64_t>(u) + 1) + static_cast<uint64_t>(s);
    }
    uint64_t offset = a.apointer + 3ull * n + index * element_size(type);
    // Still needed after the bound checks: a bound of -2 is stored as 65534 with no elements
    // behind it, so subscript 0 passes above and is refused here.
    if (offset + element_size(type) > a.aend) fatal_error(rt, err::subscript_out_of_range);
    return static_cast<uint32_t>(offset);
}
