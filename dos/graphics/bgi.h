#pragma once
// The DOS build's graphics library: a small BGI-like layer over the raster core. It keeps
// what that library kept (the driver and mode, the current position, the drawing colour,
// the fill settings, the palette registers and colour registers) and offers the calls the
// DOS statements are written against. Coordinates are screen pixels; the whole screen is
// the viewport. Colours are folded to what the mode holds (2 or 16 colours).
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/graphics/ellipse.h"
#include "core/graphics/flood_fill.h"
#include "core/graphics/framebuffer.h"
#include "core/graphics/image_block.h"
#include "core/graphics/raster.h"

// Driver and mode numbers as detection reports them and initgraph takes them.
namespace bgi {
inline constexpr int not_detected = -2;
inline constexpr int CGA = 1, EGA = 3, VGA = 9;
inline constexpr int CGAHI = 4;
inline constexpr int EGALO = 0, EGAHI = 1;
inline constexpr int VGALO = 0, VGAMED = 1, VGAHI = 2;
}  // namespace bgi

// What graphics hardware the machine has (--adapter).
enum class Adapter : uint8_t { vga, ega, cga, none };

class Bgi {
public:
    // The library draws into `screen` and keeps `shown` (the colour each number shows) in step
    // with its palette and colour registers. Until attached it draws into screens of its own.
    Bgi() = default;
    void attach(Framebuffer& screen, Palette& shown) {
        m_screen_at = &screen;
        m_shown_at = &shown;
    }

    void set_adapter(Adapter a) { m_adapter = a; }
    // The adapter's best driver and mode (bgi::not_detected and 0 without graphics).
    void detectgraph(int& driver, int& mode) const;
    // Sets the mode: the screen is cleared, the palette and colours are the mode's defaults.
    void initgraph(int driver, int mode);
    void closegraph();
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] int getmaxx() const { return m_screen_at->width() - 1; }
    [[nodiscard]] int getmaxy() const { return m_screen_at->height() - 1; }
    [[nodiscard]] int colours() const { return m_colours; }
    [[nodiscard]] int bits_per_pixel() const { return m_colours == 2 ? 1 : 4; }
    // A colour number as the mode stores it.
    [[nodiscard]] uint8_t fold(int32_t c) const {
        return m_colours == 2 ? uint8_t(c != 0) : static_cast<uint8_t>(c & 15);
    }

    void cleardevice();
    void putpixel(int32_t x, int32_t y, int32_t c);
    [[nodiscard]] int getpixel(int32_t x, int32_t y) const;
    void moveto(int32_t x, int32_t y);
    void moverel(int32_t dx, int32_t dy) { moveto(m_cp.x + dx, m_cp.y + dy); }
    void lineto(int32_t x, int32_t y);
    void linerel(int32_t dx, int32_t dy) { lineto(m_cp.x + dx, m_cp.y + dy); }
    void line(Point a, Point b);
    [[nodiscard]] int32_t getx() const { return m_cp.x; }
    [[nodiscard]] int32_t gety() const { return m_cp.y; }
    void rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void bar(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void bar3d(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depth, bool topflag);
    // Angles in degrees; getarccoords gives the centre and end points of the last one.
    void ellipse(int32_t x, int32_t y, int32_t stangle, int32_t endangle, int32_t xradius, int32_t yradius);
    [[nodiscard]] ArcEnds getarccoords() const;
    void floodfill(int32_t x, int32_t y, int32_t border);

    // Image blocks (core/graphics/image_block.h) in the mode's pixel size.
    [[nodiscard]] size_t imagesize(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    void getimage(int32_t left, int32_t top, int32_t right, int32_t bottom, std::span<uint8_t> out) const;
    // False when the block is shorter than its header says.
    [[nodiscard]] bool putimage(int32_t left, int32_t top, std::span<uint8_t const> block, WriteMode op);

    void setcolor(int32_t c) { m_colour = fold(c); }
    [[nodiscard]] int getcolor() const { return m_colour; }
    void setfillstyle_solid(int32_t c) { m_fill = FillStyle::solid(fold(c)); }
    void setfillpattern(std::array<uint8_t, 8> const& rows, int32_t c) { m_fill = FillStyle::user(rows, fold(c)); }
    // The fill settings as they are, to be put back after drawing with others.
    [[nodiscard]] FillStyle const& getfillsettings() const { return m_fill; }
    void setfillsettings(FillStyle const& f) { m_fill = f; }
    // Palette register 0 takes the colour value that colour c has by default.
    void setbkcolor(int32_t c);
    // Palette register `n` (0..15) takes colour value `v` (0..15 on 200-line screens, 0..63
    // on 350-line ones; on 480-line screens the number of a colour register).
    void setpalette(int32_t n, int32_t v);
    // Colour register n (0..255) of a 480-line screen, 6 bits per component.
    void setrgbpalette(int32_t n, int32_t r, int32_t g, int32_t b);

    [[nodiscard]] int textwidth(std::string_view s) const { return 8 * static_cast<int>(s.size()); }
    void outtextxy(int32_t x, int32_t y, std::string_view s);

private:
    void refresh_shown();
    [[nodiscard]] Raster raster() { return Raster(*m_screen_at); }

    Framebuffer m_own_screen;
    Palette m_own_palette;
    Framebuffer* m_screen_at = &m_own_screen;
    Palette* m_shown_at = &m_own_palette;
    FloodFill m_flood;
    Adapter m_adapter = Adapter::vga;
    bool m_active = false;
    int m_driver = 0, m_mode = 0, m_colours = 16;
    Point m_cp;
    uint8_t m_colour = 15;
    FillStyle m_fill = FillStyle::solid(15);
    // The last arc; its end points are worked out only when asked for.
    struct {
        Point centre;
        int32_t start = 0, end = 0, rx = 0, ry = 0;
    } m_arc;
    std::array<int, 16> m_registers{};   // palette registers
    std::array<Rgb, 256> m_dac{};        // colour registers of the 480-line screen
    // The block PUT drew last, as it was and unpacked: a program that puts one sprite again
    // and again has it unpacked once.
    std::vector<uint8_t> m_put_block, m_put_pixels;
    int m_put_bits = 0;
};
