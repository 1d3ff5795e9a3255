#include "dos/dos_flavour.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/console/console.h"
#include "core/console/coordinates.h"
#include "core/files/files.h"
#include "core/gui/gui.h"
#include "core/interp/attention.h"
#include "core/interp/run_error.h"
#include "core/runtime.h"
#include "dos/gui/dos_gui.h"
#include "dos/gui/graphics_pointer.h"
#include "dos/options.h"
#include "dos/presenter_choice.h"
#include "present/framebuffer_source.h"
#include "present/presenter.h"
#include "present/screen_dump.h"
#include "dos/text/bios_keys.h"
#include "present/framebuffer_source.h"
#include "present/png_writer.h"

namespace {

// How long one wait for a key lasts before Ctrl-Break and the like are looked at again.
constexpr int key_wait_slice_ms = 50;

}  // namespace

DosFlavour::DosFlavour() {
    set_presenter(make_headless_presenter(""));
    m_graphics.on_switch([this](Runtime& rt, bool graphics) { screen_switched(rt, graphics); });
}

void DosFlavour::screen_switched(Runtime& rt, bool graphics) {
    std::string why;
    if (graphics) {
        auto source = std::make_unique<FramebufferSource>(rt.gfx.screen, rt.gfx.palette);
        auto shown = std::make_unique<GraphicsPointer>(*source);
        if (!m_presenter->show_graphics(shown.get(), why)) throw RunAbort{2, why};
        present_mouse();
        m_shown = std::move(shown);
        m_source = std::move(source);
        sync_pointer(rt);
        return;
    }
    // Setting the text mode clears the text screen and homes the cursor; the pointer, set up
    // for the text screen already, is drawn again on the cleared one.
    m_text.set_pointer(false, 0, 0);
    m_text.screen.clear({0, 0, TextScreen::rows - 1, TextScreen::columns - 1}, 7);
    m_text.locate(0, 0);
    (void)m_presenter->show_graphics(nullptr, why);
    m_shown.reset();
    m_source.reset();
    present_mouse();
    sync_pointer(rt);
}

DosFlavour::~DosFlavour() {
    if (m_presenter) m_presenter->restore();
    m_presenter.reset();  // before the graphics source it may still point to
}

void DosFlavour::set_presenter(std::unique_ptr<Presenter> presenter) {
    m_presenter = std::move(presenter);
    m_presenter->set_stop(m_stop);
    m_text.set_presenter(m_presenter.get());
    present_mouse();
}

// A mouse driver answers where the user has a mouse: one the presenter reports (a window, a
// terminal with mouse reporting; not a stream) or the script's. Asked again when the screen
// moves between the terminal and the window.
void DosFlavour::present_mouse() {
    m_mouse.set_installed(m_mouse_allowed && (m_scripted_mouse || (m_presenter && m_presenter->reports_mouse())));
}

void DosFlavour::attach(Runtime& rt) { m_text.set_events(&rt.events); }

void DosFlavour::set_stop(StopSource stop) {
    m_stop = stop;
    m_presenter->set_stop(stop);
}

void DosFlavour::start(Runtime& rt) {
    // The DOS text window always starts at the top left corner.
    rt.toprow = 1;
    rt.leftcol = 1;
}

void DosFlavour::kqerror(Runtime& rt, unsigned number) {
    m_presenter->flush();
    rt.host->write_stdout("Error #" + std::to_string(number) + "\n");
}

void DosFlavour::report_runtime_error(Runtime& rt, unsigned number, unsigned position) {
    std::string report = " runtime error " + std::to_string(number) + " at " + std::to_string(position) + " \n";
    std::string wait_text = "\n Waiting for input... ";
    m_presenter->set_stop(stop_source(rt));
    if (m_presenter->is_terminal()) {
        // DOS wrote the report at the cursor, on the text screen, and waited for a key there.
        for (std::string const* s : {&report, &wait_text})
            for (char c : *s) rt.pendingscroll = cprint2(rt, 7, c == '\n' ? 13 : static_cast<uint8_t>(c), rt.pendingscroll);
        while (m_text.keys.empty() && *rt.attention == 0 &&
               m_presenter->wait_input(m_text.screen, m_text.events(), key_wait_slice_ms))
            m_text.take_keys();
        m_text.keys.pop();
        return;
    }
    m_presenter->flush();
    rt.host->write_stdout(report);
    rt.host->write_stdout(wait_text);
    rt.host->wait_for_key(stop_source(rt));
}

