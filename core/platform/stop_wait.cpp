/*
 * Provides waits that a stop request can cut short. wait_fd_or_stop polls the caller's descriptor
 * together with the read end of the wake pipe, and sleep_or_stop is the same wait without a
 * descriptor. A request sets the flag before it writes to the pipe, so a woken wait finds the flag
 * set.
 */
#include "core/platform/stop_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Without a wake pipe the flag can only be looked at between polls.
constexpr int unpiped_slice_ms = 10;

// Milliseconds left until `deadline`, rounded up so that a short wait is not a busy loop.
int ms_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>((left + 999) / 1000, 1 << 30));
}

}  // namespace

WaitResult wait_fd_or_stop(StopSource const& stop, int fd, short events, int timeout_ms, short* revents) {
    if (revents != nullptr) *revents = 0;
    bool const forever = timeout_ms < 0;
    Clock::time_point const deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
    for (;;) {
        if (stop.pending()) return WaitResult::stopped;
        int slice = forever ? -1 : ms_until(deadline);
        // With a flag but no pipe, even an endless wait (-1) is cut into 10 ms polls.
        if (stop.wake_fd < 0 && stop.attention != nullptr && (slice < 0 || slice > unpiped_slice_ms))
            slice = unpiped_slice_ms;
        pollfd p[2] = {{fd, events, 0}, {stop.wake_fd, POLLIN, 0}};
        nfds_t n = stop.wake_fd >= 0 ? 2 : 1;
        if (fd < 0) p[0].fd = -1;  // poll ignores a negative descriptor: a plain sleep
        int ready = ::poll(p, n, slice);
        // Checked before the poll result, so a stop wins over data that arrived together with it.
        if (stop.pending()) return WaitResult::stopped;
        if (ready < 0 && errno != EINTR) return WaitResult::timeout;  // nothing to wait on
        if (ready > 0 && fd >= 0 && p[0].revents != 0) {
            if (revents != nullptr) *revents = p[0].revents;
            return WaitResult::ready;
        }
        // Slices and interrupted polls loop until the deadline; a timeout of 0 polls once.
        if (!forever && ms_until(deadline) == 0) return WaitResult::timeout;
    }
}

bool sleep_or_stop(StopSource const& stop, std::chrono::nanoseconds duration) {
    auto ms = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    if (ms <= 0) return stop.pending();
    return wait_fd_or_stop(stop, -1, 0, static_cast<int>((ms + 999) / 1000)) == WaitResult::stopped;
}

void StopSource::request(int reason) const {
    // The first reason stays while the flag is set; later requests only wake the waits.
    if (attention != nullptr && *attention == 0) *attention = reason;
    wake_waits(wake_write_fd);
}

bool open_wake_pipe(int& read_fd, int& write_fd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        read_fd = write_fd = -1;
        return false;
    }
    read_fd = fds[0];
    write_fd = fds[1];
    return true;
}

void wake_waits(int write_fd) noexcept {
    if (write_fd < 0) return;
    // The caller's errno survives a failed write. A full pipe loses the byte harmlessly, since it
    // is already readable.
    int saved = errno;
    char const byte = 1;
    ssize_t ignored = ::write(write_fd, &byte, 1);
    (void)ignored;
    errno = saved;
}
