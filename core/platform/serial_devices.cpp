/*
 * Chooses the line kind by the device string's prefix and passes on the rest: "tcp:host:23"
 * connects to "host:23".
 */
#include "core/platform/serial_devices.h"

#include "core/platform/serial_host_lines.h"

std::unique_ptr<SerialLine> open_host_line(std::string const& device, StopSource const& stop, std::string& reason) {
    if (device.rfind("tcp:", 0) == 0) return open_tcp_line(device.substr(4), stop, reason);
    if (device.rfind("listen:", 0) == 0) return open_listen_line(device.substr(7), stop, reason);
    return open_tty_line(device, reason);
}
