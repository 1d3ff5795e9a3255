// Text in the terminal (or the stream), graphics in a window: the window opens when the
// program switches to a graphics mode and closes when it returns to SCREEN 0. Keys come from
// whichever shows the screen, and from the --keys queue of the text presenter.
#include "present/switching_presenter.h"

#include "present/window_presenter.h"

namespace {

// Routes each call to the text presenter, the window presenter or both, and m_window alone
// decides: null means that text has the screen. show_graphics sets that state, opening the window
// for the first source and dropping it on a null one. Screen updates follow active(), while
// characters, the bell, flushing, suspend and resume go to the text presenter even with a window
// open.
class SwitchingPresenter : public Presenter {
public:
    SwitchingPresenter(std::unique_ptr<Presenter> text, BitmapFont font, volatile std::sig_atomic_t* attention)
        : m_text(std::move(text)), m_font(font), m_attention(attention) {}

    void character(uint8_t ch) override { m_text->character(ch); }
    void changed(TextScreen const& screen) override { active().changed(screen); }
    void at_rest(TextScreen const& screen) override { active().at_rest(screen); }
    void poll_input(TextScreen const& screen, InputQueue& events) override {
        if (m_window) m_window->poll_input(screen, events);
        m_text->poll_input(screen, events);
    }
    // With a window open, keys fed here from the text presenter leave events non-empty, so the
    // window's wait returns at once instead of sitting out timeout_ms.
    bool wait_input(TextScreen const& screen, InputQueue& events, int timeout_ms) override {
        if (!m_window) return m_text->wait_input(screen, events, timeout_ms);
        m_text->poll_input(screen, events);  // the --keys queue first
        return m_window->wait_input(screen, events, timeout_ms);
    }
    void bell() override { m_text->bell(); }
    void flush() override { m_text->flush(); }
    void suspend() override { m_text->suspend(); }
    void resume(TextScreen const& screen) override { m_text->resume(screen); }
    void finish(TextScreen const& screen) override {
        if (m_window) m_window->finish(screen);
        m_window.reset();
        m_text->finish(screen);
    }
    void restore() noexcept override {
        if (m_window) m_window->restore();
        m_text->restore();
    }
    // The window is left out because closing it takes a lock and joins a thread, which a signal
    // handler must not do.
    void emergency_restore() noexcept override { m_text->emergency_restore(); }
    // The copy in m_stop is for a window opened later, which show_graphics hands it to.
    void set_stop(StopSource stop) override {
        m_stop = stop;
        m_text->set_stop(stop);
        if (m_window) m_window->set_stop(stop);
    }
    // False while a window is open, even if the text presenter holds a terminal.
    [[nodiscard]] bool is_terminal() const override { return !m_window && m_text->is_terminal(); }
    [[nodiscard]] bool reports_mouse() const override {
        return m_window ? m_window->reports_mouse() : m_text->reports_mouse();
    }

    bool show_graphics(GraphicsSource const* source, std::string& why) override {
        if (source == nullptr) {
            if (m_window) m_window->restore();
            m_window.reset();
            return true;
        }
        if (!m_window) {
            m_window = open_window_presenter("", m_font, m_attention, why);
            if (!m_window) {
                why = "graphics need a window: " + why + "; run with --headless to draw without one";
                return false;
            }
            m_window->set_stop(m_stop);
        }
        // Going from one graphics mode to another keeps the open window and only replaces its
        // source.
        return m_window->show_graphics(source, why);
    }

private:
    Presenter& active() { return m_window ? *m_window : *m_text; }

    std::unique_ptr<Presenter> m_text;
    std::unique_ptr<Presenter> m_window;
    BitmapFont m_font;
    // Not owned; it must outlive the window, whose thread writes a break request through it.
    volatile std::sig_atomic_t* m_attention;
};

}  // namespace

std::unique_ptr<Presenter> make_switching_presenter(std::unique_ptr<Presenter> text, BitmapFont font,
                                                    volatile std::sig_atomic_t* attention) {
    return std::make_unique<SwitchingPresenter>(std::move(text), font, attention);
}
