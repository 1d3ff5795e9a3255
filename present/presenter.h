#pragma once
// A presenter shows a frame (the text screen's cells, or the graphics screen's colour
// numbers through its palette) and reports what the user does as key events into the input
// queue; each flavour turns them into its own key form. The terminal (ncursesw), the window
// (SDL2), headless (keys from a script, nothing drawn) and the stream mode for pipes and
// batch jobs (the output copied to standard output, keys from standard input). Both programs
// use them.
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "core/console/text_screen.h"
#include "core/platform/input_queue.h"
#include "core/platform/stop_wait.h"
#include "present/screen_image.h"

// A graphics screen as a presenter reads it: the colour numbers with their palette, and a
// count that grows with every change of either, so that an unchanged screen is not redrawn.
class GraphicsSource {
public:
    virtual ~GraphicsSource() = default;
    [[nodiscard]] virtual uint64_t changes() const = 0;
    [[nodiscard]] virtual IndexedPixels view() const = 0;
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Every byte that goes through the character operation, before it acts.
    virtual void character(uint8_t) {}
    // The screen or the cursor changed; a presenter that draws redraws when it is due, so
    // that a long run of output is not bound by the terminal.
    virtual void changed(TextScreen const&) {}
    // Output has come to rest for now (a PRINT statement is done): a good moment to draw.
    virtual void at_rest(TextScreen const&) {}
    // Reports the events that have already arrived, without waiting.
    virtual void poll_input(TextScreen const&, InputQueue&) {}
    // The program waits for a key: show the screen as it is, then wait up to timeout_ms for
    // events and report them. Returns false when no event has come and none can ever come
    // (headless with its keys used up, end of standard input), so that the caller ends the
    // run.
    virtual bool wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) = 0;
    virtual void bell() {}
    // Written output of the presenter's own (the stream) goes out now, before the run-time
    // writes a message of its own.
    virtual void flush() {}
    // A child process uses the terminal for a while (SHELL): hand it over, then take it back
    // and draw everything again.
    virtual void suspend() { flush(); }
    virtual void resume(TextScreen const&) {}
    // The run has ended: the last screen is shown or the stream flushed, and the terminal is
    // given back. Safe to call more than once.
    virtual void finish(TextScreen const&) {}
    // Gives the terminal back. Idempotent.
    virtual void restore() noexcept {}
    // The same from a signal handler: only async-signal-safe calls (write, tcsetattr).
    virtual void emergency_restore() noexcept {}
    // The screen switches to the graphics screen `source` (null: back to the text screen).
    // Returns false, with the one-line reason in `why`, when this presenter cannot show
    // graphics; the source stays valid until the next call.
    virtual bool show_graphics(GraphicsSource const* source, std::string& why) {
        (void)source, (void)why;
        return true;
    }
    // True while a real terminal shows the screen: messages then belong on the screen.
    [[nodiscard]] virtual bool is_terminal() const { return false; }
    // True when the user has a mouse here: a window, a terminal that reports mouse events,
    // headless runs (their mouse is the script's). The run's mouse driver is installed then.
    [[nodiscard]] virtual bool reports_mouse() const { return true; }

    // The run's stops: waits for keys and for room in a pipe end at once when one comes.
    virtual void set_stop(StopSource stop) { m_stop = stop; }

protected:
    StopSource m_stop;
};

// The individual presenters, for tests and for make_presenter.
[[nodiscard]] std::unique_ptr<Presenter> make_headless_presenter(std::string const& keys);
[[nodiscard]] std::unique_ptr<Presenter> make_stdio_presenter(std::string const& keys, int in_fd, int out_fd);
[[nodiscard]] std::unique_ptr<Presenter> make_terminal_presenter(std::string const& keys);
