/*
 * Turns drawing calls into pixels holding colour numbers, and separately keeps the table of RGB
 * values those numbers show. initgraph comes first: it sizes the framebuffer, whose height (200,
 * 350 or 480) then decides how palette registers are read. Shapes go to a Raster made for each
 * call, using the stored colour and fill. Changes to the registers end in refresh_shown, so pixels
 * already drawn change colour without being redrawn.
 */
#include "dos/graphics/bgi.h"

#include <cstring>

#include "core/graphics/colour_tables.h"
#include "core/graphics/glyphs.h"
#include "core/graphics/rom_fonts.h"

void Bgi::detectgraph(int& driver, int& mode) const {
    switch (m_adapter) {
    case Adapter::vga: driver = bgi::VGA, mode = bgi::VGAHI; return;
    case Adapter::ega: driver = bgi::EGA, mode = bgi::EGAHI; return;
    case Adapter::cga: driver = bgi::CGA, mode = bgi::CGAHI; return;
    case Adapter::none: driver = bgi::not_detected, mode = 0; return;
    }
}

void Bgi::initgraph(int driver, int mode) {
    m_driver = driver;
    m_mode = mode;
    int height = 200;
    if (driver == bgi::EGA && mode == bgi::EGAHI) height = 350;
    if (driver == bgi::VGA && mode == bgi::VGAMED) height = 350;
    if (driver == bgi::VGA && mode == bgi::VGAHI) height = 480;
    // Set before fold(15) below, which reads it: the default drawing colour becomes 1 with 2
    // colours and 15 with 16.
    m_colours = driver == bgi::CGA ? 2 : 16;
    m_screen_at->resize(640, height);
    for (int i = 0; i < 16; ++i) m_registers[i] = height == 350 || height == 480 ? ega_default_register(i) : i;
    for (int i = 0; i < 256; ++i) m_dac[i] = i < 16 ? standard_rgb(i) : ega64_rgb(i);
    m_cp = {};
    m_colour = fold(15);
    m_fill = FillStyle::solid(m_colour);
    m_arc = {};
    m_active = true;
    // Comes last because it reads the new height, the colour count and both register tables.
    refresh_shown();
}

// Registers, colour and fill keep their values here; the next initgraph resets them.
void Bgi::closegraph() {
    m_active = false;
    m_screen_at->resize(0, 0);
}

void Bgi::refresh_shown() {
    for (int i = 0; i < Palette::size; ++i) {
        Rgb c{};
        if (m_colours == 2) {
            c = i == 0 ? Rgb{} : Rgb{255, 255, 255};
        } else if (i < 16) {
            int const h = m_screen_at->height();
            int const r = m_registers[i];
            // The height picks the lookup: the low 4 bits select a standard colour, the low 6 one
            // of 64, and otherwise the value is an index into m_dac.
            c = h == 200 ? standard_rgb(r & 15) : h == 350 ? ega64_rgb(r & 63) : m_dac[r & 255];
        }
        m_shown_at->set(static_cast<uint8_t>(i), c);
    }
}

void Bgi::cleardevice() {
    m_screen_at->fill(0);
    m_cp = {};
}

void Bgi::putpixel(int32_t x, int32_t y, int32_t c) { raster().pixel(x, y, fold(c)); }

int Bgi::getpixel(int32_t x, int32_t y) const { return m_screen_at->pixel(x, y); }

void Bgi::moveto(int32_t x, int32_t y) {
    // Positions stay far inside 32 bits however many relative moves a program makes.
    constexpr int32_t far_out = 1 << 30;
    // With the position held to 2^30 either way, the sums in moverel and linerel cannot overflow
    // for displacements smaller than 2^30.
    m_cp = {std::clamp(x, -far_out, far_out), std::clamp(y, -far_out, far_out)};
}

void Bgi::line(Point a, Point b) { raster().line(a, b, m_colour); }

void Bgi::lineto(int32_t x, int32_t y) {
    // Drawn to the point as given; only the position stored afterwards is clamped.
    line(m_cp, {x, y});
    moveto(x, y);
}

void Bgi::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    raster().rectangle({left, top}, {right, bottom}, m_colour);
}

void Bgi::bar(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    raster().bar({left, top}, {right, bottom}, m_fill);
}

