#pragma once
// The DOS flavour of the run-time: the text back end over the video memory model and the
// BIOS keyboard buffer, a presenter that shows them, the printer file, reports on standard
// output and cleanup on every exit path.
#include <memory>
#include <string>

#include "core/platform/flavour.h"
#include "dos/text/dos_text.h"

class Presenter;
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
    void output_at_rest(Runtime& rt) override;
    [[nodiscard]] bool poll(Runtime& rt) override;
    void console_suspend(Runtime& rt) override;
    void console_resume(Runtime& rt) override;

    [[nodiscard]] TextDevice& text_device() override { return *this; }
    [[nodiscard]] Printer& printer() override { return m_printer; }

    // Set-up before the run.
    void set_presenter(std::unique_ptr<Presenter> presenter);
    void set_printer_path(std::string path) { m_printer.set_path(std::move(path)); }
    // When the run ends, the text screen (UTF-8) and its attributes (hex) go to these files.
    void set_dumps(std::string screen_file, std::string attribute_file) {
        m_screen_dump = std::move(screen_file);
        m_attr_dump = std::move(attribute_file);
    }

    [[nodiscard]] DosText& text() { return m_text; }
    [[nodiscard]] Presenter& presenter() { return *m_presenter; }

private:
    // The program must wait for a key: throws RunAbort when none can ever come, and for a
    // Ctrl-Break or SIGTERM that arrives meanwhile.
    void wait_for_key(Runtime& rt);
    // Buttons and menus take part in key reading; none can exist yet.
    [[nodiscard]] int buttoncheck(Runtime& rt, int mode);
    void write_dumps();

    DosText m_text;
    std::unique_ptr<Presenter> m_presenter;
    FilePrinter m_printer{"PRN.TXT", "dkqrun"};
    std::string m_screen_dump, m_attr_dump;
    bool m_cleaned_up = false;
};

// Sets the console of a dkqrun run up from its options: presenter, printer file, dumps.
// Throws OptionsError for a bad --keys text.
void configure_dos_console(DosFlavour& dos, DkqOptions const& options);
