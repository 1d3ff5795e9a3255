#pragma once
// The DOS flavour of the run-time: the text back end over the video memory model and the
// BIOS keyboard buffer, a presenter that shows them, the printer file, reports on standard
// output and cleanup on every exit path.
#include <csignal>
#include <memory>
#include <string>

#include "core/gui/mouse_driver.h"
#include "core/graphics/glyphs.h"
#include "core/platform/flavour.h"
#include "core/platform/stop_wait.h"
#include "dos/serial/uart_driver.h"
#include "dos/graphics/dos_graphics.h"
#include "dos/text/dos_text.h"
#include "dos/text/input_script.h"

class Presenter;
class FramebufferSource;
class GraphicsPointer;
struct DkqOptions;

class DosFlavour : public Flavour, public TextDevice {
public:
    // Starts headless with no keys: nothing is drawn and a wait for a key ends the run.
    DosFlavour();
    ~DosFlavour() override;
    DosFlavour(DosFlavour const&) = delete;
    DosFlavour& operator=(DosFlavour const&) = delete;

    [[nodiscard]] FlavourKind kind() const override { return FlavourKind::dos; }
    [[nodiscard]] FlavourTraits const& traits() const override { return dos_traits; }
    [[nodiscard]] char const* program_name() const override { return "dkqrun"; }
    void start(Runtime& rt) override;
    void kqerror(Runtime& rt, unsigned number) override;
    void report_runtime_error(Runtime& rt, unsigned number, unsigned position) override;
    void cleanup(Runtime& rt) override;

    int16_t cprint2(Runtime& rt, uint8_t attribute, uint8_t ch, int16_t state) override;
    void cls(Runtime& rt, uint8_t attribute) override;
    [[nodiscard]] int32_t csrlin2(Runtime& rt) override;
    void locate(Runtime& rt, int row, int col) override;
    void setcursor(Runtime& rt, int16_t rtresult) override;
    void procbeep(Runtime& rt) override;
    [[nodiscard]] int inkey(Runtime& rt) override;
    [[nodiscard]] int getonechar(Runtime& rt) override;
    [[nodiscard]] int getonechar_at_cursor(Runtime& rt) override;
    void output_at_rest(Runtime& rt) override;
    [[nodiscard]] bool poll(Runtime& rt) override;
    void console_suspend(Runtime& rt) override;
    void console_resume(Runtime& rt) override;
    [[nodiscard]] ComDriver* comdriver() override { return &m_com; }

    void attach(Runtime& rt) override;
    [[nodiscard]] TextDevice& text_device() override { return *this; }
    [[nodiscard]] Printer& printer() override { return m_printer; }
    [[nodiscard]] GraphicsFlavour* graphics_flavour() override { return &m_graphics; }

    [[nodiscard]] bool mouse_reset(Runtime& rt) override;
    [[nodiscard]] MouseReading mouse_poll(Runtime& rt) override;
    void dcursoroff(Runtime& rt) override;
    void dcursoron(Runtime& rt) override;
    void wrtcbutton(Runtime& rt, int slot, int highlight) override;
    void buttonstuff(Runtime& rt, int slot, int opcode) override;
    void redrawmainmenu(Runtime& rt) override;
    void rundialog(Runtime& rt, DialogRequest const& request) override;

    // The machine as the DOS menus and dialogs use it.
    // One poll point: takes at most one waiting mouse event (once the mouse is on).
    void poll_point(Runtime& rt);
    // The driver's state as it is (INT 33h function 3), without taking an event.
    [[nodiscard]] MouseReading mouse_state() const { return {m_mouse.x(), m_mouse.y(), m_mouse.buttons()}; }
    // The next poll takes no event, so that the state seen last is seen once more: a click
    // that ended an INPUT line reaches the program's next INKEY$ as a held button would.
    void hold_mouse_once() { m_hold_mouse = true; }
    // The last INKEY$ key came from a click on a button (not from the keyboard).
    [[nodiscard]] bool last_key_was_click() const { return m_last_key_clicked; }
    // The next BIOS key word without waiting: removed (read_key) or left (peek_key); 0: none.
    [[nodiscard]] uint16_t read_key(Runtime& rt);
    [[nodiscard]] uint16_t peek_key(Runtime& rt);
    // Nothing happened in a loop that must wait for input: wait a moment for some. Ends the
    // run as Ctrl-Break does when no input can ever come.
    void wait_for_input(Runtime& rt);
    // The text screen was drawn on directly.
    void text_changed();

