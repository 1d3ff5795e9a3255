#pragma once
// The serial ports of a run: which host device each COM port stands for, and the line a
// port holds while a COM channel of the file table has it open.
#include <array>
#include <memory>
#include <string>

#include "core/platform/serial_port.h"

struct SerialState {
    static constexpr int ports = 4;  // port indexes 0 .. 3 (COM1 .. COM4)

    // --comN: the host device of each port; empty means nothing is attached (a null line).
    std::array<std::string, ports> devices;
    // Opens a host device; empty (in-process runs, the fuzz target): every port is a null line.
    SerialLineOpener opener;

    // The open line of each port, from OPEN to CLOSE.
    std::array<std::unique_ptr<SerialLine>, ports> lines;
    // The far end took nothing for a whole send wait: later sends give up at once until it
    // takes bytes again, so that a peer that never reads costs one wait, not one per PRINT #.
    std::array<bool, ports> stalled{};
};
