#pragma once
// The host devices a COM port can stand for (the value of --com1 / --com2):
//   PATH             a tty or pseudo-terminal, programmed with termios
//   tcp:HOST:PORT    a TCP connection made at OPEN
//   listen:PORT      one TCP connection accepted at OPEN (listen:ADDRESS:PORT binds one
//                    address of this machine, e.g. 127.0.0.1)
// On a socket the line settings are kept and reported, not applied.
#include <cstdint>
#include <memory>
#include <string>

#include <termios.h>

#include "core/platform/serial_port.h"

// The opener for SerialState::opener.
[[nodiscard]] std::unique_ptr<SerialLine> open_host_line(std::string const& device, StopSource const& stop,
                                                         std::string& reason);

// The termios control flags and speed for the settings, over a raw base (the tty driver's
// own work, kept apart so that it can be checked without a device).
void termios_for(LineSettings const& settings, termios& t);
// The host speed nearest to a requested one, within 110 .. 115200 bit/s.
[[nodiscard]] speed_t host_speed(uint32_t bits_per_second);
[[nodiscard]] uint32_t host_speed_value(speed_t speed);
