// The DOS graphics statements. Absolute y coordinates get the menu bar's pixel height added
// (menuoffsetybits) before drawing and lose it when reported; STEP displacements do not.
#include "dos/graphics/dos_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/colour_tables.h"
#include "core/gui/screen_hooks.h"
#include "core/interp/errors.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

constexpr std::array<uint8_t, 8> all_ones{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr float aspect_200 = 0.41667f, aspect_350 = 0.72917f;
constexpr int32_t top_colour_480 = 0x01FFFFFF;
constexpr int dos_major = 6, dos_minor = 22;

// An angle in radians as whole degrees: the start cut, the end rounded up when more than
// 0.49 of a degree was cut off. Angles beyond any circle are first brought near it.
int32_t degrees(double radians, bool is_end) {
    double d = radians * static_cast<double>(180.0f) / 3.1416;
    if (!std::isfinite(d)) return 0;
    if (std::fabs(d) > 1e9) d = std::fmod(d, 360.0);
    double const whole = std::trunc(d);
    int32_t v = static_cast<int32_t>(whole);
    if (is_end && d - whole > 0.49) ++v;
    return v;
}

// A radius as the graphics library takes it: truncated, 16 bits.
int32_t radius_of(double r) { return to_int16(r); }

// The menu bar is one cell row high in every mode, so its pixel height follows the new
// mode's cell: a bar set up on an 8-line cell and kept through SCREEN 9 or 12 is 14 or 16
// pixels high there, and drawing at y 0 must start below it, not under its lower half.
void fit_menu_offset_to_cell(Runtime& rt) {
    rt.menuoffsetybits = static_cast<int16_t>(rt.menuoffsety * rt.charysize);
}

}  // namespace

Bgi& DosGraphics::lib(Runtime& rt) {
    m_bgi.attach(rt.gfx.screen, rt.gfx.palette);
    return m_bgi;
}

int DosGraphics::model_of(GraphicsState const& gs) { return gs.screenmode >= 1000 ? gs.fakemode : gs.screenmode; }

void DosGraphics::to_text_mode(Runtime& rt) {
    Bgi& g = lib(rt);
    GraphicsState& gs = rt.gfx;
    g.closegraph();
    gs.screenmode = 0;
    gs.colourcount = 0;
    gs.topcolorf = 15;
    gs.topcolorb = 31;
    rt.imincol = rt.leftcol = 1;
    rt.imaxcol = rt.rightcol = 80;
    rt.iminrow = static_cast<int16_t>(rt.menuoffsety + 1);
    rt.imaxrow = 25;
    rt.toprow = 1;
    rt.bottomrow = 25;
    gs.imybitx = 640;
    gs.imybity = 200;
    rt.charxsize = rt.charysize = 8;
    fit_menu_offset_to_cell(rt);
    rt.currentcol = rt.currentrow = 1;
    rt.pendingscroll = 0;
    if (m_on_switch) m_on_switch(rt, false);
    // After the switch, which clears the text screen: the menu bar is drawn on the new one.
    gui_after_mode_change(rt);
}

