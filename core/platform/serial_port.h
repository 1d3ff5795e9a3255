#pragma once
// Serial ports, in two layers.
//
// SerialLine is the host end of one port: a tty or pseudo-terminal, a TCP connection, a test
// fake or nothing at all. It knows line settings as plain numbers and moves bytes without
// ever waiting; the waiting policy (how long a send may block, the stops from outside) lives
// in core/serial, once for every line.
//
// ComDriver is what a flavour builds on such lines: the six operations a COM channel of the
// file table calls (startcom, stopcom, writecom, comloc, cominput and the port reading of
// getcomstat). The DOS flavour keeps the receive ring and the UART-style model; a flavour
// whose system queues the bytes implements the same six over its own queue.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/platform/stop_wait.h"

struct Runtime;

enum class Parity : uint8_t { none, odd, even, mark, space };

// The nearest real settings of a line, as a host device takes them.
struct LineSettings {
    uint32_t speed = 2400;   // bits per second as the program asked for them
    uint8_t data_bits = 7;   // 5 to 8
    Parity parity = Parity::even;
    uint8_t stop_bits = 1;   // 1 or 2
    bool dtr = true;
    bool rts = true;
    friend bool operator==(LineSettings const&, LineSettings const&) = default;
};

// The state of the line: the modem inputs and the receive errors seen since the last look.
struct LineStatus {
    bool cts = false, dsr = false, ring = false, carrier = false;
    bool overrun = false, parity_error = false, framing_error = false, break_received = false;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Programs the device as near to the settings as it can; what it cannot honour is left
    // as it was, silently (a pseudo-terminal has no modem lines, a socket no speed).
    virtual void apply(LineSettings const& settings) = 0;
    // Moves up to n bytes that have arrived into out; never waits. 0 when none are there.
    [[nodiscard]] virtual std::size_t receive(uint8_t* out, std::size_t n) = 0;
    // Hands up to n bytes to the device; never waits. Returns how many it took (0 when it
    // has no room now); a line whose far end is gone takes everything and sends nothing.
    [[nodiscard]] virtual std::size_t send(uint8_t const* data, std::size_t n) = 0;
    // A descriptor that poll() reports readable when bytes arrive and writable when send
    // has room again; -1 for a line that is never waited on (it is always ready or never).
    [[nodiscard]] virtual int wait_descriptor() const { return -1; }
    [[nodiscard]] virtual LineStatus status() = 0;
    // Called once when the port is released, before the line is destroyed: modem lines
    // dropped, the claim on the device given up.
    virtual void release() {}
};

// Opens the host device named by a --comN value; on failure returns null and says why in
// `reason` (the host's own words). An open that has to wait (a connection, a peer to come)
// also watches `stop` and gives up the moment a stop comes.
using SerialLineOpener = std::function<std::unique_ptr<SerialLine>(std::string const& device,
                                                                   StopSource const& stop, std::string& reason)>;

// A port with nothing attached: bytes sent vanish, nothing arrives, every modem line is low.
class NullSerialLine final : public SerialLine {
public:
    void apply(LineSettings const&) override {}
    [[nodiscard]] std::size_t receive(uint8_t*, std::size_t) override { return 0; }
    [[nodiscard]] std::size_t send(uint8_t const*, std::size_t n) override { return n; }
    [[nodiscard]] LineStatus status() override { return {}; }
};

// The operations of a COM channel; `entry` is the channel's index in the file table.
class ComDriver {
public:
    virtual ~ComDriver() = default;
    // opentype 0: claim the port, program it from the entry's settings, start reception.
    // opentype 1: reprogram the port the entry already holds. Returns 0 or an error number.
    [[nodiscard]] virtual unsigned startcom(Runtime& rt, int entry, int opentype) = 0;
    virtual void stopcom(Runtime& rt, int entry) = 0;
    // Sends the bytes; may wait as long as the line needs, and ends the run on a stop.
    virtual void writecom(Runtime& rt, int entry, uint8_t const* bytes, std::size_t n) = 0;
    // Bytes received and not yet read.
    [[nodiscard]] virtual int32_t comloc(Runtime& rt, int entry) = 0;
    // Moves up to `wanted` received bytes into out without waiting for more; returns the
    // count. (When it runs dry first, the channel code keeps the status in comstat.)
    [[nodiscard]] virtual uint32_t cominput(Runtime& rt, int entry, int32_t wanted, uint8_t* out) = 0;
    // The port's current status in the COMSTAT layout.
    [[nodiscard]] virtual uint16_t portstatus(Runtime& rt, int entry) = 0;
};
