#pragma once
// What differs between the DOS-flavoured and the Windows-flavoured run-time. The core calls
// these operations and the flavour's devices; dos/ (and later win/) implement them, and
// tests may supply fakes. Both flavours are compiled into every build; the program or the
// test picks one at start-up and binds it to the runtime once (bind_flavour).
#include <cstdint>
#include <string>

#include "core/platform/flavour_traits.h"
#include "core/platform/graphics_flavour.h"
#include "core/platform/input_queue.h"
#include "core/platform/printer.h"
#include "core/platform/text_device.h"

struct Runtime;
struct DialogRequest;

// A mouse position and the button bits (1 left, 2 right, 4 middle).
struct MouseReading {
    int16_t x = 0, y = 0;
    uint16_t buttons = 0;
};
class ComDriver;

enum class FlavourKind : uint8_t { dos, windows };

class Flavour {
public:
    virtual ~Flavour() = default;
    [[nodiscard]] virtual FlavourKind kind() const = 0;
    // The program's name, before its notes on standard error.
    [[nodiscard]] virtual char const* program_name() const { return "kqrun"; }
    // The facts of the program model in which the flavours differ (flavour_traits.h).
    [[nodiscard]] virtual FlavourTraits const& traits() const = 0;

    // The program is loaded and about to run (the flavour's own start-up settings).
    virtual void start(Runtime&) {}
    // Start-up failure (kqerror): DOS prints "Error #<n>" and a line break on standard output.
    virtual void kqerror(Runtime& rt, unsigned number) = 0;
    // Untrapped run-time error report, before cleanup and exit.
    virtual void report_runtime_error(Runtime& rt, unsigned number, unsigned position) = 0;
    // Ends queued sound, closes every file, releases the screen. Safe to call more than once.
    virtual void cleanup(Runtime& rt) = 0;

    // Between statements, when the poll point fires (core/interp/attention.h): the flavour
    // looks at what happened meanwhile (the mouse, the sound queue, the window's messages)
    // and may run a nested routine (run_nested). Returns true when the run must end before
    // the next statement (the window was closed). The default has nothing to look at.
    [[nodiscard]] virtual bool poll(Runtime&) { return false; }

    // The keyboard in the flavour's own key form. INKEY$'s key: 0 when none is waiting (it
    // never waits), 1..255 a character, 1000 + scan code an extended key.
    [[nodiscard]] virtual int inkey(Runtime&) { return 0; }
    // The line editor's key reader (getonechar): waits for a key. Returns a character code,
    // 1075, 1077 or 1083 for Left, Right and Delete, and 13 or 10013 when the line ends
    // (10013: a button was used). A flavour that can never get a key ends the run.
    [[nodiscard]] virtual int getonechar(Runtime&) { return 13; }
    // getonechar for the INPUT line editor, which shows an input cursor at the text cursor
    // while it waits in the graphics modes (text mode has the hardware cursor).
    [[nodiscard]] virtual int getonechar_at_cursor(Runtime& rt) { return getonechar(rt); }

    // Bound to a runtime (bind_flavour): the flavour may keep what it needs of it, such as
    // the input queue its presenter reports into.
    virtual void attach(Runtime&) {}

    // The devices of this flavour; the defaults are null drivers.
    [[nodiscard]] virtual TextDevice& text_device() { return m_null_text; }
    [[nodiscard]] virtual Printer& printer() { return m_null_printer; }
    // The driver of the COM channels; null in a flavour that has none (OPEN of a COM
    // channel then fails as a port that cannot be started).
    [[nodiscard]] virtual ComDriver* comdriver() { return nullptr; }

    // The mouse. The defaults: no mouse at all.
    // MOUSEON's driver part: reset, the pointer shape for the mode, the pointer shown; false
    // when no mouse is there.
    [[nodiscard]] virtual bool mouse_reset(Runtime&) { return false; }
    // One poll of the mouse for MOUSEX, MOUSEY and MOUSEB: takes at most one waiting mouse
    // event, then gives the position as those functions return it and the button bits.
    [[nodiscard]] virtual MouseReading mouse_poll(Runtime&) { return {}; }
    // Hide and show the pointer around screen writes (dcursoroff / dcursoron).
    virtual void dcursoroff(Runtime&) {}
    virtual void dcursoron(Runtime&) {}

    // Buttons, menus and dialogs: the DOS build draws its own, the Windows build makes
    // controls. The core keeps the tables and calls these for the screen side.
    // Draw (or create) the button in `slot`; `highlight` equal to slot draws it focused.
    virtual void wrtcbutton(Runtime&, int /*slot*/, int /*highlight*/) {}
    // BUTTON 12 (remove), 13 (mark), 14 (clear) on a slot in use.
    virtual void buttonstuff(Runtime&, int /*slot*/, int /*opcode*/) {}
    // The menu bar after MAINMENU, SCREEN and CLS.
    virtual void redrawmainmenu(Runtime&) {}
    // Runs a DIALOG whose controls are parsed into the dialog tables; returns when it closes.
    virtual void rundialog(Runtime&, DialogRequest const&) {}

    // The graphics statements; null while the flavour carries none (they end with 999).
    [[nodiscard]] virtual GraphicsFlavour* graphics_flavour() { return nullptr; }

private:
    NullTextDevice m_null_text;
    NullPrinter m_null_printer;
};

// Makes `flavour` the runtime's back end, with its traits and devices: the one place where
// a runtime learns its flavour, so that the two cannot disagree.
void bind_flavour(Runtime& rt, Flavour& flavour);
