// Stream mode, for pipes and batch jobs: the characters the program sends to the screen are
// also written to standard output as UTF-8 text, with LF line ends; cursor movements and
// clearing have no place in a stream and write nothing. Keys come from the --keys text and
// then from standard input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"

namespace {

class StdioPresenter : public Presenter {
public:
    StdioPresenter(std::string const& keys, int in_fd, int out_fd) : m_in(in_fd), m_out(out_fd) {
        m_queue.add(parse_keys(keys));
        m_buffer.reserve(buffer_limit + 8);
    }
    ~StdioPresenter() override { flush(); }

    void character(uint8_t ch) override {
        switch (ch) {
        case 13:
        case 10: m_buffer.push_back('\n'); break;
        case 7:
        case 11:
        case 12:
        case 28:
        case 29:
        case 30:
        case 31: return;
        default: cp437::append_utf8(m_buffer, ch); break;
        }
        if (m_buffer.size() >= buffer_limit) flush();
    }

    // A slow producer (a progress line now and then) reaches a pipe soon, not at the end.
    void at_rest(TextScreen const&) override {
        if (m_buffer.empty()) return;
        auto now = std::chrono::steady_clock::now();
        if (now - m_last_flush >= std::chrono::milliseconds(50)) flush();
    }

    void poll_input(TextScreen const&, InputQueue& events) override {
        m_queue.feed(events);
        if (events.empty()) read_input(0);
        m_queue.feed(events);
    }

    bool wait_input(TextScreen const&, InputQueue& events, int timeout_ms) override {
        flush();
        m_queue.feed(events);
        if (events.empty()) read_input(timeout_ms);
        m_queue.feed(events);
        return !events.empty() || !m_input_ended;
    }

    void flush() override {
        m_last_flush = std::chrono::steady_clock::now();
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            ssize_t n = ::write(m_out, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the reader has gone; the output is lost, the run goes on
            done += static_cast<std::size_t>(n);
        }
        m_buffer.clear();
    }

    void finish(TextScreen const&) override { flush(); }

private:
    static constexpr std::size_t buffer_limit = 1 << 16;

    // Reads what standard input has, waiting at most timeout_ms for the first bytes.
    void read_input(int timeout_ms) {
        if (m_input_ended) return;
        pollfd p{m_in, POLLIN, 0};
        int ready = ::poll(&p, 1, timeout_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) return;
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
    std::chrono::steady_clock::time_point m_last_flush = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<Presenter> make_stdio_presenter(std::string const& keys, int in_fd, int out_fd) {
    return std::make_unique<StdioPresenter>(keys, in_fd, out_fd);
}
