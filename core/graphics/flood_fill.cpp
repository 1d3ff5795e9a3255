/*
 * Fills an area by popping seeds from a stack, widening each into the longest open run of its row
 * and painting that run at once. scan_row then searches the rows above and below across the run's
 * width and pushes new seeds. Marks, not pixel colours, record what is done, so pixels that
 * already show the fill colour are still walked.
 */
#include "core/graphics/flood_fill.h"

#include <cstring>

// Pushes one seed for every run of fillable pixels of row y between xl and xr.
void FloodFill::scan_row(Raster const& r, int32_t xl, int32_t xr, int32_t y, uint8_t border) {
    uint8_t const* row = r.framebuffer().row(y);
    uint8_t const* marks = m_marks.data() + static_cast<size_t>(y) * m_width;
    bool in_run = false;
    for (int32_t x = xl; x <= xr; ++x) {
        bool const open = row[x] != border && marks[x] != m_stamp;
        // Open pixels at 3-5 and 8-9 push seeds at 3 and 8 only.
        if (open && !in_run) m_stack.push_back({x, y});
        in_run = open;
    }
}

void FloodFill::fill(Raster& r, Point seed, uint8_t border, FillStyle const& style) {
    Rect const clip = r.clip();
    if (!clip.contains(seed.x, seed.y) || r.read_pixel(seed.x, seed.y) == border) return;
    Framebuffer& fb = r.framebuffer();
    size_t const cells = static_cast<size_t>(fb.width()) * fb.height();
    // The width is compared too: 640 x 200 and 320 x 400 have equal cell counts but different row
    // offsets.
    if (m_marks.size() != cells || m_width != fb.width()) {
        m_marks.assign(cells, 0);
        m_width = fb.width();
        m_stamp = 0;
    }
    // After 255 the stamp wraps to 0, the value of cleared marks, which would make untouched
    // pixels look done.
    if (++m_stamp == 0) {
        std::memset(m_marks.data(), 0, m_marks.size());
        m_stamp = 1;
    }
    bool const solid = style.is_solid();
    m_stack.clear();
    m_stack.push_back({seed.x, seed.y});
    while (!m_stack.empty()) {
        Seed const s = m_stack.back();
        m_stack.pop_back();
        uint8_t* row = fb.row(s.y);
        uint8_t* marks = m_marks.data() + static_cast<size_t>(s.y) * m_width;
        // Two runs can seed the same neighbouring run; the later seed finds it marked.
        if (row[s.x] == border || marks[s.x] == m_stamp) continue;
        int32_t xl = s.x, xr = s.x;
        while (xl > clip.left && row[xl - 1] != border && marks[xl - 1] != m_stamp) --xl;
        while (xr < clip.right && row[xr + 1] != border && marks[xr + 1] != m_stamp) ++xr;
        size_t const n = static_cast<size_t>(xr - xl + 1);
        std::memset(marks + xl, m_stamp, n);
        if (solid)
            std::memset(row + xl, style.colour, n);
        else
            r.fill_span(xl, xr, s.y, style);
        if (s.y > clip.top) scan_row(r, xl, xr, s.y - 1, border);
        if (s.y < clip.bottom) scan_row(r, xl, xr, s.y + 1, border);
    }
    fb.mark_changed();
}
