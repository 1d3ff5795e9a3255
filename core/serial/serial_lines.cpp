#include "core/serial/serial_lines.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/interp/attention.h"
#include "core/runtime.h"

namespace serial {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t stall_grace_ms = 1000;  // added to the line time before a send gives up
constexpr int idle_line_pause_ms = 1;     // between tries on a line that has no descriptor

bool valid_port(int port) { return port >= 0 && port < SerialState::ports; }

void stop_if_asked(Runtime& rt) {
    if (*rt.attention != 0) handle_attention(rt);
}

}  // namespace

int64_t line_time_ms(uint32_t speed, std::size_t n) {
    uint64_t bits = static_cast<uint64_t>(n) * 11 * 1000;
    // A speed no line runs at (0, or millions) is timed as the nearest one a host line has.
    uint64_t per_second = std::clamp<uint32_t>(speed, 110, 115200);
    return static_cast<int64_t>((bits + per_second - 1) / per_second);
}

bool claim_line(Runtime& rt, int port) {
    // A port holds one line: a second claim is refused, never a replacement of the first.
    if (!valid_port(port) || rt.serial.lines[port] != nullptr) return false;
    std::string const& device = rt.serial.devices[port];
    if (device.empty() || !rt.serial.opener) {
        rt.serial.lines[port] = std::make_unique<NullSerialLine>();
    } else {
        std::string reason;
        rt.serial.lines[port] = rt.serial.opener(device, stop_source(rt), reason);
        if (*rt.attention != 0) {
            release_line(rt, port);  // no channel will hold it: give it up before the run ends
            handle_attention(rt);
        }
        if (rt.serial.lines[port] == nullptr) {
            std::fprintf(stderr, "dkqrun: COM%d: cannot open %s: %s\n", port + 1, device.c_str(), reason.c_str());
            return false;
        }
    }
    rt.serial.stalled[port] = false;
    return true;
}

void release_line(Runtime& rt, int port) {
    if (!valid_port(port) || rt.serial.lines[port] == nullptr) return;
    rt.serial.lines[port]->release();
    rt.serial.lines[port].reset();
    rt.serial.stalled[port] = false;
}

SerialLine* line(Runtime& rt, int port) { return valid_port(port) ? rt.serial.lines[port].get() : nullptr; }

void drain(Runtime& rt, int port, ReceiveSink const& sink) {
    SerialLine* l = line(rt, port);
    if (l == nullptr) return;
    uint8_t chunk[4096];
    for (;;) {
        std::size_t n = l->receive(chunk, sizeof chunk);
        if (n == 0) return;
        sink(chunk, n);
        if (n < sizeof chunk) return;
    }
}

namespace {

// Waits until the line may take bytes or has some for us, at most `ms`; a stop ends the wait
// at once (the caller looks at the stops after it).
void wait_for_line(Runtime& rt, SerialLine& l, int ms) {
    int fd = l.wait_descriptor();
    if (fd < 0) {
        (void)sleep_or_stop(stop_source(rt), std::chrono::milliseconds(std::min(ms, idle_line_pause_ms)));
        return;
    }
    (void)wait_fd_or_stop(stop_source(rt), fd, POLLIN | POLLOUT, ms);
}

}  // namespace

void send_all(Runtime& rt, int port, uint32_t speed, uint8_t const* data, std::size_t n, ReceiveSink const& sink) {
    SerialLine* l = line(rt, port);
    if (l == nullptr) return;
    auto allowance = [&](std::size_t left) {
        return Clock::now() + std::chrono::milliseconds(line_time_ms(speed, left) + stall_grace_ms);
    };
    auto deadline = allowance(n);
    while (n > 0) {
        std::size_t k = l->send(data, n);
        data += k;
        n -= k;
        if (k > 0) {
            rt.serial.stalled[port] = false;
            deadline = allowance(n);
        }
        if (n == 0) return;
        if (rt.serial.stalled[port]) return;
        auto now = Clock::now();
        if (now >= deadline) {
            rt.serial.stalled[port] = true;
            return;
        }
        stop_if_asked(rt);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        wait_for_line(rt, *l, static_cast<int>(std::clamp<int64_t>(left, 1, INT32_MAX)));
        stop_if_asked(rt);
        drain(rt, port, sink);
    }
}

}  // namespace serial
