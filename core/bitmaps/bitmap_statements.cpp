// LOADBITMAP, STOREBITMAP, BITMAPH and BITMAPC: the operands, the file, and the screen. The
// file work is in bmp_load, bmp_writer and bmp_query; where the flavours differ, the traits
// say how (FlavourTraits::bitmap_*).
#include "core/bitmaps/bitmaps.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/bitmaps/bmp_load.h"
#include "core/bitmaps/bmp_query.h"
#include "core/bitmaps/bmp_writer.h"
#include "core/builtins/scratch.h"
#include "core/files/dos_paths.h"
#include "core/files/files.h"
#include "core/graphics/graphics_state.h"
#include "core/interp/attention.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

constexpr std::size_t name_limit = 128;  // as OPEN: longer names are cut

std::string dos_name_of(Text const& t) {
    return std::string(reinterpret_cast<char const*>(t.chars), std::min<std::size_t>(t.len, name_limit));
}

// The colours of the mode's colour numbers 0 .. topcolorf, as the screen records them.
std::vector<Rgb> mode_colours(Runtime const& rt) {
    int const n = std::clamp<int32_t>(rt.gfx.topcolorf + 1, 1, 256);
    std::vector<Rgb> colours(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) colours[static_cast<std::size_t>(i)] = unpack_rgb(rt.gfx.mycolors[static_cast<std::size_t>(i)]);
    return colours;
}

// The pointer is hidden while the screen is read or drawn, so that it is neither read nor
// drawn over.
class PointerHidden {
public:
    explicit PointerHidden(Runtime& rt) : m_rt(rt) { rt.backend->dcursoroff(rt); }
    ~PointerHidden() { m_rt.backend->dcursoron(m_rt); }
    PointerHidden(PointerHidden const&) = delete;
    PointerHidden& operator=(PointerHidden const&) = delete;

private:
    Runtime& m_rt;
};

// A stop between two rows ends the statement at once (the file is closed on the way out).
std::function<void()> between_rows(Runtime& rt) {
    return [&rt] { stop_if_pending(rt); };
}

// A picture file opened for reading, or null. A directory is no file to DOS: it cannot be
// opened, as OPEN finds too.
std::FILE* open_picture(Runtime& rt, std::string const& dos_name) {
    std::string const host = host_file_path(rt, dos_name);
    if (host.empty()) return nullptr;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    struct stat st {};
    if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The target of BITMAPH and BITMAPC: a long array element and the end of its array.
struct LongTarget {
    bool ok = false;
    uint32_t at = 0, end = 0;
};

// Reads both operands: the file name and the element.
LongTarget read_query_operands(Runtime& rt, std::string& dos_name) {
    {
        ScratchText text(rt);
        (void)getdata_next(rt, text.get());
        dos_name = dos_name_of(*text);
    }
    uint8_t const t = code::byte(rt);
    uint16_t const index = code::word(rt);
    LongTarget target;
    if (t != tag::long_elem) {
        (void)getdata(rt, t, index, nullptr);  // its subscripts or arguments are read all the same
        return target;
    }
    (void)getdata(rt, t, index, nullptr, &target.at);
    target.ok = true;
    target.end = rt.arrayindex[index].aend;
    return target;
}

// Consecutive elements from the target on; those the array does not have are not written.
void store_longs(Runtime& rt, LongTarget const& target, std::span<int32_t const> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        uint64_t at = target.at + 4 * static_cast<uint64_t>(i);
        if (at + 4 > target.end) break;
        write_long_element(rt, static_cast<uint32_t>(at), values[i]);
    }
}

// Opens the file of a query, or raises 1038 (also for a target that is no long element).
std::FILE* open_for_query(Runtime& rt, std::string const& dos_name, LongTarget const& target) {
    std::FILE* f = open_picture(rt, dos_name);
    if (f != nullptr && target.ok) return f;
    if (f != nullptr) std::fclose(f);
    displayrterror(rt, bmp::number(bmp::Error::query_open));
    return nullptr;
}

// Both queries: the operands, the file, what `read` takes from it, then the elements.
template <typename Values>
void query(Runtime& rt, bmp::Error (*read)(BmpInput&, Values&)) {
    std::string dos_name;
    LongTarget const target = read_query_operands(rt, dos_name);
    std::FILE* f = open_for_query(rt, dos_name, target);
    if (f == nullptr) return;
    Values values{};
    bmp::Error e;
    {
        BmpInput in(f);
        e = read(in, values);
    }
    std::fclose(f);
    if (e != bmp::Error::none) return displayrterror(rt, bmp::number(e));
    store_longs(rt, target, values);
}

}  // namespace

void rtloadbitmap(Runtime& rt, uint8_t opcode) {
    Text name;
    eval_string(rt, opcode, name);
    int16_t v[10];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    // v[0], the destination, has no effect: the drawing target is the screen.
    bmp::LoadRequest const q{v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};

    OpenFile f(open_picture(rt, dos_name_of(name)));
    // A file that cannot be opened has no B, M either.
    if (f == nullptr) return displayrterror(rt, bmp::number(bmp::Error::not_bmp));

    FlavourTraits const& tr = rt.traits;
    bmp::LoadRules rules;
    rules.clip_start_plus_length = tr.bitmap_cuts_start_plus_length;
    rules.odd_thinning_one_less = tr.bitmap_odd_thinning_one_less;
    rules.y_offset = rt.menuoffsetybits;
    rules.refuse_without_table = tr.bitmap_needs_table_in_palette_modes && rt.gfx.topcolorf < 257;
    rules.row_check = between_rows(rt);
    std::vector<Rgb> const colours = mode_colours(rt);
    bmp::ModeColours const mode{colours, tr.bitmap_ties_to_higher ? bmp::TieRule::highest_wins : bmp::TieRule::lowest_wins,
                                tr.bitmap_identity_modulo, mode_colour_count(rt.gfx) == 2};
    bmp::Error e;
    {
        PointerHidden hidden(rt);
        BmpInput in(f.get());
        e = bmp::load_onto(in, q, rules, mode, rt.gfx.screen);
    }
    f.reset();
    if (e != bmp::Error::none) displayrterror(rt, bmp::number(e));
}

void rtstorebitmap(Runtime& rt, uint8_t opcode) {
    (void)eval_int(rt, opcode);  // the source: the screen in every case
    Text name;
    eval_string(rt, opcode, name);
    int16_t v[6];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    // v[5], the colours, has no effect: the file gets the mode's.
    bmp::StoreRequest const q{v[0], v[1], v[2], v[3], v[4]};

    std::string const dos_name = dos_name_of(name);
    if (dos_device(dos_name) != DosDevice::none) return;  // a device keeps nothing of it
    std::string host = host_file_path(rt, dos_name);
    if (host.empty()) return displayrterror(rt, bmp::number(bmp::Error::write_fails));
    bmp::StoreRules rules;
    rules.bits = rt.gfx.topcolorf <= 16 ? 4 : 8;
    rules.y_offset = rt.menuoffsetybits;
    rules.row_check = between_rows(rt);
    bmp::Error e;
    {
        PointerHidden hidden(rt);
        e = bmp::store_bitmap(host, rt.gfx.screen, q, rules, mode_colours(rt));
    }
    if (e != bmp::Error::none) displayrterror(rt, bmp::number(e));
}

void rtfbitmaph(Runtime& rt, uint16_t, FnResult&) { query<std::array<int32_t, 11>>(rt, bmp::query_header); }

void rtfbitmapc(Runtime& rt, uint16_t, FnResult&) { query<std::vector<int32_t>>(rt, bmp::query_colours); }
