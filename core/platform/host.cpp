/*
 * Backs the host services with the system clock, standard output and standard input.
 */
#include "core/platform/host.h"

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

void HostServices::local_time(std::tm& out, long& microseconds) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    localtime_r(&seconds, &out);
    // Both parts come from one `now`, so they agree: a count of 5000123 gives second 5 and 123
    // microseconds.
    microseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000);
}

int64_t HostServices::epoch_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

void HostServices::write_stdout(std::string const& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void HostServices::wait_for_key(StopSource const& stop) {
    // -1 sets no time limit; a stop returns without reading a byte.
    if (wait_fd_or_stop(stop, STDIN_FILENO, POLLIN, -1) != WaitResult::ready) return;
    char c;
    (void)!read(STDIN_FILENO, &c, 1);
}