void DosGraphics::screen(Runtime& rt, int16_t mode, int16_t, int16_t) {
    Bgi& g = lib(rt);
    GraphicsState& gs = rt.gfx;
    int detected = 0, detected_mode = 0;
    g.detectgraph(detected, detected_mode);
    int16_t fakemode = gs.fakemode;
    float aspect = gs.faspect;
    int32_t topf = 15, topb = 15;
    int driver = 0, bgimode = 0;
    bool const ega_or_vga = detected == bgi::EGA || detected == bgi::VGA;
    switch (mode) {
    case 0:
        if (gs.screenmode != 0)
            to_text_mode(rt);
        else
            gui_after_screen(rt);  // only the menu bar is drawn again
        return;
    case 2: driver = bgi::CGA, bgimode = bgi::CGAHI, aspect = aspect_200; break;
    case 8:
        if (!ega_or_vga || detected_mode < 0) return displayrterror(rt, 1023);
        driver = detected, bgimode = detected == bgi::EGA ? bgi::EGALO : bgi::VGALO, aspect = aspect_200;
        break;
    case 9:
        if (!ega_or_vga || detected_mode < 1) return displayrterror(rt, 1023);
        driver = detected, bgimode = detected == bgi::EGA ? bgi::EGAHI : bgi::VGAMED, aspect = aspect_350, topb = 63;
        break;
    case 12:
        if (detected != bgi::VGA || detected_mode < 1) return displayrterror(rt, 1023);
        driver = bgi::VGA, bgimode = bgi::VGAHI, aspect = 1.0f, topb = top_colour_480;
        break;
    case 1000:
        driver = detected, bgimode = detected_mode;
        if (detected == bgi::CGA) fakemode = 8, aspect = aspect_200, topb = 15;
        else if (detected == bgi::EGA) fakemode = 9, aspect = aspect_350, topb = 63;
        else if (detected == bgi::VGA) fakemode = 12, aspect = 1.0f, topb = top_colour_480;
        else return displayrterror(rt, 1023);
        break;
    default: return displayrterror(rt, 1023);
    }
    if (detected < 0) return displayrterror(rt, 1023);
    gs.fakemode = fakemode;
    gs.faspect = aspect;
    gs.topcolorf = topf;
    gs.topcolorb = topb;
    g.initgraph(driver, bgimode);
    bool const model_480 = mode == 12 || (mode == 1000 && fakemode == 12);
    if (model_480)
        for (int i = 0; i < 16; ++i) g.setpalette(i, i);  // register i selects colour register i
    rt.charxsize = static_cast<int16_t>(g.textwidth("A"));
    gs.imybitx = static_cast<int16_t>(g.getmaxx() + 1);
    gs.imybity = static_cast<int16_t>(g.getmaxy() + 1);
    rt.charysize = gs.imybity < 340 ? 8 : gs.imybity < 470 ? 14 : 16;
    fit_menu_offset_to_cell(rt);
    int16_t const cols = static_cast<int16_t>((gs.imybitx + 1) / rt.charxsize);
    int16_t const rows = static_cast<int16_t>((gs.imybity + 1) / rt.charysize);
    rt.imincol = 1;
    rt.imaxcol = cols;
    rt.iminrow = static_cast<int16_t>(rt.menuoffsety + 1);
    rt.imaxrow = rows;
    if (mode < 1000) {
        rt.currentcol = rt.currentrow = 1;
        rt.leftcol = 1, rt.rightcol = cols;
        rt.toprow = static_cast<int16_t>(rt.menuoffsety + 1), rt.bottomrow = rows;
    } else {
        rt.currentcol = rt.currentrow = 0;
        rt.leftcol = 0, rt.rightcol = gs.imybitx;
        rt.toprow = 0, rt.bottomrow = gs.imybity;
    }
    rt.pendingscroll = 0;
    gs.screenmode = mode;
    gs.colourcount = static_cast<int16_t>(g.colours());
    // The text cursor goes to the new screen's first cell with the bounds: what is printed
    // next starts there, not where the old screen's cursor stood.
    rt.text->locate(rt, std::max(rt.currentrow - 1, 0), std::max(rt.currentcol - 1, 0));
    // The record of each colour number's RGB that bitmap files are written and matched
    // with. In the 350-line mode it is the 64-colour table at the colour number itself, not
    // the bright value the register shows for 8..15: files written by programs under DOS
    // hold those entries, and loading them back must find the same colours again.
    for (int i = 0; i < 16; ++i) gs.mycolors[i] = pack_rgb(mode == 9 ? ega64_rgb(i) : standard_rgb(i));
    gui_after_mode_change(rt);
    if (m_on_switch) m_on_switch(rt, true);
}

void DosGraphics::color(Runtime& rt, int foreground, int background, uint8_t opcode) {
    Bgi& g = lib(rt);
    GraphicsState& gs = rt.gfx;
    int const model = model_of(gs);
    if (model == 2) return displayrterror(rt, 237);
    rt.forergb = foreground;
    if (model == 8 || model == 9) {
        if (foreground > gs.topcolorf) return displayrterror(rt, 1029);
        rt.backrgb = background;
        if (opcode == op::COLOR2) g.setbkcolor(background);
    }
    g.setcolor(rt.forergb);
    g.setfillstyle_solid(rt.forergb);
}