    // Set-up: the scripted input of --keys, and whether a mouse may be there (--no-mouse:
    // never).
    void set_script(InputScript script) {
        m_script = std::move(script);
        m_scripted_mouse = m_script.drives_mouse();
        present_mouse();
    }
    void set_mouse_allowed(bool on) {
        m_mouse_allowed = on;
        present_mouse();
    }

    // Set-up before the run.
    void set_presenter(std::unique_ptr<Presenter> presenter);
    // What the presenter's waits watch for a stop (the run's attention and wake pipe).
    void set_stop(StopSource stop);
    void set_printer_path(std::string path) { m_printer.set_path(std::move(path)); }
    // When the run ends, the text screen (UTF-8) and its attributes (hex) go to these files.
    void set_dumps(std::string screen_file, std::string attribute_file) {
        m_screen_dump = std::move(screen_file);
        m_attr_dump = std::move(attribute_file);
    }

    // What graphics hardware SCREEN finds (--adapter).
    void set_adapter(Adapter a) { m_graphics.set_adapter(a); }
    // When the run ends, the screen goes to this PNG file: the graphics screen at its pixel
    // size, the text screen drawn with `font`.
    void set_screenshot(std::string png_file, BitmapFont font) {
        m_screenshot = std::move(png_file);
        m_font = font;
    }

    [[nodiscard]] DosText& text() { return m_text; }
    [[nodiscard]] UartComDriver& uart() { return m_com; }
    [[nodiscard]] DosGraphics& graphics() { return m_graphics; }
    [[nodiscard]] Presenter& presenter() { return *m_presenter; }

private:
    // Moves scripted keys into the BIOS buffer (applying leading mouse events while the
    // mouse is off).
    void feed_script(Runtime& rt);
    // The pointer drawn where the driver has it: an inverse cell in text mode, the arrow over
    // the shown graphics screen.
    void sync_pointer(Runtime& rt);
    void write_dumps(Runtime& rt);
    // SCREEN changed between text and graphics: the presenter follows, or the run ends when
    // it cannot show graphics.
    void screen_switched(Runtime& rt, bool graphics);
    void present_mouse();
    void write_screenshot(Runtime& rt);

    DosText m_text;
    MouseDriver m_mouse;
    bool m_mouse_allowed = true, m_scripted_mouse = false;
    InputScript m_script;
    bool m_hold_mouse = false;
    bool m_last_key_clicked = false;
    UartComDriver m_com;
    DosGraphics m_graphics;
    std::unique_ptr<FramebufferSource> m_source;    // the screen as the program has it
    std::unique_ptr<GraphicsPointer> m_shown;      // and as it is shown, with the pointer
    std::unique_ptr<Presenter> m_presenter;
    FilePrinter m_printer{"PRN.TXT", "dkqrun"};
    std::string m_screen_dump, m_attr_dump, m_screenshot;
    BitmapFont m_font;
    bool m_cleaned_up = false;
    StopSource m_stop;
};

// Sets the console of a dkqrun run up from its options: presenter, printer file, dumps.
// `attention` is where a window reports its close button (as Ctrl-Break); `font` draws
// text mode in a window and a screenshot. Throws OptionsError for a bad --keys text and
// for --window where no window can open.
void configure_dos_console(DosFlavour& dos, DkqOptions const& options, volatile std::sig_atomic_t* attention,
                           BitmapFont font);
