#pragma once
// The text screen of a flavour: the character operation and the few screen routines the
// console statements are written against. The DOS back end acts on its video memory model,
// the Windows text window on its rows of cells. Positions are 0-based here; the console
// state keeps the 1-based ones.
#include <cstdint>

struct Runtime;

class TextDevice {
public:
    virtual ~TextDevice() = default;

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
    // BEEP (procbeep).
    virtual void procbeep(Runtime&) {}
    // Output has come to rest for now (a PRINT statement is done): a moment to show it.
    virtual void output_at_rest(Runtime&) {}
    // Around a child process that shares the terminal (SHELL): suspend gives the terminal to
    // it (pending output written, the screen left), resume takes it back and redraws.
    virtual void console_suspend(Runtime&) {}
    virtual void console_resume(Runtime&) {}
};

// A screen nobody sees: every operation does nothing, the cursor stays at the top left.
class NullTextDevice : public TextDevice {};