void DosGraphics::palette(Runtime& rt, int16_t attribute, double colour) {
    Bgi& g = lib(rt);
    GraphicsState& gs = rt.gfx;
    int const model = model_of(gs);
    if (model == 8 || model == 9) {
        // Only the 480-line mode's PALETTE changes the bitmap colour record.
        g.setpalette(attribute, to_int16(colour));
    } else if (model == 12) {
        uint32_t const rgb = static_cast<uint32_t>(to_int32(colour));
        if (attribute >= 0 && attribute < 256) gs.mycolors[attribute] = rgb & 0xFFFFFF;
        Dac6 const d = dac_from_rgb32(rgb);
        g.setrgbpalette(attribute, d.r, d.g, d.b);
    }
}

void DosGraphics::createfont(Runtime& rt, int16_t const (&)[14], Text const&) {
    // The DOS build keeps its one fixed font; only the pixel-addressed modes accept the
    // statement at all.
    if (rt.gfx.screenmode < 1000) displayrterror(rt, 1028);
}

void DosGraphics::cls(Runtime& rt) {
    Bgi& g = lib(rt);
    g.cleardevice();
    gui_after_screen(rt);
    // The text cursor goes home too, so that what is printed next starts at the top.
    rt.text->locate(rt, rt.menuoffsety, 0);
}

void DosGraphics::pset(Runtime& rt, int16_t x, int16_t y, int16_t colour, bool preset) {
    Bgi& g = lib(rt);
    int32_t const c = colour != omitted ? colour : preset ? rt.backrgb : rt.forergb;
    int32_t const sy = y + rt.menuoffsetybits;
    g.putpixel(x, sy, c);
    g.moveto(x, sy);
}

void DosGraphics::line(Runtime& rt, LineOperands const& op) {
    Bgi& g = lib(rt);
    int32_t const off = rt.menuoffsetybits;
    Point start{op.x1, op.y1 + off};
    if (op.x1 == omitted)
        start = {g.getx(), g.gety()};
    else if (op.step1)
        start = {g.getx() + op.x1, g.gety() + op.y1};
    Point const end = op.step2 ? Point{start.x + op.x2, start.y + op.y2} : Point{op.x2, op.y2 + off};
    int const saved = g.getcolor();
    bool const named = op.colour != omitted;
    if (named) {
        g.setcolor(op.colour);
        g.setfillstyle_solid(op.colour);  // kept after the statement
    }
    if (op.box == 0) {
        g.moveto(start.x, start.y);
        g.lineto(end.x, end.y);
    } else {
        if (op.box == 1)
            g.rectangle(start.x, start.y, end.x, end.y);
        else
            g.bar(start.x, start.y, end.x, end.y);
        g.moveto(end.x, end.y);
    }
    if (named) g.setcolor(saved);
}

void DosGraphics::circle(Runtime& rt, CircleOperands const& op) {
    Bgi& g = lib(rt);
    double const aspect = op.aspect == omitted ? static_cast<double>(rt.gfx.faspect) : op.aspect;
    int32_t rx, ry;
    if (aspect < 1) {
        rx = radius_of(op.radius);
        ry = radius_of(op.radius * aspect);
    } else {
        rx = radius_of(op.radius / aspect);
        ry = radius_of(op.radius);
    }
    Point const centre = op.step ? Point{g.getx() + op.x, g.gety() + op.y}
                                 : Point{op.x, op.y + rt.menuoffsetybits};
    double start = op.start, end = op.end;
    bool const pie_start = start < 0, pie_end = end < 0;
    start = std::fabs(start);
    end = std::fabs(end);
    if (start == omitted) start = 0;
    if (end == omitted) end = static_cast<double>(6.2832f);
    int const saved = g.getcolor();
    bool const named = op.colour != omitted;
    if (named) {
        g.setcolor(op.colour);
        g.setfillpattern(all_ones, op.colour);
    }
    g.ellipse(centre.x, centre.y, degrees(start, false), degrees(end, true), rx, ry);
    if (pie_start || pie_end) {
        ArcEnds const ends = g.getarccoords();
        if (pie_start) g.line(ends.start, centre);
        if (pie_end) g.line(ends.end, centre);
    }
    if (named) g.setcolor(saved);
    g.moveto(centre.x, centre.y);
}

