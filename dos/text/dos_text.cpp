#include "dos/text/dos_text.h"

#include "core/console/console_state.h"
#include "core/graphics/glyphs.h"
#include "core/graphics/graphics_state.h"
#include "core/graphics/rom_fonts.h"
#include "dos/text/bios_keys.h"
#include "present/presenter.h"

namespace {

// The print window in BIOS coordinates.
TextScreen::Rect window_of(ConsoleState const& cs) {
    return {cs.iminrow - 1, cs.imincol - 1, cs.imaxrow - 1, cs.imaxcol - 1};
}

}  // namespace

void DosText::changed() {
    if (m_presenter) m_presenter->changed(screen);
}

namespace {

// A window of cells as the pixels it covers on the graphics screen.
Rect pixels_of(ConsoleState const& cs, TextScreen::Rect w) {
    int32_t const cw = cs.charxsize, ch = cs.charysize;
    return {w.left * cw, w.top * ch, (w.right + 1) * cw - 1, (w.bottom + 1) * ch - 1};
}

}  // namespace

void DosText::put_cell(ConsoleState const& cs, GraphicsState& gs, int row, int col, uint8_t ch, uint8_t attribute) {
    if (gs.screenmode == 0) return screen.put(row, col, ch, attribute);
    // The foreground is the attribute's low four bits (one bit's worth on a 2-colour
    // screen); bit 7 draws the character XORed onto what is there. The cell's background is
    // colour 0.
    uint8_t const fg = mode_colour_count(gs) == 2 ? uint8_t((attribute & 15) != 0) : uint8_t(attribute & 15);
    Raster r(gs.screen);
    draw_glyph(r, {col * cs.charxsize, row * cs.charysize}, rom_font_for_cell(cs.charysize), ch, fg, 0,
               attribute & 0x80 ? GlyphMode::xor_ : GlyphMode::opaque);
}

void DosText::scroll_window(ConsoleState const& cs, GraphicsState& gs, TextScreen::Rect w, uint8_t fill) {
    if (gs.screenmode == 0) return screen.scroll_up(w, 1, fill);
    Raster(gs.screen).scroll_up(pixels_of(cs, w), cs.charysize, 0);
}

void DosText::clear_window(ConsoleState const& cs, GraphicsState& gs, TextScreen::Rect w, uint8_t fill) {
    if (gs.screenmode == 0) return screen.clear(w, fill);
    Rect const p = pixels_of(cs, w);
    Raster(gs.screen).bar({p.left, p.top}, {p.right, p.bottom}, FillStyle::solid(0));
}

void DosText::cls(ConsoleState const& cs, uint8_t attribute) {
    screen.clear({cs.menuoffsety, 0, TextScreen::rows - 1, TextScreen::columns - 1}, attribute);
    screen.set_cursor(cs.menuoffsety, 0);
    changed();
}

uint16_t DosText::csrlin() const {
    return static_cast<uint16_t>((screen.cursor_row() & 0xFF) << 8 | (screen.cursor_col() & 0xFF));
}

void DosText::locate(int row, int col) {
    screen.set_cursor(row, col);
    changed();
}

int16_t DosText::cprint2(ConsoleState const& cs, GraphicsState& gs, uint8_t attribute, uint8_t ch, int16_t state) {
    TextScreen::Rect w = window_of(cs);
    uint8_t fill = gs.screenmode == 0 ? attribute : 0;
    if (m_presenter) m_presenter->character(ch);
    bool line_end = ch == 13 || ch == 10;
    if (state == 1) {
        scroll_window(cs, gs, w, fill);
        screen.set_cursor(w.bottom, w.left);
        if (line_end) {
            changed();
            return 0;
        }
    } else if (state == 2 && line_end) {
        return 0;  // the wrap already started the new line
    }
    int row = screen.cursor_row(), col = screen.cursor_col();
    int16_t result = 0;
    switch (ch) {
    case 13:
    case 10:
        ++row;
        col = w.left;
        // A cursor left below the window (the window was made smaller) comes back to its
        // bottom row instead of walking off the screen.
        if (row >= cs.imaxrow) {
            scroll_window(cs, gs, w, fill);
            row = w.bottom;
        }
        break;
    case 7:
        if (m_presenter) m_presenter->bell();
        return 0;
    case 29:
        if (col > w.left) --col;
        break;
    case 30:
        if (row > w.top) --row;
        break;
    case 31:
        if (row < w.bottom) ++row;
        break;
    case 11:
        row = w.top;
        col = w.left;
        break;
    case 12:
        clear_window(cs, gs, w, fill);
        row = w.top;
        col = w.left;
        break;
    default:
        put_cell(cs, gs, row, col, ch == 28 ? ' ' : ch, attribute);
        if (row == w.bottom && col == w.right) {
            changed();
            return 1;  // the scroll waits for the next character
        }
        if (++col > w.right) {
            ++row;
            col = w.left;
            result = 2;
        }
        break;
    }
    screen.set_cursor(row, col);
    changed();
    return result;
}

void DosText::take_keys() {
    InputQueue& q = events();
    while (InputEvent const* e = q.peek()) {
        if (e->kind == InputEvent::Kind::key) {
            if (keys.full()) return;
            if (uint16_t word = bios_key::word_of(e->key); word != 0) keys.push(word);
        } else if (e->kind == InputEvent::Kind::mouse) {
            if (m_mouse_polled) return;
            if (m_mouse) m_mouse->apply(e->mouse);
        }
        (void)q.pop();
    }
}

uint16_t DosText::getch() {
    if (keys.empty() && m_presenter) {
        m_presenter->poll_input(screen, events());
        take_keys();
    }
    return keys.pop();
}

uint16_t DosText::testch() {
    if (keys.empty() && m_presenter) {
        m_presenter->poll_input(screen, events());
        take_keys();
    }
    return keys.peek();
}

void DosText::setcursor(ConsoleState& cs, int16_t rtresult) {
    cs.cursorflag = rtresult != 0 ? 1 : 0;
    screen.set_cursor_visible(rtresult != 0);
    changed();
}

void DosText::set_pointer(bool visible, int row, int col) {
    bool same = m_pointer_drawn == visible && (!visible || (row == m_pointer_row && col == m_pointer_col));
    if (same) return;
    if (m_pointer_drawn) {
        // A program that wrote over the pointer's cell without hiding it first owns the cell
        // now; only the driver's own drawing is taken away.
        if (screen.cell(m_pointer_row, m_pointer_col) == m_pointer_cell)
            screen.put(m_pointer_row, m_pointer_col, static_cast<uint8_t>(m_under_pointer & 0xFF),
                       static_cast<uint8_t>(m_under_pointer >> 8));
        m_pointer_drawn = false;
    }
    if (visible && TextScreen::on_screen(row, col)) {
        m_under_pointer = screen.cell(row, col);
        m_pointer_cell = static_cast<uint16_t>(m_under_pointer ^ 0xFF00);  // screen mask FFFF, cursor mask FF00
        screen.put(row, col, static_cast<uint8_t>(m_pointer_cell & 0xFF), static_cast<uint8_t>(m_pointer_cell >> 8));
        m_pointer_drawn = true;
        m_pointer_row = row;
        m_pointer_col = col;
    }
    changed();
}
