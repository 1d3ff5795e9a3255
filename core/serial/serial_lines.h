#pragma once
// The host lines of the COM ports as a flavour's driver uses them: claimed at OPEN, released
// at CLOSE, drained of what has arrived, and written with the one waiting policy of every
// line. Nothing here knows a file control block or a receive ring.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/platform/serial_port.h"

struct Runtime;

namespace serial {

// Where received bytes go (a flavour's receive ring or queue).
using ReceiveSink = std::function<void(uint8_t const*, std::size_t)>;

// Opens the port's host device (a null line when none was given). False when it cannot be
// opened: the host's reason is on standard error. A stop from outside while the open waits
// (for a connection) ends the run.
[[nodiscard]] bool claim_line(Runtime& rt, int port);
// Drops the modem lines and gives the device up. Safe for a port that holds no line.
void release_line(Runtime& rt, int port);
// The port's open line, or null.
[[nodiscard]] SerialLine* line(Runtime& rt, int port);

// Moves everything that has arrived on the port's line to sink, without waiting.
void drain(Runtime& rt, int port, ReceiveSink const& sink);

// Sends the bytes. While the device has no room it waits, moving arriving bytes to sink (so
// that a far end that echoes what it gets is never left waiting on us), and a stop from
// outside (Ctrl-Break, SIGTERM, the time limit) ends the run at once. When the device takes
// nothing for as long as the rest needs at `speed` plus a second, the rest is dropped, as a
// line with nobody listening loses it, and the port counts as stalled until it takes bytes
// again.
void send_all(Runtime& rt, int port, uint32_t speed, uint8_t const* data, std::size_t n, ReceiveSink const& sink);

// How long n characters take on the line at `speed` bits per second (11 bits each, the most a
// character frame holds; the speed taken within 110 .. 115200), in milliseconds, rounded up.
[[nodiscard]] int64_t line_time_ms(uint32_t speed, std::size_t n);

}  // namespace serial
