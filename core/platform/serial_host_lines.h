#pragma once
// The host line kinds behind open_host_line.
#include <memory>
#include <string>

#include "core/platform/serial_port.h"

[[nodiscard]] std::unique_ptr<SerialLine> open_tty_line(std::string const& path, std::string& reason);
// tcp:HOST:PORT (connect) and listen:[ADDRESS:]PORT (accept one), `where` without the prefix.
[[nodiscard]] std::unique_ptr<SerialLine> open_tcp_line(std::string const& where, StopSource const& stop,
                                                        std::string& reason);
[[nodiscard]] std::unique_ptr<SerialLine> open_listen_line(std::string const& where, StopSource const& stop,
                                                           std::string& reason);
