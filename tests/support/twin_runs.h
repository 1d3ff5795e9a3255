#pragma once
// One program run every way the interpreter can run it, and what differs between two runs.
// The reference is the byte path with plain stores (decoding off, no rewriting of old chains
// in place); every other way must end the same and leave the same program-visible state:
// the end, error number and position, every variable, the numeric and string temporaries,
// the string descriptors and text area, the array storage and firstemptyblock.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/in_process.h"

struct TwinWay {
    char const* name;
    bool decoding;  // rt.exprcache.decoding: statement plans and decoded blocks
    bool in_place;  // rt.rewrite_in_place: stores over the owner's old chain
};
inline constexpr TwinWay twin_ways[] = {{"byte path, plain stores", false, false},
                                        {"byte path", false, true},
                                        {"plans", true, true},
                                        {"plans, plain stores", true, false}};

namespace twin_detail {

// The first index at which two tables differ (bitwise, so that a NaN equals itself and -0
// differs from 0), or -1; a table of another size differs at its end.
template <typename Table>
long first_difference(Table const& a, Table const& b) {
    std::size_t const n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

template <typename Table, typename Show>
std::string table_difference(char const* what, Table const& a, Table const& b, Show show) {
    long const at = first_difference(a, b);
    if (at < 0) return "";
    auto const i = static_cast<std::size_t>(at);
    std::string const x = i < a.size() ? show(a[i]) : "(none)";
    std::string const y = i < b.size() ? show(b[i]) : "(none)";
    return std::string(what) + " " + std::to_string(at) + ": " + x + " / " + y;
}

inline std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
inline std::string byte(uint8_t v) { return std::to_string(v); }

}  // namespace twin_detail

// What differs between two runs of the same program ("" when nothing does), the first thing
// found, with its index and both values.
inline std::string state_difference(InProcess const& a, InProcess const& b) {
    using namespace twin_detail;
    Runtime const& x = a.rt;
    Runtime const& y = b.rt;
    if (a.end != b.end) return "end " + std::to_string(int(a.end)) + " / " + std::to_string(int(b.end));
    if (a.number != b.number) return "error number " + std::to_string(a.number) + " / " + std::to_string(b.number);
    if (a.position != b.position)
        return "error position " + std::to_string(a.position) + " / " + std::to_string(b.position);
    auto const integer = [](auto v) { return std::to_string(v); };
    auto const real = [](auto v) { return number(v); };
    std::string d;
    if (!(d = table_difference("integer variable", x.runtimeintvars, y.runtimeintvars, integer)).empty()) return d;
    if (!(d = table_difference("long variable", x.runtimelongvars, y.runtimelongvars, integer)).empty()) return d;
    if (!(d = table_difference("single variable", x.runtimedvars, y.runtimedvars, real)).empty()) return d;
    if (!(d = table_difference("integer temporary", x.istatementarea, y.istatementarea, integer)).empty()) return d;
    if (!(d = table_difference("double temporary", x.statementarea, y.statementarea, real)).empty()) return d;
    if (!(d = table_difference("string descriptor byte", x.svindex, y.svindex, byte)).empty()) return d;
    if (!(d = table_difference("string temporary byte", x.ssvindex, y.ssvindex, byte)).empty()) return d;
    if (!(d = table_difference("string text area byte", x.svdata, y.svdata, byte)).empty()) return d;
    if (!(d = table_difference("array storage byte", x.freespace, y.freespace, byte)).empty()) return d;
    if (x.firstemptyblock != y.firstemptyblock)
        return "firstemptyblock " + std::to_string(x.firstemptyblock) + " / " + std::to_string(y.firstemptyblock);
    return "";
}

// Runs the listing every way (twin_ways, the reference first) in one flavour; the runs are
// kept for a look at their state. A listing that does not load fails every way alike.
inline std::vector<std::unique_ptr<InProcess>> run_every_way(std::string const& listing, FlavourKind flavour,
                                                             uint32_t poll_budget = 1000000) {
    std::vector<std::unique_ptr<InProcess>> runs;
    for (TwinWay const& way : twin_ways) {
        runs.push_back(std::make_unique<InProcess>(flavour));
        InProcess& p = *runs.back();
        if (!p.load_listing(listing)) continue;
        p.rt.exprcache.decoding = way.decoding;
        p.rt.rewrite_in_place = way.in_place;
        p.rt.poll_budget = poll_budget;  // a safety net: the programs end long before
        p.run();
    }
    return runs;
}

// The first way that differs from the reference, as "way: difference", or "".
inline std::string twin_difference(std::vector<std::unique_ptr<InProcess>> const& runs) {
    for (std::size_t i = 1; i < runs.size(); ++i) {
        std::string const d = state_difference(*runs[0], *runs[i]);
        if (!d.empty()) return std::string(twin_ways[i].name) + " differs from the " + twin_ways[0].name + ": " + d;
    }
    return "";
}
