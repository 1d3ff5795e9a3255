#pragma once
// What differs between the DOS-flavoured and the Windows-flavoured run-time. The core calls
// these operations; dos/ (and later win/) implement them, and tests may supply fakes. Both
// flavours are compiled into every build; the program or the test picks one at start-up.
#include <cstdint>
#include <string>

struct Runtime;

enum class FlavourKind : uint8_t { dos, windows };

class Flavour {
public:
    virtual ~Flavour() = default;
    [[nodiscard]] virtual FlavourKind kind() const = 0;

    // Start-up failure (kqerror): DOS prints "Error #<n>" and a line break on standard output.
    virtual void kqerror(Runtime& rt, unsigned number) = 0;
    // Untrapped run-time error report, before cleanup and exit.
    virtual void report_runtime_error(Runtime& rt, unsigned number, unsigned position) = 0;
    // Ends queued sound, closes every file, releases the screen. Safe to call more than once.
    virtual void cleanup(Runtime& rt) = 0;

    // The text console. The defaults do nothing, as a flavour without a screen would.
    // Positions are 0-based here; the console state keeps the 1-based ones.

    // The character operation (cprint2): one character or control code at the cursor in
    // `attribute`, given the deferred-scroll state; returns the new state.
    virtual int16_t cprint2(Runtime&, uint8_t /*attribute*/, uint8_t /*ch*/, int16_t state) { return state; }
    // CLS of the text screen (cls).
    virtual void cls(Runtime&, uint8_t /*attribute*/) {}
    // The cursor as row << 16 | column (csrlin2): cells in text mode, pixels in the
    // graphics modes of 1000 and above.
    [[nodiscard]] virtual int32_t csrlin2(Runtime&) { return 0; }
    // Puts the cursor at a 0-based cell (locate).
    virtual void locate(Runtime&, int /*row*/, int /*col*/) {}
    // Shows (not 0) or hides (0) the text cursor (setcursor).
    virtual void setcursor(Runtime&, int16_t /*rtresult*/) {}
    // One character to the printer (pprint).
    virtual void pprint(Runtime&, uint8_t /*ch*/) {}
    // BEEP (procbeep).
    virtual void procbeep(Runtime&) {}
    // INKEY$'s key: 0 when none is waiting (it never waits), 1..255 a character, 1000 + scan
    // code an extended key.
    [[nodiscard]] virtual int inkey(Runtime&) { return 0; }
    // The line editor's key reader (getonechar): waits for a key. Returns a character code,
    // 1075, 1077 or 1083 for Left, Right and Delete, and 13 or 10013 when the line ends
    // (10013: a button was used). A flavour that can never get a key ends the run.
    [[nodiscard]] virtual int getonechar(Runtime&) { return 13; }
    // Output has come to rest for now (a PRINT statement is done): a moment to show it.
    virtual void output_at_rest(Runtime&) {}
    // Around a child process that shares the terminal (SHELL): suspend gives the terminal to
    // it (pending output written, the screen left), resume takes it back and redraws.
    virtual void console_suspend(Runtime&) {}
    virtual void console_resume(Runtime&) {}
};
