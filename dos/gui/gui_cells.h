#pragma once
// The character cells the DOS menus and dialogs write: on the text screen in text mode and,
// in a graphics mode, drawn on the graphics screen as the BIOS wrote characters there (the
// ROM font of the cell size, the background colour 0). Positions are 0-based cells; in a
// graphics mode pixel positions are turned into cells by the helpers below.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/runtime.h"
#include "dos/dos_flavour.h"

namespace dos_gui {

class CellWriter {
public:
    CellWriter(Runtime& rt, DosFlavour& dos) : m_rt(rt), m_dos(dos) {}

    void put(int row, int col, uint8_t ch, uint8_t attr) {
        if (row < 0 || col < 0 || col >= columns()) return;
        m_dos.text().put_cell(m_rt, m_rt.gfx, row, col, ch, attr);
    }
    void text(int row, int col, std::string const& s, uint8_t attr) {
        for (std::size_t i = 0; i < s.size(); ++i) put(row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
    }
    void fill(int row, int col, int width, uint8_t ch, uint8_t attr) {
        for (int i = 0; i < width; ++i) put(row, col + i, ch, attr);
    }

private:
    // Cells across the screen: 80 in text mode, the pixel width in cells in graphics.
    [[nodiscard]] int columns() const {
        if (m_rt.gfx.screenmode == 0) return TextScreen::columns;
        return m_rt.gfx.imybitx / std::max<int>(m_rt.charxsize, 1);
    }
    Runtime& m_rt;
    DosFlavour& m_dos;
};

[[nodiscard]] inline bool graphics_screen(Runtime const& rt) { return rt.gfx.screenmode != 0; }
// A pixel row as the cell row whose top is at or below it (rounded up), a pixel column as
// the cell it falls in.
[[nodiscard]] inline int cell_row_up(Runtime const& rt, int y) {
    int cy = std::max<int>(rt.charysize, 1);
    return (y + cy - 1) / cy;
}
[[nodiscard]] inline int cell_col(Runtime const& rt, int x) { return x / std::max<int>(rt.charxsize, 1); }

}  // namespace dos_gui
