#pragma once
// Helpers of the GUI tests in graphics modes: run a listing headless with scripted keys and
// mouse and take the screenshot it ends with; colour numbers of its pixels (the default
// palette of the 16-colour modes).
#include <string>
#include <vector>

#include "core/graphics/colour_tables.h"
#include "core/graphics/rom_fonts.h"
#include "tests/e2e/gui_support.h"
#include "tests/support/png_reader.h"

struct GraphicsRun {
    ConsoleRun console;  // exit code, standard error and the text screen at the end
    ScreenImage shot;    // the screen at the end (the graphics screen while one is shown)
};

inline GraphicsRun run_graphics(std::string const& listing, std::string const& keys,
                                std::vector<std::string> extra = {}, std::string workdir = "") {
    std::string dir = workdir.empty() ? make_temp_dir() : workdir;
    std::string shot = make_temp_dir() + "/shot.png";
    extra.insert(extra.end(), {"--screenshot", shot});
    GraphicsRun run;
    run.console = run_gui(listing, keys, extra, dir);
    run.shot = read_png(shot);
    return run;
}

// The colour number (0..15, the default palette: the 350-line screen's registers select
// from its 64 colours) a pixel shows; -1 for another colour or a pixel off the picture.
inline int colour_at(ScreenImage const& shot, int x, int y) {
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return -1;
    uint32_t rgb = shot.at(x, y);
    for (int c = 0; c < 16; ++c) {
        Rgb s = shot.height == 350 ? ega64_rgb(ega_default_register(c)) : standard_rgb(c);
        if (rgb == (uint32_t(s.r) << 16 | uint32_t(s.g) << 8 | s.b)) return c;
    }
    return -1;
}

// How many pixels of the rectangle (inclusive) show colour c.
inline int count_in(ScreenImage const& shot, Rect r, int c) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) n += colour_at(shot, x, y) == c;
    return n;
}

// Empty when both pictures are the same; else where they first differ.
inline std::string first_difference(ScreenImage const& a, ScreenImage const& b) {
    if (a.width != b.width || a.height != b.height) return "the sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Whether the cells from (row, col) show `text` as the menus and dialogs write it on a
// graphics screen: the ROM font of the cell height, set bits in colour fg, clear bits in
// colour bg. `inner_rows`: the top and bottom pixel rows of each cell are not looked at (the
// menu bar draws its edges over them).
inline bool shows_cells(ScreenImage const& shot, int row, int col, std::string const& text, int fg, int bg,
                        int cell_height = 16, bool inner_rows = false) {
    BitmapFont font = rom_font_for_cell(cell_height);
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint8_t const* glyph = font.glyph(static_cast<uint8_t>(text[i]));
        for (int y = inner_rows ? 1 : 0; y < font.height - (inner_rows ? 1 : 0); ++y)
            for (int x = 0; x < 8; ++x) {
                int want = (glyph[y] & (0x80 >> x)) ? fg : bg;
                if (colour_at(shot, (col + static_cast<int>(i)) * 8 + x, row * cell_height + y) != want) return false;
            }
    }
    return true;
}
