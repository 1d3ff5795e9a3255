#pragma once
// A serial line for tests that play the far end inside the test process. The line's state is
// shared with the test, which keeps it after the run-time has opened, used and released the
// line: what was sent, the settings applied, bytes waiting to arrive, the status to report.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/serial_port.h"

struct FakeLineState {
    std::deque<uint8_t> incoming;       // bytes the far end has sent, not yet received
    std::vector<uint8_t> sent;          // bytes the run-time has sent
    std::vector<LineSettings> applied;  // every apply, in order
    LineStatus line_status;             // what status() reports (errors cleared once reported)
    std::size_t room = SIZE_MAX;        // bytes send still takes; 0 plays a far end that never reads
    int opens = 0, releases = 0;
    bool open = false;
    // Called after every send (also one that found no room): the far end answering.
    std::function<void(FakeLineState&)> on_send;

    void arrive(std::string const& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    [[nodiscard]] std::string sent_text() const { return std::string(sent.begin(), sent.end()); }
};

class FakeSerialLine final : public SerialLine {
public:
    explicit FakeSerialLine(std::shared_ptr<FakeLineState> state) : m_state(std::move(state)) {
        ++m_state->opens;
        m_state->open = true;
    }
    ~FakeSerialLine() override { m_state->open = false; }

    void apply(LineSettings const& settings) override { m_state->applied.push_back(settings); }
    [[nodiscard]] std::size_t receive(uint8_t* out, std::size_t n) override {
        std::size_t k = 0;
        for (; k < n && !m_state->incoming.empty(); ++k) {
            out[k] = m_state->incoming.front();
            m_state->incoming.pop_front();
        }
        return k;
    }
    [[nodiscard]] std::size_t send(uint8_t const* data, std::size_t n) override {
        std::size_t k = n < m_state->room ? n : m_state->room;
        m_state->sent.insert(m_state->sent.end(), data, data + k);
        if (m_state->room != SIZE_MAX) m_state->room -= k;
        if (m_state->on_send) m_state->on_send(*m_state);
        return k;
    }
    [[nodiscard]] LineStatus status() override {
        LineStatus s = m_state->line_status;
        auto& l = m_state->line_status;
        l.overrun = l.parity_error = l.framing_error = l.break_received = false;
        return s;
    }
    void release() override { ++m_state->releases; }

private:
    std::shared_ptr<FakeLineState> m_state;
};

// An opener that hands out fake lines: device names map to states made on first use.
inline SerialLineOpener fake_line_opener(std::shared_ptr<FakeLineState> const& com1,
                                         std::shared_ptr<FakeLineState> const& com2 = nullptr) {
    return [com1, com2](std::string const& device, StopSource const&,
                         std::string& reason) -> std::unique_ptr<SerialLine> {
        auto const& state = device == "fake2" ? com2 : com1;
        if (state == nullptr || (device != "fake1" && device != "fake2")) {
            reason = "no such fake device";
            return nullptr;
        }
        return std::make_unique<FakeSerialLine>(state);
    };
}
