#include "core/image/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/interp/error_numbers.h"
#include "core/interp/run_error.h"
#include "core/runtime.h"
#include "core/store/chain_memo.h"
#include "core/store/conversions.h"
#include "core/store/string_heap.h"

namespace {

// The longest valid program file: the prefix, the header, 65535 constants of each kind,
// a 64 KiB literal text and descriptor table and 32767 code bytes. Nothing beyond is read.
constexpr std::size_t longest_program_file = 4u << 20;

// A file read front to back. A read that finds the file ended early is error 235: the
// loader never goes on with stale or missing bytes.
class ImageReader {
public:
    ImageReader(Runtime& rt, std::vector<uint8_t> bytes) : m_rt(rt), m_bytes(std::move(bytes)) {}

    uint8_t const* take(std::size_t n) {
        if (n > m_bytes.size() - m_at) fail(235);
        uint8_t const* p = m_bytes.data() + m_at;
        m_at += n;
        return p;
    }
    // A 4-byte header field: bytes 2 and 3, big-endian.
    uint16_t field() {
        uint8_t const* p = take(4);
        return static_cast<uint16_t>(p[2] << 8 | p[3]);
    }
    int32_t signed_field() { return static_cast<int16_t>(field()); }

    [[noreturn]] void fail(unsigned number) {
        m_rt.backend->kqerror(m_rt, number);
        throw LoadError{number};
    }

private:
    Runtime& m_rt;
    std::vector<uint8_t> m_bytes;
    std::size_t m_at = 0;
};

std::vector<uint8_t> read_program_file(Runtime& rt, std::string const& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        rt.backend->kqerror(rt, err::program_unreadable);
        throw LoadError{err::program_unreadable};
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    std::size_t n;
    bool failed = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() >= longest_program_file) break;
    }
    failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        rt.backend->kqerror(rt, err::program_unreadable);
        throw LoadError{err::program_unreadable};
    }
    return bytes;
}

// Resizes a variable table; on CHAIN the entries from `keep` up are cleared, the rest keep
// their values.
template <typename T>
void size_variables(std::vector<T>& table, std::size_t n, std::size_t keep, bool chain) {
    if (!chain) {
        table.assign(n, T{});
        return;
    }
    table.resize(n, T{});
    for (std::size_t i = std::min(keep, n); i < n; ++i) table[i] = T{};
}

void load_string_variables(Runtime& rt, uint16_t ns, bool chain) {
    // The highest variable number 65535 would make a table of 65536: as 16 bits, none.
    uint16_t newmax = static_cast<uint16_t>(ns + 1);
    if (!chain) {
        rt.svindexmax = newmax;
        rt.svindex.assign(8u * rt.svindexmax, 0);
    } else {
        // Every variable that does not survive gives its text back, the highest-numbered one
        // (M - 1) too: left out, its text would be lost to the string area at every CHAIN,
        // and a program chaining back and forth would run out of string space.
        int32_t m = rt.svindexmax;
        for (int32_t v = rt.endcomstring; v < m; ++v) {
            uint8_t* d = &rt.svindex[6u * v];
            if (descriptor_length(d) != 0) putstring(rt, static_cast<uint16_t>(v), nullptr, 0);
            std::memset(d, 0, 6);
        }
        rt.svindexmax = newmax;
        rt.svindex.resize(8u * rt.svindexmax, 0);
        for (int32_t v = rt.endcomstring; v < rt.svindexmax; ++v) std::memset(&rt.svindex[6u * v], 0, 6);
    }
}

template <typename T, typename Convert>
void load_constants(ImageReader& in, std::vector<T>& table, std::size_t slot, Convert convert) {
    uint16_t count = in.field();
    table.assign(count + 1u, T{});
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t const* p = in.take(slot);
        std::size_t len = 0;
        while (len < slot && p[len] != 0) ++len;  // the slot is cut at its width or its zero
        table[i] = convert(p, len);
    }
}

void allocate_storage_areas(Runtime& rt) {
    FlavourTraits const& t = rt.traits;
    rt.maxfreespace = t.array_area_start;
    rt.svdatamax = t.string_area_start;
    rt.freespace.assign(std::size_t{t.area_allocation_factor} * rt.maxfreespace, 0);
    StringAreaWriter(rt).reset(std::size_t{t.area_allocation_factor} * rt.svdatamax);
}

// CHAIN: give back the texts of string arrays that do not survive.
void release_string_arrays(Runtime& rt) {
    for (int a = rt.endcomarray; a < rt.maxarrays; ++a) {
        arrayheader const& h = rt.arrayindex[a];
        if (h.atype != 5) continue;
        // Only element positions inside the array: an array without elements has none,
        // and the 6 bytes after it belong to another array.
        for (uint32_t at = h.apointer + 3u * h.adimensions; at + 6 <= h.aend; at += 6) putastring(rt, at, nullptr, 0);
    }
}

// CHAIN: move the surviving arrays to the front of the area, keeping their order.
uint32_t compact_arrays(Runtime& rt) {
    uint32_t next = 0;
    while (true) {
        int pick = 9999;
        for (int a = 0; a < rt.endcomarray && a < rt.maxarrays; ++a) {
            arrayheader const& h = rt.arrayindex[a];
            if (h.atype == 0 || h.apointer < next || h.apointer >= rt.freepointer) continue;
            if (pick == 9999 || h.apointer < rt.arrayindex[pick].apointer) pick = a;
        }
        if (pick == 9999) return next;
        arrayheader& h = rt.arrayindex[pick];
        uint32_t length = h.aend - h.apointer;
        if (h.apointer > next) {
            std::memmove(&rt.freespace[next], &rt.freespace[h.apointer], length);
            h.apointer = next;
            h.aend = next + length;
        }
        next = h.aend;
    }
}