void DosFlavour::cleanup(Runtime& rt) {
    if (m_cleaned_up) return;
    m_cleaned_up = true;
    sound_finish(rt);
    rtclose_all(rt);
    m_printer.close();
    m_presenter->finish(m_text.screen);
    write_dumps(rt);
    write_screenshot(rt);
}

void DosFlavour::write_screenshot(Runtime& rt) {
    if (m_screenshot.empty()) return;
    ScreenImage image;
    if (m_source)
        render_indexed(m_source->view(), image);
    else
        render_text(m_text.screen, m_font, false, image);
    std::string error;
    if (!write_png(m_screenshot, image, error)) note_output_failure(rt, "cannot write the screenshot " + error);
}

// A dump that cannot be written is a failed run: a batch job must not take an empty file
// for the screen.
void DosFlavour::write_dumps(Runtime& rt) {
    for (auto const& [path, text] : {std::pair{&m_screen_dump, &screen_text}, std::pair{&m_attr_dump, &attribute_text}}) {
        if (path->empty()) continue;
        if (std::string failure = write_file(*path, text(m_text.screen)); !failure.empty())
            note_output_failure(rt, std::move(failure));
    }
}

int16_t DosFlavour::cprint2(Runtime& rt, uint8_t attribute, uint8_t ch, int16_t state) {
    return m_text.cprint2(rt, rt.gfx, attribute, ch, state);
}

void DosFlavour::cls(Runtime& rt, uint8_t attribute) { m_text.cls(rt, attribute); }

int32_t DosFlavour::csrlin2(Runtime& rt) {
    int32_t row = m_text.screen.cursor_row(), col = m_text.screen.cursor_col();
    if (pixel_positions(rt.gfx)) {
        PixelPos const p = cell_origin(row, col, CellSize{rt.charxsize, rt.charysize});
        row = p.y;
        col = p.x;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(row) << 16 | (static_cast<uint32_t>(col) & 0xFFFF));
}

void DosFlavour::locate(Runtime&, int row, int col) { m_text.locate(row, col); }

void DosFlavour::setcursor(Runtime& rt, int16_t rtresult) { m_text.setcursor(rt, rtresult); }

void DosFlavour::procbeep(Runtime&) { m_presenter->bell(); }

void DosFlavour::output_at_rest(Runtime&) { m_presenter->at_rest(m_text.screen); }

bool DosFlavour::poll(Runtime& rt) {
    // Queued notes go on playing between statements. The mouse is not looked at here: the
    // DOS program polls it only in its key readers and menu and dialog loops.
    if (rt.soundtotal > 0) soundcheck(rt);
    m_com.receive_pending(rt);
    return false;
}

void DosFlavour::console_suspend(Runtime&) { m_presenter->suspend(); }

void DosFlavour::console_resume(Runtime&) { m_presenter->resume(m_text.screen); }

namespace {

// The key value of a key word as the readers return them (the BIOS form: scan code in the
// high byte, character in the low byte; buttons and menus deliver theirs the same way).
int value_of_word(int word) {
    if (word == 0) return 0;
    return (word & 0xFF) ? (word & 0xFF) : 1000 + ((word >> 8) & 0xFF);
}

}  // namespace

void DosFlavour::text_changed() {
    if (m_presenter) m_presenter->changed(m_text.screen);
}

void DosFlavour::sync_pointer(Runtime& rt) {
    bool text_mode = rt.gfx.screenmode == 0;
    m_text.set_pointer(m_mouse.visible() && text_mode, m_mouse.y() / 8, m_mouse.x() / 8);
    if (m_shown) m_shown->set(m_mouse.visible() && !text_mode, m_mouse.x(), m_mouse.y());
}

