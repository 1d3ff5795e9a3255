#pragma once
// Services of the host machine that the core needs and tests replace: the clock, the
// run-time's own messages on standard output, and the one-key wait after an error report.
#include <cstdint>
#include <ctime>
#include <string>

#include "core/platform/stop_wait.h"

class HostServices {
public:
    virtual ~HostServices() = default;
    // Wall-clock time as local broken-down time plus the sub-second part in microseconds.
    virtual void local_time(std::tm& out, long& microseconds);
    // Seconds since the epoch, for RANDOMIZE.
    virtual int64_t epoch_seconds();
    // The run-time's own messages (error reports) go to standard output.
    virtual void write_stdout(std::string const& text);
    // Reads one character from standard input; end of input counts as a key, and a stop
    // ends the wait at once.
    virtual void wait_for_key(StopSource const& stop);
};
