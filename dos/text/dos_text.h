#pragma once
// The DOS text back end: the small screen and keyboard routines that everything above them
// (PRINT, INPUT, INKEY$, later the menus and dialogs) is written against. They act on the
// video memory model and the BIOS keyboard buffer; a presenter shows the one and fills the
// other. Positions are 0-based BIOS positions unless a name says otherwise.
#include <cstdint>

#include "core/gui/mouse_driver.h"
#include "core/platform/input_queue.h"
#include "dos/text/key_buffer.h"
#include "core/console/text_screen.h"

struct ConsoleState;
struct GraphicsState;
class Presenter;

class DosText {
public:
    TextScreen screen;
    KeyBuffer keys;

    // The runtime's input queue, which the presenter reports into (a queue of its own until
    // one is given).
    void set_events(InputQueue* events) { m_events = events; }
    [[nodiscard]] InputQueue& events() { return m_events ? *m_events : m_own_events; }
    // Moves the key events at the front of the input queue into the BIOS buffer as key words,
    // while it has room. Other events are not the keyboard's: the DOS mouse comes from its
    // own driver.
    void take_keys();
    // Mouse events in the input queue: while the program polls the mouse, key reads stop at
    // one (a poll takes it); otherwise they apply it to `mouse` on the way to the next key.
    void set_mouse(MouseDriver* mouse, bool polled) {
        m_mouse = mouse;
        m_mouse_polled = polled;
    }

    // The presenter is told about every change and asked for keys; null: nobody watches.
    void set_presenter(Presenter* p) { m_presenter = p; }
    [[nodiscard]] Presenter* presenter() const { return m_presenter; }

    // cls: clears rows menuoffsety .. 24, all columns, and puts the cursor at the start of
    // the first row below the menu bar.
    void cls(ConsoleState const& cs, uint8_t attribute);
    // csrlin: row in the high byte, column in the low byte.
    [[nodiscard]] uint16_t csrlin() const;
    void locate(int row, int col);
    // The character operation with the deferred scroll; returns the new deferred-scroll state.
    // In a graphics mode the cells are drawn on the graphics screen instead, in the ROM font
    // of the mode's cell size, as the BIOS wrote characters there.
    int16_t cprint2(ConsoleState const& cs, GraphicsState& gs, uint8_t attribute, uint8_t ch, int16_t state);
    // Next key word without waiting (0 when none); testch leaves it in the buffer.
    uint16_t getch();
    uint16_t testch();
    void setcursor(ConsoleState& cs, int16_t rtresult);
    // The mouse pointer in text mode, as the driver draws it: the attribute of the cell under
    // it inverted in video memory, the cell put back when the pointer hides or moves.
    void set_pointer(bool visible, int row, int col);

private:
    void changed();
    // The cell operations of the text screen or, in a graphics mode, of the graphics screen.
    void put_cell(ConsoleState const& cs, GraphicsState& gs, int row, int col, uint8_t ch, uint8_t attribute);
    void scroll_window(ConsoleState const& cs, GraphicsState& gs, TextScreen::Rect w, uint8_t fill);
    void clear_window(ConsoleState const& cs, GraphicsState& gs, TextScreen::Rect w, uint8_t fill);
    Presenter* m_presenter = nullptr;
    InputQueue* m_events = nullptr;
    InputQueue m_own_events;
    MouseDriver* m_mouse = nullptr;
    bool m_mouse_polled = false;
    bool m_pointer_drawn = false;
    int m_pointer_row = 0, m_pointer_col = 0;
    uint16_t m_under_pointer = 0, m_pointer_cell = 0;
};
