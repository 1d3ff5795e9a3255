#pragma once
// The character cells the DOS menus and dialogs write, in one colour pair: on the text
// screen in the pair's attribute, and on a graphics screen drawn in the ROM font of the cell
// size, the text colour on the back colour (as the buttons' texts are, so that a text sits
// on its menu bar, dialog or list instead of on black). Positions are 0-based cells; the
// helpers below turn graphics pixel positions into cells.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/runtime.h"
#include "dos/dos_flavour.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/text_cells.h"

namespace dos_gui {

[[nodiscard]] inline bool graphics_screen(Runtime const& rt) { return rt.gfx.screenmode != 0; }

class CellWriter {
public:
    CellWriter(Runtime& rt, DosFlavour& dos, int fore, int back)
        : m_rt(rt), m_dos(dos), m_attr(pair_attribute(rt, fore, back)) {
        Bgi& lib = dos.graphics().lib(rt);
        m_fg = lib.fold(m_attr & 15);
        m_bg = lib.fold(back);
    }

    void put(int row, int col, uint8_t ch) {
        if (row < 0 || col < 0 || col >= columns()) return;
        if (graphics_screen(m_rt))
            text_cells::put_pixels(m_rt.gfx, m_rt.charxsize, m_rt.charysize, row, col, ch, m_fg, m_bg);
        else
            m_dos.text().screen.put(row, col, ch, m_attr);
    }
    void text(int row, int col, std::string const& s) {
        for (std::size_t i = 0; i < s.size(); ++i) put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]));
    }
    void fill(int row, int col, int width, uint8_t ch) {
        for (int i = 0; i < width; ++i) put(row, col + i, ch);
    }

private:
    // Cells across the screen: 80 in text mode, the pixel width in cells in graphics.
    [[nodiscard]] int columns() const {
        if (!graphics_screen(m_rt)) return TextScreen::columns;
        return m_rt.gfx.imybitx / std::max<int>(m_rt.charxsize, 1);
    }
    Runtime& m_rt;
    DosFlavour& m_dos;
    uint8_t m_attr = 0, m_fg = 0, m_bg = 0;
};

// A pixel row as the cell row whose top is at or below it (rounded up), a pixel column as
// the cell it falls in.
[[nodiscard]] inline int cell_row_up(Runtime const& rt, int y) {
    int cy = std::max<int>(rt.charysize, 1);
    return (y + cy - 1) / cy;
}
[[nodiscard]] inline int cell_col(Runtime const& rt, int x) { return x / std::max<int>(rt.charxsize, 1); }

}  // namespace dos_gui