bool DosFlavour::mouse_reset(Runtime& rt) {
    m_text.set_pointer(false, 0, 0);
    // Text mode: the driver's virtual 640 x 200 screen, whatever size the screen left
    // behind had; graphics: the mode's pixels.
    bool const text_mode = rt.gfx.screenmode == 0;
    int const width = text_mode || rt.gfx.imybitx <= 0 ? 640 : rt.gfx.imybitx;
    int const height = text_mode || rt.gfx.imybity <= 0 ? 200 : rt.gfx.imybity;
    if (!m_mouse.reset(width, height)) return false;
    m_mouse.show();
    sync_pointer(rt);
    setcursor(rt, 1);  // MOUSEON ends with the normal text cursor shape
    return true;
}

void DosFlavour::poll_point(Runtime& rt) {
    if (gui_of(rt).mousestate == 0) return;
    if (m_hold_mouse) {
        m_hold_mouse = false;
        return;
    }
    if (m_script.poll_mouse(m_text.keys, m_mouse)) {
        sync_pointer(rt);
        return;
    }
    if (!m_script.empty() || !m_text.keys.empty()) return;
    // What the presenter reports (a terminal's or a window's mouse), behind the script.
    m_text.set_mouse(&m_mouse, true);
    m_presenter->poll_input(m_text.screen, m_text.events());
    m_text.take_keys();
    InputQueue& events = m_text.events();
    if (InputEvent const* e = events.peek(); e && e->kind == InputEvent::Kind::mouse && m_text.keys.empty()) {
        m_mouse.apply(e->mouse);
        (void)events.pop();
        sync_pointer(rt);
    }
}

MouseReading DosFlavour::mouse_poll(Runtime& rt) {
    poll_point(rt);
    MouseReading m = mouse_state();
    // Text mode: 1-based cells of the driver's 640 x 200 screen, rows counted below the menu
    // bar; graphics: pixels, y below the bar.
    if (rt.gfx.screenmode == 0) {
        m.x = static_cast<int16_t>(m.x / 8 + 1);
        m.y = static_cast<int16_t>(m.y / 8 - rt.menuoffsety + 1);
    } else {
        m.y = static_cast<int16_t>(m.y - rt.menuoffsetybits);
    }
    return m;
}

void DosFlavour::dcursoroff(Runtime& rt) {
    if (gui_of(rt).mousestate != 1) return;
    m_mouse.hide();
    sync_pointer(rt);
}

void DosFlavour::dcursoron(Runtime& rt) {
    if (gui_of(rt).mousestate != 1) return;
    m_mouse.show();
    sync_pointer(rt);
}

void DosFlavour::wrtcbutton(Runtime& rt, int slot, int highlight) { dos_gui::wrtcbutton(rt, *this, slot, highlight); }

void DosFlavour::buttonstuff(Runtime& rt, int slot, int opcode) { dos_gui::buttonstuff(rt, *this, slot, opcode); }

void DosFlavour::redrawmainmenu(Runtime& rt) { dos_gui::redrawmainmenu(rt, *this); }

void DosFlavour::rundialog(Runtime& rt, DialogRequest const& request) { dos_gui::rundialog(rt, *this, request); }

void DosFlavour::feed_script(Runtime& rt) {
    m_text.set_mouse(&m_mouse, gui_of(rt).mousestate != 0);
    if (gui_of(rt).mousestate == 0) {
        m_script.apply_leading_mouse(m_mouse);
        sync_pointer(rt);
    }
    m_script.feed_keys(m_text.keys);
}

uint16_t DosFlavour::read_key(Runtime& rt) {
    feed_script(rt);
    return m_text.getch();
}

uint16_t DosFlavour::peek_key(Runtime& rt) {
    feed_script(rt);
    return m_text.testch();
}

int DosFlavour::inkey(Runtime& rt) {
    GuiState& g = gui_of(rt);
    poll_point(rt);
    int key = 0;
    int menu = 0;
    if (g.buttoncount > 0) key = value_of_word(dos_gui::buttoncheck(rt, *this, 0));
    m_last_key_clicked = key != 0;
    if (key == 0 && g.menupendingchar != 0) {
        key = g.menupendingchar;
        g.menupendingchar = 0;
    }
    if (key == 0 && g.dosmenuonoff > 0) {
        int item = 0;
        if (dos_gui::menumouse(rt, *this, menu, item, 99) == 1) key = g.dosmenuchar;
    }
    if (key == 0) key = value_of_word(read_key(rt));
    while (g.dosmenuonoff > 0 && key != 0 && dos_gui::is_menu_key(rt, key)) {
        key = value_of_word(dos_gui::domenu(rt, *this, menu));
        menu = 0;
    }
    return key;
}

