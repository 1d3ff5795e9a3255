// Stream mode, for pipes and batch jobs: the characters the program sends to the screen are
// also written to standard output as UTF-8 text, with LF line ends; cursor movements and
// clearing have no place in a stream and write nothing. Keys come from the --keys text and
// then from standard input.
//
// Standard output that cannot take the text ends the run through cleanup, so that the
// program's files are still closed and flushed: a reader that has gone (a pipe into `head`)
// with exit code 141, any other failure (a full disk) with 74 and the host's reason. A pipe
// whose reader has stopped reading blocks only until a stop comes.
//
// On a terminal that curses cannot drive (TERM=dumb or unset, or --stdio) the run-time
// echoes typed keys itself, as the DOS line editor did, so the terminal's own echo and line
// buffering are switched off while the program reads keys; cursor-left is a backspace there.
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "core/interp/attention.h"
#include "core/interp/run_error.h"

#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"

namespace {

class StdioPresenter : public Presenter {
public:
    StdioPresenter(std::string const& keys, int in_fd, int out_fd) : m_in(in_fd), m_out(out_fd) {
        m_queue.add(parse_keys(keys));
        m_buffer.reserve(buffer_limit + 8);
        struct stat st {};
        m_out_can_block = fstat(m_out, &st) != 0 || !S_ISREG(st.st_mode);
        m_on_terminal = isatty(m_in) && isatty(m_out);
    }
    ~StdioPresenter() override {
        write_out(false);
        restore();
    }

    void character(uint8_t ch) override {
        switch (ch) {
        case 13:
        case 10: m_buffer.push_back('\n'); break;
        case 29:
            if (m_on_terminal) m_buffer.push_back('\b');
            return;
        case 7:
        case 11:
        case 12:
        case 28:
        case 30:
        case 31: return;
        default: cp437::append_utf8(m_buffer, ch); break;
        }
        if (m_buffer.size() >= buffer_limit) write_out(true);
    }

    // BEEP and PRINT CHR$(7) write the bell character to standard output, as DOS character
    // output did: a terminal rings, and a redirected file holds the byte as it did under DOS.
    void bell() override {
        m_buffer.push_back('\a');
        if (m_buffer.size() >= buffer_limit) write_out(true);
    }

    // A slow producer (a progress line now and then) reaches a pipe soon, not at the end.
    void at_rest(TextScreen const&) override {
        if (m_buffer.empty()) return;
        auto now = std::chrono::steady_clock::now();
        if (now - m_last_flush >= std::chrono::milliseconds(50)) write_out(true);
    }

    void poll_input(TextScreen const&, InputQueue& events) override {
        take_keys_one_by_one();
        m_queue.feed(events);
        if (events.empty()) read_input(0);
        m_queue.feed(events);
    }

    bool wait_input(TextScreen const&, InputQueue& events, int timeout_ms) override {
        write_out(true);
        take_keys_one_by_one();
        m_queue.feed(events);
        if (events.empty()) read_input(timeout_ms);
        m_queue.feed(events);
        return !events.empty() || !m_input_ended;
    }

    // A stream carries no mouse events.
    [[nodiscard]] bool reports_mouse() const override { return false; }

    // Before a message of the run-time's own; never throws (the run may be ending already).
    void flush() override { write_out(false); }

    void finish(TextScreen const&) override {
        write_out(false);
        restore();
    }

    // A child (SHELL) gets the terminal as it was; the next read takes it over again.
    void suspend() override {
        flush();
        restore();
    }

    void restore() noexcept override {
        if (!m_modes_changed) return;
        m_modes_changed = false;
        tcsetattr(m_in, TCSADRAIN, &m_saved_modes);
    }

private:
    static constexpr std::size_t buffer_limit = 1 << 16;

    // Writes the buffer out. Inside a statement (`running`) a failure or a stop ends the run
    // by throwing RunAbort; otherwise a failure asks for a stop, and once a stop is pending
    // only what can be written without waiting is written and the rest dropped.
    void write_out(bool running) {
        m_last_flush = std::chrono::steady_clock::now();
        std::size_t done = 0;
        while (done < m_buffer.size() && !m_out_failed) {
            std::size_t chunk = m_buffer.size() - done;
            if (m_out_can_block) {
                // At most PIPE_BUF bytes after poll said there is room: such a write does not
                // block, so a stop is never stuck behind a reader that does not read.
                chunk = std::min<std::size_t>(chunk, PIPE_BUF);
                if (!room_to_write(running)) break;
            }
            ssize_t n = ::write(m_out, m_buffer.data() + done, chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) {
                output_failed(errno);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        m_buffer.clear();
        if (running && m_out_failed) throw RunAbort{stop_exit_code(*m_stop.attention), m_failure};
        if (running && m_stop.pending()) handle_stop();
    }

    // Waits for room in standard output. False: give up on what is left (a stop is pending;
    // at the end, also when there is no room at once).
    bool room_to_write(bool running) {
        if (!m_stop.pending())
            return wait_fd_or_stop(m_stop, m_out, POLLOUT, -1) == WaitResult::ready || !m_stop.pending();
        if (running) return false;
        return wait_fd_or_stop(StopSource{}, m_out, POLLOUT, 0) == WaitResult::ready;
    }

    void output_failed(int error) {
        m_out_failed = true;
        int reason = error == EPIPE ? attention_output_gone : attention_output_failed;
        m_failure = error == EPIPE ? std::string(stop_note(reason))
                                   : std::string("cannot write standard output: ") + std::strerror(error);
        if (m_stop.attention == nullptr) m_stop.attention = &m_own_attention;
        m_stop.request(reason);
    }

    [[noreturn]] void handle_stop() {
        int a = *m_stop.attention;
        throw RunAbort{stop_exit_code(a), stop_note(a)};
    }

    // On a terminal: each key as it is typed, not echoed by the terminal. Ctrl-C still
    // interrupts, as Ctrl-Break.
    void take_keys_one_by_one() {
        if (!m_on_terminal || m_modes_changed || tcgetattr(m_in, &m_saved_modes) != 0) return;
        termios raw = m_saved_modes;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        m_modes_changed = tcsetattr(m_in, TCSADRAIN, &raw) == 0;
    }

    // Reads what standard input has, waiting at most timeout_ms for the first bytes.
    void read_input(int timeout_ms) {
        if (m_input_ended) return;
        if (wait_fd_or_stop(m_stop, m_in, POLLIN, timeout_ms) != WaitResult::ready) return;
        char bytes[4096];
        ssize_t n = ::read(m_in, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            m_input_ended = true;
            m_decoder.finish();
            return;
        }
        m_decoder.put(bytes, static_cast<std::size_t>(n), m_queue);
    }

    int m_in, m_out;
    KeyQueue m_queue;
    Utf8KeyDecoder m_decoder;
    bool m_input_ended = false;
    std::string m_buffer;
    bool m_out_can_block = true;  // a pipe, socket or terminal rather than a regular file
    bool m_on_terminal = false;   // standard input and output are a terminal
    bool m_modes_changed = false;  // the terminal's modes are ours until restore()
    termios m_saved_modes{};
    bool m_out_failed = false;
    std::string m_failure;  // the note for standard error
    volatile std::sig_atomic_t m_own_attention = 0;  // stands in when no stop source was given
    std::chrono::steady_clock::time_point m_last_flush = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<Presenter> make_stdio_presenter(std::string const& keys, int in_fd, int out_fd) {
    return std::make_unique<StdioPresenter>(keys, in_fd, out_fd);
}