void chain_arrays(Runtime& rt) {
    release_string_arrays(rt);
    rt.freepointer = compact_arrays(rt);
    for (int a = rt.endcomarray; a < rt.maxarrays; ++a) {
        if (rt.arrayindex[a].atype == 0) continue;
        rt.arrayindex[a].atype = 0;
        rt.arrayindex[a].apointer = 0;
    }
}

void reset_for_load(Runtime& rt, bool chain) {
    rt.debuglevel = 0;
    rt.usingp = 0;
    rt.using_[0] = 10;  // no picture: the PRINT USING end mark alone
    rt.attribute = 7;
    rt.maxarrays = 100;
    rt.gfx.DClist[1] = 0;
    rt.gfx.DClist[2] = 0;
    if (!chain || !rt.traits.chain_keeps_main_surface) rt.gfx.DClist[0] = 1;
    // com1fcb (the channel bound to each port) is left alone: it follows the file table,
    // which no load resets, and freeing a port that an open channel holds would let a
    // second channel claim it.
}

}  // namespace

void readrt(Runtime& rt, std::string const& path, int readtype) {
    bool const chain = readtype == 1;
    reset_for_load(rt, chain);
    ImageReader in(rt, read_program_file(rt, path));
    in.take(image_prefix_size);

    uint8_t const* cell = in.take(4);
    if (rt.traits.cell_size_from_image && !chain) {
        rt.charxsize = static_cast<int16_t>(cell[0] << 8 | cell[1]);
        rt.charysize = static_cast<int16_t>(cell[2] << 8 | cell[3]);
    }
    int16_t window[4];
    for (auto& w : window) w = static_cast<int16_t>(in.field());
    uint8_t const* title = in.take(30);
    if (!chain) {
        rt.leftcol = window[0];
        rt.toprow = window[1];
        rt.rightcol = window[2];
        rt.bottomrow = window[3];
        std::memcpy(rt.gfx.windowname.data(), title, 30);
        rt.gfx.windowname[30] = 0;
    }
    rt.endcomint = in.field();
    rt.endcomlong = in.signed_field();
    rt.endcomfloat = in.field();
    rt.endcomarray = in.field();
    rt.endcomstring = in.field();

    uint16_t ni = in.field();
    size_variables(rt.runtimeintvars, ni + 1u, rt.endcomint, chain);
    if (!chain) rt.gfx.mycolors.fill(0);
    uint16_t nl = in.field();
    size_variables(rt.runtimelongvars, nl + 1u, static_cast<std::size_t>(std::max<int32_t>(rt.endcomlong, 0)), chain);
    rt.maxfcb = 10;
    uint16_t nf = in.field();
    size_variables(rt.runtimedvars, nf + 1u, rt.endcomfloat + 1u, chain);
    (void)in.field();  // reserved
    uint16_t ns = in.field();
    load_string_variables(rt, ns, chain);
    if (rt.svindexmax == 0) in.fail(236);

    rt.ssvindexmax = 200;
    if (!chain) rt.ssvindex.assign(8u * 200, 0);
    // The descriptors were set here, not by the string heap's stores.
    forget_chain_memos(rt);

    load_constants(in, rt.runtimeintc, 10, [](uint8_t const* p, std::size_t n) {
        return static_cast<int16_t>(static_cast<uint16_t>(dos_atol(p, n)));
    });
    load_constants(in, rt.runtimelongc, 15, [](uint8_t const* p, std::size_t n) { return dos_atol(p, n); });
    load_constants(in, rt.runtimefloatc, 13, [](uint8_t const* p, std::size_t n) { return static_cast<float>(dos_atof(p, n)); });

    rt.sliteralbufp = in.signed_field();
    uint16_t lt = static_cast<uint16_t>(rt.sliteralbufp);
    rt.sliteralbuf.assign(lt + 1u, 0);
    std::memcpy(rt.sliteralbuf.data(), in.take(lt), lt);
    rt.sliteralbufp = lt;

    uint16_t lp = in.field();
    rt.sliteralpbufp = rt.sliteralpbufmax = lp;
    if (lp > 0) {
        rt.sliteralpbuf.assign(lp + 1u, 0);
        std::memcpy(rt.sliteralpbuf.data(), in.take(lp), lp);
    }

    rt.firstdatapointer = rt.datapointer = in.signed_field();
    rt.runtimegosubp = 0;

    int32_t lc = in.signed_field();
    rt.runpointmax = lc + 10;
    std::fill(rt.runtime.begin(), rt.runtime.end(), 0);
    rt.codelength = 0;
    if (lc > 0) {
        std::memcpy(rt.runtime.data(), in.take(static_cast<std::size_t>(lc)), static_cast<std::size_t>(lc));
        rt.codelength = static_cast<uint32_t>(lc);
    }
    rt.runpoint = 0;
    rt.exprcache.clear();

    if (!chain) {
        allocate_storage_areas(rt);
        rt.currentcol = 1;
        rt.currentrow = 1;
        rt.loaded = true;
    } else {
        chain_arrays(rt);
    }
}