int DosFlavour::getonechar(Runtime& rt) {
    GuiState& g = gui_of(rt);
    for (;;) {
        if (rt.soundtotal > 0) soundcheck(rt);  // queued notes go on playing while we wait
        poll_point(rt);
        if (uint16_t bios = peek_key(rt); bios != 0) {
            int value = bios_key::value_of(bios);
            if (g.dosmenuonoff > 0 && dos_gui::is_menu_key(rt, value)) {
                // The menu takes the key that opened it.
                int chosen = value_of_word(dos_gui::domenu(rt, *this, 0));
                if (chosen != 0) {
                    g.menupendingchar = static_cast<int16_t>(chosen);
                    return 13;
                }
                continue;
            }
            // A key that belongs to a button ends the line and stays for the next INKEY$.
            if (bcheck(rt, value) == 9999) return 13;
            (void)m_text.getch();
            if (value < 1000) return value;
            if (value == 1075 || value == 1077 || value == 1083) return value;
            continue;  // other extended keys mean nothing to the line editor
        }
        if (g.dosmenuonoff > 0) {
            int menu = 0, item = 0;
            if (dos_gui::menumouse(rt, *this, menu, item, 99) == 1) {
                int chosen = value_of_word(dos_gui::domenu(rt, *this, menu));
                if (chosen != 0) {
                    g.menupendingchar = static_cast<int16_t>(chosen);
                    return 13;
                }
                continue;
            }
        }
        if (g.buttoncount > 0 && dos_gui::buttoncheck(rt, *this, 0) != 0) {
            (void)dos_gui::buttoncheck(rt, *this, 1);
            hold_mouse_once();
            return 10013;
        }
        wait_for_input(rt);
    }
}

int DosFlavour::getonechar_at_cursor(Runtime& rt) {
    if (rt.gfx.screenmode == 0) return getonechar(rt);
    return dos_gui::key_at_inverted_cell(rt, *this, m_text.screen.cursor_row(), m_text.screen.cursor_col());
}

void DosFlavour::wait_for_input(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
    m_presenter->set_stop(stop_source(rt));
    // Scripted mouse events are taken by the polls of the waiting loop; a pause holds all.
    if (m_script.mouse_at_front()) {
        if (gui_of(rt).mousestate == 0) feed_script(rt);
        return;
    }
    if (int left = m_script.hold_left_ms(); left > 0) {
        m_presenter->at_rest(m_text.screen);
        if (sleep_or_stop(stop_source(rt), std::chrono::milliseconds(std::min(left, key_wait_slice_ms))))
            handle_attention(rt);
        return;
    }
    feed_script(rt);
    if (!m_text.keys.empty()) return;
    bool more = m_presenter->wait_input(m_text.screen, m_text.events(), key_wait_slice_ms);
    m_text.take_keys();
    sync_pointer(rt);
    if (InputEvent const* e = m_text.events().peek(); e && e->kind == InputEvent::Kind::mouse) return;
    if (*rt.attention != 0) handle_attention(rt);
    if (!more)
        throw RunAbort{130, "the program waits for a key and no more keys can come (--keys used up or end of input)"};
}

void configure_dos_console(DosFlavour& dos, DkqOptions const& options, volatile std::sig_atomic_t* attention,
                           BitmapFont font) {
    // The --keys text is the run's scripted input, keys and mouse in one queue; the
    // presenter adds only what is typed (or piped) during the run.
    dos.set_script(InputScript::parse(options.keys));
    dos.set_mouse_allowed(!options.no_mouse);
    DkqOptions live = options;
    live.keys.clear();
    dos.set_presenter(make_presenter(live, attention, font));
    if (!options.screenshot.empty()) dos.set_screenshot(options.screenshot, font);
    if (!options.printer.empty()) dos.set_printer_path(options.printer);
    dos.set_adapter(options.adapter);
    dos.set_dumps(options.screen_dump, options.attr_dump);
}
