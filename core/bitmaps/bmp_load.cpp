#include "core/bitmaps/bmp_load.h"

#include <algorithm>
#include <vector>

namespace bmp {

namespace {

// The output shape of one request against one image, after the lengths are cut to it.
struct Shape {
    int64_t xlen = 0, ylen = 0;
    int64_t skip = 0;      // bottom rows read but not drawn
    int64_t rows_read = 0;
    int64_t columns = 0;   // columns out
    int64_t rows = 0;      // rows out
};

Shape shape_of(Header const& h, LoadRequest const& q, LoadRules const& rules) {
    Shape s;
    int64_t const w = h.width, ht = h.height;
    s.xlen = std::min<int64_t>(q.xlen, w);
    s.ylen = q.ylen;
    if (rules.clip_start_plus_length) {
        if (q.xstart + s.xlen > w) s.xlen = w - q.xstart;
        if (q.ystart + s.ylen > ht) s.ylen = ht - q.ystart;
    } else {
        s.ylen = std::min<int64_t>(s.ylen, ht);
    }
    s.skip = std::max<int64_t>(0, ht - q.ystart - s.ylen);
    // A rectangle starting above the image's top row draws only the rows the image has.
    s.rows_read = std::clamp<int64_t>(s.ylen + s.skip, 0, ht);

    s.columns = s.xlen;
    if (q.xskip > 1) {
        s.columns = s.xlen * q.xskip;
    } else if (q.xskip < -1) {
        s.columns = (s.xlen - q.xstart) / -q.xskip;
        if (rules.odd_thinning_one_less && (q.xskip & 1) != 0) s.columns -= 1;
    }
    s.rows = s.ylen;
    if (q.yskip > 1) s.rows = s.ylen * q.yskip;
    else if (q.yskip < -1) s.rows = s.ylen / -q.yskip;
    return s;
}

// Source column of output column c (c >= 0).
int64_t source_column(LoadRequest const& q, int64_t c) {
    if (q.xskip > 1) return q.xstart + c / q.xskip;
    if (q.xskip < -1) return q.xstart - q.xskip - 1 - c * q.xskip;
    return q.xstart + c;
}

// The visible part of one output row: output columns [first, end) on the target, every one
// with a source column inside the image. Source columns grow with c, so the columns with a
// source form one run.
struct Span {
    int64_t first = 0, end = 0;
};

Span visible_columns(LoadRequest const& q, Shape const& s, int image_width, int target_width) {
    Span v{std::max<int64_t>(0, -static_cast<int64_t>(q.displayx)),
           std::min<int64_t>(s.columns, static_cast<int64_t>(target_width) - q.displayx)};
    auto outside = [&](int64_t c) {
        int64_t src = source_column(q, c);
        return src < 0 || src >= image_width;
    };
    while (v.first < v.end && outside(v.first)) ++v.first;
    while (v.first < v.end && outside(v.end - 1)) --v.end;
    return v;
}

}  // namespace

Error draw_bitmap(BmpInput& in, Header const& h, LoadRequest const& q, LoadRules const& rules, RowSink& sink) {
    if (rules.refuse_without_table && h.table_entries == 0) return Error::bad_header;
    Shape const s = shape_of(h, q, rules);
    Span const cols = visible_columns(q, s, h.width, sink.width);
    bool const direct = q.xskip >= -1 && q.xskip <= 1;  // output columns are source columns

    std::vector<uint32_t> scaled(direct ? 0 : static_cast<std::size_t>(std::max<int64_t>(0, cols.end - cols.first)));
    RowReader reader(in, h);
    int64_t skip = s.skip;
    int64_t counter = s.rows;  // output rows still to come; the next lands at displayy + counter
    int64_t kept = 0;          // rows read past the skipped ones, for thinning
    int64_t const top = static_cast<int64_t>(q.displayy) + rules.y_offset;
    for (int64_t i = 0; i < s.rows_read; ++i) {
        if (rules.row_check) rules.row_check();
        if (Error e = reader.next_row(); e != Error::none) return e;
        if (skip > 0) {
            --skip;
            continue;
        }
        int64_t repeats = 1;
        if (q.yskip > 1) repeats = q.yskip;
        else if (q.yskip < -1) repeats = (kept % -q.yskip == 0) ? 1 : 0;
        ++kept;
        // This row's copies land on target rows top + counter, top + counter - 1, ...
        int64_t const first = std::max<int64_t>(0, top + counter - (sink.height - 1));
        int64_t const last = std::min<int64_t>(repeats - 1, top + counter);
        counter -= repeats;
        if (first > last || cols.first >= cols.end) continue;

        std::span<uint32_t const> piece;
        std::span<uint32_t const> const row = reader.row();
        if (direct) {
            piece = row.subspan(static_cast<std::size_t>(source_column(q, cols.first)),
                                static_cast<std::size_t>(cols.end - cols.first));
        } else {
            for (int64_t c = cols.first; c < cols.end; ++c)
                scaled[static_cast<std::size_t>(c - cols.first)] = row[static_cast<std::size_t>(source_column(q, c))];
            piece = scaled;
        }
        for (int64_t r = first; r <= last; ++r)
            sink.put_row(static_cast<int>(q.displayx + cols.first), static_cast<int>(top + counter + repeats - r), piece);
    }
    return Error::none;
}

Error load_bitmap(BmpInput& in, LoadRequest const& q, LoadRules const& rules, RowSink& sink, Header* header_out) {
    Header local;
    Header& h = header_out != nullptr ? *header_out : local;
    if (Error e = read_header(in, h); e != Error::none) return e;
    return draw_bitmap(in, h, q, rules, sink);
}

FramebufferSink::FramebufferSink(Framebuffer& fb, ColourMatcher matcher) : m_fb(fb), m_matcher(matcher) {
    width = fb.width();
    height = fb.height();
}

void FramebufferSink::put_row(int x, int y, std::span<uint32_t const> pixels) {
    uint8_t* out = m_fb.row(y) + x;
    for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = m_matcher(pixels[i]);
}

Error load_onto(BmpInput& in, LoadRequest const& q, LoadRules const& rules, ModeColours const& mode, Framebuffer& fb) {
    Header h;
    if (Error e = read_header(in, h); e != Error::none) return e;
    FramebufferSink sink(fb, ColourMatcher(h.palette, h.paletted(), q.colorconvert != 0, mode));
    Error e = draw_bitmap(in, h, q, rules, sink);
    fb.mark_changed();
    return e;
}

}  // namespace bmp