void DosGraphics::paint(Runtime& rt, int16_t x, int16_t y, double paint, int16_t border) {
    Bgi& g = lib(rt);
    int const saved = g.getcolor();
    bool const named = paint != omitted;
    if (named) {
        g.setcolor(to_int16(paint));
        g.setfillpattern(all_ones, to_int16(paint));
    } else {
        paint = rt.forergb;
    }
    int32_t const edge = border == omitted ? to_int16(paint) : border;
    g.floodfill(x, y + rt.menuoffsetybits, edge);
    if (named) g.setcolor(saved);
}

void DosGraphics::get_image(Runtime& rt, RectOperands const& op, std::span<uint8_t> storage) {
    Bgi& g = lib(rt);
    int32_t const off = rt.menuoffsetybits;
    Point start{op.x1, op.y1 + off};
    if (op.step1) {
        start = {g.getx() + op.x1, g.gety() + op.y1};
        g.moveto(start.x, start.y);
    }
    Point const end = op.step2 ? Point{start.x + op.x2, start.y + op.y2} : Point{op.x2, op.y2 + off};
    // The image must fit in the array from the addressed element on.
    if (g.imagesize(start.x, start.y, end.x, end.y) > storage.size()) return displayrterror(rt, 1025);
    g.getimage(start.x, start.y, end.x, end.y, storage);
}

void DosGraphics::put_image(Runtime& rt, bool step, int16_t x, int16_t y, std::span<uint8_t const> storage,
                            uint8_t action) {
    Bgi& g = lib(rt);
    Point at{x, y + rt.menuoffsetybits};
    if (step) {
        at = {g.getx() + x, g.gety() + y};
        g.moveto(at.x, at.y);
    }
    WriteMode const op = action == 0   ? WriteMode::copy
                         : action == 1 ? WriteMode::inverted
                         : action == 2 ? WriteMode::and_
                         : action == 3 ? WriteMode::or_
                                       : WriteMode::xor_;
    if (!g.putimage(at.x, at.y, storage, op)) displayrterror(rt, 1026);
}

double DosGraphics::point(Runtime& rt, int16_t x, int16_t y) { return lib(rt).getpixel(x, y + rt.menuoffsetybits); }

double DosGraphics::point_position(Runtime& rt, int16_t n) {
    Bgi& g = lib(rt);
    return n == 0 ? g.getx() : g.gety() - rt.menuoffsetybits;
}

double DosGraphics::system_value(Runtime& rt, int16_t n) {
    Bgi& g = lib(rt);
    GraphicsState const& gs = rt.gfx;
    bool const graphics = gs.screenmode != 0;
    switch (n) {
    case 1: return graphics ? gs.imybitx : rt.rightcol;
    case 2: return graphics ? gs.imybity : rt.bottomrow;
    case 3: return graphics ? g.getmaxx() + 1 : gs.imybitx;
    case 4: return graphics ? g.getmaxy() + 1 : gs.imybity;
    case 5: return gs.topcolorf;
    case 6: return gs.topcolorb;
    case 7: return gs.screenmode >= 1000 ? gs.fakemode : gs.screenmode;
    case 10: return gs.imybitx;
    case 11: return gs.imybity;
    case 13: return dos_major;
    case 14: return dos_minor;
    case 17: return gs.topcolorf + 1.0;
    default: return 0;
    }
}

double DosGraphics::font_metric(Runtime& rt, int16_t n) {
    if (n == 1) return rt.charysize;
    if (n == 6 || n == 7) return rt.charxsize;
    return 0;
}

double DosGraphics::text_width(Runtime& rt, Text const& text) { return static_cast<double>(text.len) * rt.charxsize; }

void DosGraphics::font_name(Runtime&, Text& out) {
    std::memcpy(out.chars, "SYSTEM", 6);
    out.len = 6;
}
