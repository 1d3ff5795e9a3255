#pragma once
// The graphics statements of the DOS build, carried out through its BGI-like layer: SCREEN
// with the adapter's modes, COLOR, PALETTE and CLS in graphics, the drawing statements with
// the menu bar's offset, GET and PUT, and the values SYSTEM and the font functions report.
#include <functional>

#include "core/platform/graphics_flavour.h"
#include "dos/graphics/bgi.h"

struct GraphicsState;

class DosGraphics : public GraphicsFlavour {
public:
    void set_adapter(Adapter a) { m_bgi.set_adapter(a); }
    // Called after every change between the text screen and a graphics screen (true: now
    // graphics), so that the presenter can follow.
    void on_switch(std::function<void(Runtime&, bool)> f) { m_on_switch = std::move(f); }
    // The graphics library, drawing on the runtime's screen.
    [[nodiscard]] Bgi& lib(Runtime& rt);

    void screen(Runtime& rt, int16_t mode, int16_t palette_size, int16_t entry_flag) override;
    void color(Runtime& rt, int foreground, int background, uint8_t opcode) override;
    void palette(Runtime& rt, int16_t attribute, double colour) override;
    void cls(Runtime& rt) override;
    void pset(Runtime& rt, int16_t x, int16_t y, int16_t colour, bool preset) override;
    void line(Runtime& rt, LineOperands const& op) override;
    void circle(Runtime& rt, CircleOperands const& op) override;
    void paint(Runtime& rt, int16_t x, int16_t y, double paint, int16_t border) override;
    void get_image(Runtime& rt, RectOperands const& op, std::span<uint8_t> storage) override;
    void put_image(Runtime& rt, bool step, int16_t x, int16_t y, std::span<uint8_t const> storage,
                   uint8_t action) override;
    void position(Runtime&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void createfont(Runtime& rt, int16_t const (&values)[14], Text const& face) override;
    void selectfont(Runtime&, int16_t) override {}
    void createbitmap(Runtime&, int16_t, int16_t, int16_t, int16_t) override {}
    void selectbitmap(Runtime&, int16_t) override {}
    void copybits(Runtime&, int16_t const (&)[8], double) override {}
    [[nodiscard]] double point(Runtime& rt, int16_t x, int16_t y) override;
    [[nodiscard]] double point_position(Runtime& rt, int16_t n) override;
    [[nodiscard]] double system_value(Runtime& rt, int16_t n) override;
    [[nodiscard]] double font_metric(Runtime& rt, int16_t n) override;
    [[nodiscard]] double text_width(Runtime& rt, Text const& text) override;
    void font_name(Runtime& rt, Text& out) override;

private:
    void to_text_mode(Runtime& rt);
    // The colour model of the screen: mode 8, 9 or 12 (mode 1000 follows its fake mode).
    [[nodiscard]] static int model_of(GraphicsState const& gs);

    Bgi m_bgi;
    std::function<void(Runtime&, bool)> m_on_switch;
};
