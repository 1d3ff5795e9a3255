#include "dos/dos_flavour.h"

#include <string>

#include "core/files/files.h"
#include "core/interp/attention.h"
#include "core/interp/run_error.h"
#include "core/runtime.h"
#include "dos/options.h"
#include "dos/present/presenter.h"
#include "dos/present/screen_dump.h"
#include "dos/text/bios_keys.h"

namespace {

// How long one wait for a key lasts before Ctrl-Break and the like are looked at again.
constexpr int key_wait_slice_ms = 50;

}  // namespace

DosFlavour::DosFlavour() { set_presenter(make_headless_presenter("")); }

DosFlavour::~DosFlavour() {
    if (m_presenter) m_presenter->restore();
}

void DosFlavour::set_presenter(std::unique_ptr<Presenter> presenter) {
    m_presenter = std::move(presenter);
    m_text.set_presenter(m_presenter.get());
}

void DosFlavour::kqerror(Runtime& rt, unsigned number) {
    m_presenter->flush();
    rt.host->write_stdout("Error #" + std::to_string(number) + "\n");
}

void DosFlavour::report_runtime_error(Runtime& rt, unsigned number, unsigned position) {
    std::string report = " runtime error " + std::to_string(number) + " at " + std::to_string(position) + " \n";
    std::string wait_text = "\n Waiting for input... ";
    if (m_presenter->is_terminal()) {
        // DOS wrote the report at the cursor, on the text screen, and waited for a key there.
        for (std::string const* s : {&report, &wait_text})
            for (char c : *s) rt.pendingscroll = cprint2(rt, 7, c == '\n' ? 13 : static_cast<uint8_t>(c), rt.pendingscroll);
        while (m_text.keys.empty() && *rt.attention == 0 &&
               m_presenter->wait_keys(m_text.screen, m_text.keys, key_wait_slice_ms)) {
        }
        m_text.keys.pop();
        return;
    }
    m_presenter->flush();
    rt.host->write_stdout(report);
    rt.host->write_stdout(wait_text);
    rt.host->wait_for_key();
}

void DosFlavour::cleanup(Runtime& rt) {
    if (m_cleaned_up) return;
    m_cleaned_up = true;
    sound_finish(rt);
    rtclose_all(rt);
    m_printer.close();
    m_presenter->finish(m_text.screen);
    write_dumps();
}

void DosFlavour::write_dumps() {
    if (!m_screen_dump.empty()) write_file(m_screen_dump, screen_text(m_text.screen));
    if (!m_attr_dump.empty()) write_file(m_attr_dump, attribute_text(m_text.screen));
}

int16_t DosFlavour::cprint2(Runtime& rt, uint8_t attribute, uint8_t ch, int16_t state) {
    return m_text.cprint2(rt, rt.gfx, attribute, ch, state);
}

void DosFlavour::cls(Runtime& rt, uint8_t attribute) { m_text.cls(rt, attribute); }

int32_t DosFlavour::csrlin2(Runtime& rt) {
    int32_t row = m_text.screen.cursor_row(), col = m_text.screen.cursor_col();
    if (rt.gfx.screenmode >= 1000) {
        row *= rt.charysize;
        col *= rt.charxsize;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(row) << 16 | (static_cast<uint32_t>(col) & 0xFFFF));
}

void DosFlavour::locate(Runtime&, int row, int col) { m_text.locate(row, col); }

void DosFlavour::setcursor(Runtime& rt, int16_t rtresult) { m_text.setcursor(rt, rtresult); }

void DosFlavour::procbeep(Runtime&) { m_presenter->bell(); }

void DosFlavour::output_at_rest(Runtime&) { m_presenter->at_rest(m_text.screen); }

bool DosFlavour::poll(Runtime& rt) {
    // Queued notes go on playing between statements. The mouse joins here once it exists.
    if (rt.soundtotal > 0) soundcheck(rt);
    return false;
}

void DosFlavour::console_suspend(Runtime&) { m_presenter->suspend(); }

void DosFlavour::console_resume(Runtime&) { m_presenter->resume(m_text.screen); }

int DosFlavour::buttoncheck(Runtime&, int) {
    // FIXME: buttons (and menus) are not built yet; until then none can be clicked.
    return 0;
}

int DosFlavour::inkey(Runtime& rt) {
    int key = 0;
    if (rt.gui.buttoncount > 0) key = buttoncheck(rt, 0);
    if (key == 0 && rt.gui.menupendingchar != 0) {
        key = rt.gui.menupendingchar;
        rt.gui.menupendingchar = 0;
    }
    // A click on the menu bar and the menu key join here once menus exist.
    if (key == 0) {
        uint16_t bios = m_text.getch();
        if (bios != 0) key = bios_key::value_of(bios);
    }
    return key;
}

int DosFlavour::getonechar(Runtime& rt) {
    for (;;) {
        if (rt.soundtotal > 0) soundcheck(rt);  // queued notes go on playing while we wait
        if (uint16_t bios = m_text.testch(); bios != 0) {
            int value = bios_key::value_of(bios);
            // A key that belongs to a button ends the line and stays for the next INKEY$;
            // buttons are not built yet, so no key belongs to one.
            m_text.getch();
            if (value < 1000) return value;
            if (value == 1075 || value == 1077 || value == 1083) return value;
            continue;  // other extended keys mean nothing to the line editor
        }
        if (rt.gui.buttoncount > 0 && buttoncheck(rt, 0) != 0) {
            (void)buttoncheck(rt, 1);
            return 10013;
        }
        wait_for_key(rt);
    }
}

void DosFlavour::wait_for_key(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
    bool more = m_presenter->wait_keys(m_text.screen, m_text.keys, key_wait_slice_ms);
    if (*rt.attention != 0) handle_attention(rt);
    if (!more)
        throw RunAbort{130, "the program waits for a key and no more keys can come (--keys used up or end of input)"};
}

void configure_dos_console(DosFlavour& dos, DkqOptions const& options) {
    dos.set_presenter(make_presenter(options));
    if (!options.printer.empty()) dos.set_printer_path(options.printer);
    dos.set_dumps(options.screen_dump, options.attr_dump);
}
