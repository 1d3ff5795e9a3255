#pragma once
// The graphics statements as each flavour carries them out. The core reads every operand
// (so the code position is right whatever happens), checks what both flavours check (text
// mode, the array kind of GET and PUT), and hands the values over here; dos/ draws through
// its BGI-like layer, win/ will draw through its GDI-like one. Coordinates are as the
// program wrote them (16-bit), before any menu-bar offset; 32001 marks an omitted value.
#include <cstdint>
#include <span>

struct Runtime;
struct Text;

inline constexpr int16_t omitted = 32001;

struct LineOperands {
    bool step1 = false;
    int16_t x1 = 0, y1 = 0;
    bool step2 = false;
    int16_t x2 = 0, y2 = 0;
    int16_t colour = omitted;
    uint8_t box = 0;  // 0 line, 1 box, 2 filled box
};

struct CircleOperands {
    bool step = false;
    int16_t x = 0, y = 0;
    double radius = 0;
    int16_t colour = omitted;
    double start = omitted, end = omitted, aspect = omitted;
};

struct RectOperands {  // GET's two corners
    bool step1 = false;
    int16_t x1 = 0, y1 = 0;
    bool step2 = false;
    int16_t x2 = 0, y2 = 0;
};

class GraphicsFlavour {
public:
    virtual ~GraphicsFlavour() = default;

    virtual void screen(Runtime& rt, int16_t mode, int16_t palette_size, int16_t entry_flag) = 0;
    // COLOR while a graphics mode is on; `opcode` 22 (foreground only) or 228.
    virtual void color(Runtime& rt, int foreground, int background, uint8_t opcode) = 0;
    // PALETTE, in any mode.
    virtual void palette(Runtime& rt, int16_t attribute, double colour) = 0;
    // CLS while a graphics mode is on.
    virtual void cls(Runtime& rt) = 0;

    // The drawing statements; the caller has checked that a graphics mode is on.
    virtual void pset(Runtime& rt, int16_t x, int16_t y, int16_t colour, bool preset) = 0;
    virtual void line(Runtime& rt, LineOperands const& op) = 0;
    virtual void circle(Runtime& rt, CircleOperands const& op) = 0;
    virtual void paint(Runtime& rt, int16_t x, int16_t y, double paint, int16_t border) = 0;
    // GET into `storage` (the array's bytes from the addressed element to the array's end);
    // PUT from it. Each raises its own error when the image does not fit.
    virtual void get_image(Runtime& rt, RectOperands const& op, std::span<uint8_t> storage) = 0;
    virtual void put_image(Runtime& rt, bool step, int16_t x, int16_t y, std::span<uint8_t const> storage,
                           uint8_t action) = 0;

    // The statements of fonts, window placement and off-screen surfaces (the DOS build reads
    // their operands and does next to nothing).
    virtual void position(Runtime& rt, int16_t x, int16_t y, int16_t width, int16_t height, int16_t flags) = 0;
    virtual void createfont(Runtime& rt, int16_t const (&values)[14], Text const& face) = 0;
    virtual void selectfont(Runtime& rt, int16_t number) = 0;
    virtual void createbitmap(Runtime& rt, int16_t number, int16_t unused, int16_t width, int16_t height) = 0;
    virtual void selectbitmap(Runtime& rt, int16_t number) = 0;
    virtual void copybits(Runtime& rt, int16_t const (&values)[8], double operation) = 0;

    // POINT(x, y), POINT(n); the caller has checked that a graphics mode is on.
    [[nodiscard]] virtual double point(Runtime& rt, int16_t x, int16_t y) = 0;
    [[nodiscard]] virtual double point_position(Runtime& rt, int16_t n) = 0;

    // SYSTEM(n), the font metric function, the text width of `length` characters, FONT$.
    [[nodiscard]] virtual double system_value(Runtime& rt, int16_t n) = 0;
    [[nodiscard]] virtual double font_metric(Runtime& rt, int16_t n) = 0;
    [[nodiscard]] virtual double text_width(Runtime& rt, Text const& text) = 0;
    virtual void font_name(Runtime& rt, Text& out) = 0;
};
