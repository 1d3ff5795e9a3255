#pragma once
// The register values a PC serial port (an 8250-style UART) is programmed with for a COM
// channel's settings, and the COMSTAT value read back from its status registers. The DOS
// run-time computed these and wrote them to the hardware; here they are the model from
// which the nearest real settings of the host line are taken.
#include <cstdint>

#include "core/platform/serial_port.h"

namespace uart {

// Line control: data bits in bits 0-1 ('5' 0, '6' 1, '7' 2, anything else 8 bits), two stop
// bits in bit 2 (any code but '0'), parity in bits 3-5 ('N' none, 'O' odd, 'E' even,
// 'S' space, anything else mark).
[[nodiscard]] uint8_t line_control(int16_t fdata, int16_t fstop, int16_t fparity);
// Modem control: DTR (bit 0) and RTS (bit 1) when their codes are '1', OUT2 (bit 3) always.
[[nodiscard]] uint8_t modem_control(int16_t fdtr, int16_t frts);
// The divisor latch for a speed (clock 115200 Hz at divisor 1): the speeds of the table, and
// 0010h (7200 bit/s) for every other.
[[nodiscard]] uint16_t divisor(uint32_t fspeed);

// Status registers as the line reports it: modem status (CTS bit 4, DSR 5, RI 6, DCD 7) and
// line status (overrun bit 1, parity 2, framing 3, break 4; the transmitter is always idle).
[[nodiscard]] uint8_t modem_status(LineStatus const& s);
[[nodiscard]] uint8_t line_status(LineStatus const& s);
// COMSTAT of the port: the modem lines in bits 4-7, the receive errors in bits 0-3.
[[nodiscard]] uint16_t comstat(uint8_t modem_status, uint8_t line_status);

// The real settings nearest to what the registers say. The speed is the one the program
// asked for: the divisor table would run 9600 and every speed it does not list at 7200.
[[nodiscard]] LineSettings host_settings(uint8_t line_control, uint8_t modem_control, uint32_t fspeed);

}  // namespace uart