void Bgi::bar3d(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depth, bool topflag) {
    raster().bar3d({left, top}, {right, bottom}, depth, topflag, m_colour, m_fill);
}

void Bgi::ellipse(int32_t x, int32_t y, int32_t stangle, int32_t endangle, int32_t xradius, int32_t yradius) {
    Raster r = raster();
    draw_arc(r, {x, y}, xradius, yradius, stangle, endangle, m_colour);
    // The record takes the angles before the radii, the reverse of draw_arc's arguments.
    m_arc = {{x, y}, stangle, endangle, xradius, yradius};
}

ArcEnds Bgi::getarccoords() const { return arc_ends(m_arc.centre, m_arc.rx, m_arc.ry, m_arc.start, m_arc.end); }

void Bgi::floodfill(int32_t x, int32_t y, int32_t border) {
    Raster r = raster();
    m_flood.fill(r, {x, y}, fold(border), m_fill);
}

size_t Bgi::imagesize(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    Rect const a = Rect::spanning({left, top}, {right, bottom});
    // Either side above 65535 gives the largest size_t, so a caller comparing the result with its
    // storage refuses the image.
    if (a.width() > 0xFFFF || a.height() > 0xFFFF) return SIZE_MAX;
    return image_size(static_cast<uint32_t>(a.width()), static_cast<uint32_t>(a.height()), bits_per_pixel());
}

void Bgi::getimage(int32_t left, int32_t top, int32_t right, int32_t bottom, std::span<uint8_t> out) const {
    get_image(Raster(*m_screen_at), Rect::spanning({left, top}, {right, bottom}), bits_per_pixel(), out);
}

bool Bgi::putimage(int32_t left, int32_t top, std::span<uint8_t const> block, WriteMode op) {
    ImageSize const s = image_header(block);
    if (block.size() < image_header_bytes || block.size() < image_size(s.width, s.height, bits_per_pixel()))
        return false;
    // Storage may run on past the image; cutting it here keeps unrelated trailing bytes out of the
    // comparison below.
    block = block.first(image_size(s.width, s.height, bits_per_pixel()));
    // Contents are compared, not addresses, since a program may change its array in place. The
    // pixel size counts too, because the same bytes unpack differently at 1 and 4 bits.
    bool const same = m_put_bits == bits_per_pixel() && m_put_block.size() == block.size() &&
                      std::memcmp(m_put_block.data(), block.data(), block.size()) == 0;
    if (!same) {
        m_put_block.assign(block.begin(), block.end());
        m_put_bits = bits_per_pixel();
        unpack_image(block, m_put_bits, m_put_pixels);
    }
    Raster r = raster();
    put_pixels(r, {left, top}, m_put_pixels.data(), s.width, s.height, op, static_cast<uint8_t>(m_colours - 1));
    return true;
}

void Bgi::setbkcolor(int32_t c) {
    if (m_colours == 2) return;  // the 2-colour screen's background is always black
    int const h = m_screen_at->height();
    // Other heights take the number itself; at 480 lines it then selects colour register c.
    m_registers[0] = h == 350 ? ega_default_register(c & 15) : (c & 15);
    refresh_shown();
}

void Bgi::setpalette(int32_t n, int32_t v) {
    if (m_colours == 2 || n < 0 || n > 15) return;
    int const h = m_screen_at->height();
    int const highest = h == 200 ? 15 : 63;
    if (v < 0 || v > highest) return;  // a value the register cannot hold changes nothing
    m_registers[n] = v;
    refresh_shown();
}

void Bgi::setrgbpalette(int32_t n, int32_t r, int32_t g, int32_t b) {
    if (n < 0 || n > 255) return;
    // Components wrap at 6 bits, so 64 becomes 0. The entry shows only on a 480-line screen, and
    // only through a palette register that holds n.
    m_dac[n] = vga_dac_rgb(static_cast<uint8_t>(r & 63), static_cast<uint8_t>(g & 63), static_cast<uint8_t>(b & 63));
    refresh_shown();
}

void Bgi::outtextxy(int32_t x, int32_t y, std::string_view s) {
    Raster r = raster();
    // The current position is neither used nor moved.
    draw_text(r, {x, y}, rom_font_8x8(), s, m_colour, 0, GlyphMode::transparent);
}
