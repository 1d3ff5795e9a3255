#pragma once
// The text video memory of page 0 and the BIOS cursor: 80 x 25 cells, each a character byte
// and an attribute byte (bit 7 blink, bits 4-6 background, bit 3 intensity, bits 0-2
// foreground). Positions are 0-based BIOS positions. Every operation clips to the screen, so
// a print window or cursor position outside it (a scroll area larger than the screen) never
// reaches memory that is not there: such writes are simply lost, as off-page writes were.
#include <array>
#include <cstdint>

class TextScreen {
public:
    static constexpr int columns = 80, rows = 25;

    struct Rect {  // inclusive BIOS rectangle
        int top, left, bottom, right;
    };

    TextScreen() { clear({0, 0, rows - 1, columns - 1}, 7); }

    [[nodiscard]] uint8_t char_at(int row, int col) const { return cell(row, col) & 0xFF; }
    [[nodiscard]] uint8_t attr_at(int row, int col) const { return cell(row, col) >> 8; }
    [[nodiscard]] uint16_t cell(int row, int col) const {
        return on_screen(row, col) ? m_cells[row * columns + col] : 0x0720;
    }

    // BIOS video function 09h: writes at (row, col), the cursor does not move.
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        if (!on_screen(row, col)) return;
        m_cells[row * columns + col] = static_cast<uint16_t>(attr << 8 | ch);
        ++m_generation;
    }

    // BIOS video function 06h: lines 0 clears the rectangle, else it moves up by `lines` and
    // the freed rows are filled with blanks in `fill_attr`.
    void scroll_up(Rect r, int lines, uint8_t fill_attr);
    void clear(Rect r, uint8_t fill_attr) { scroll_up(r, 0, fill_attr); }

    // The BIOS cursor position may lie anywhere a program puts it; only drawing clips.
    void set_cursor(int row, int col) {
        m_cursor_row = row;
        m_cursor_col = col;
        ++m_generation;
    }
    [[nodiscard]] int cursor_row() const { return m_cursor_row; }
    [[nodiscard]] int cursor_col() const { return m_cursor_col; }

    void set_cursor_visible(bool on) {
        m_cursor_visible = on;
        ++m_generation;
    }
    [[nodiscard]] bool cursor_visible() const { return m_cursor_visible; }

    // Grows with every change, so a presenter can tell cheaply whether anything changed.
    [[nodiscard]] uint64_t generation() const { return m_generation; }

    [[nodiscard]] static bool on_screen(int row, int col) {
        return row >= 0 && row < rows && col >= 0 && col < columns;
    }

private:
    std::array<uint16_t, columns * rows> m_cells{};
    int m_cursor_row = 0, m_cursor_col = 0;
    bool m_cursor_visible = true;
    uint64_t m_generation = 0;
};
