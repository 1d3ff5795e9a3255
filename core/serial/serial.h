#pragma once
// COM channels: the entries of the file table that stand for a serial port (mode 6). OPEN,
// CLOSE, PRINT #, LOC and INPUT$ hand such an entry to the functions here, which reach the
// port through the flavour's driver (ComDriver); SETCOM and COMSTAT are the statement and
// function of the serial ports themselves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/platform/serial_port.h"
#include "core/serial/com_options.h"

struct Runtime;
struct FnResult;
struct fcblayout;
struct Text;

// Start-up: the host device of each port (empty: nothing attached) and the opener of host
// devices.
void configure_serial(Runtime& rt, std::array<std::string, 4> const& devices, SerialLineOpener opener);

// OPEN of "COMn:options" into the free entry `entry` (the file number already checked):
// the receive ring of `length` bytes, the settings, the port started. Errors go through
// displayrterror; when one is trapped the entry stays free.
void open_com_channel(Runtime& rt, int entry, int port_digit, ComSettings const& settings, int16_t number,
                      int32_t length);
// CLOSE of a COM channel: the port released, the ring freed.
void close_com_channel(Runtime& rt, fcblayout& f);
// PRINT # to a COM channel: the bytes as they are (a line feed stays a single byte).
void com_write(Runtime& rt, fcblayout& f, uint8_t const* chars, std::size_t n);
// LOC of a COM channel: bytes received and not yet read.
[[nodiscard]] int32_t com_loc(Runtime& rt, fcblayout& f);
// INPUT$(wanted, #f) of a COM channel: what has arrived, up to `wanted` bytes (and the string
// limit); never waits for more.
void com_input(Runtime& rt, fcblayout& f, int32_t wanted, Text& out);

void rtsetcom(Runtime& rt, uint8_t opcode);                      // 10 SETCOM
void rtfcomstat(Runtime& rt, uint16_t code, FnResult& result);  // 27 COMSTAT
