#pragma once
// Waiting that a stop cuts short. Every wait of the run-time (a note, a key, the error
// report's pause, a serial byte, a menu, a dialog, the window) goes through these, so that
// Ctrl-Break, SIGTERM, SIGHUP, the time limit or a closed window ends it at once rather than
// at the end of a slice.
//
// A stop is a non-zero attention flag. The host's signal handlers set it and then write one
// byte into a wake pipe whose read end every wait polls beside its own descriptor: a signal
// that lands between the look at the flag and the poll still wakes the poll, and the byte is
// never read back, so every later wait of a stopped run returns at once too.
#include <chrono>
#include <csignal>
#include <cstdint>

struct StopSource {
    volatile std::sig_atomic_t* attention = nullptr;  // non-zero: a stop is pending
    int wake_fd = -1;  // read end of the wake pipe; -1: none (the flag is looked at every 10 ms)
    int wake_write_fd = -1;  // its write end, for stops asked for by another thread (a window's)

    [[nodiscard]] bool pending() const { return attention != nullptr && *attention != 0; }
    // Asks for a stop from inside the run-time (standard output gone, a window closed): the
    // first reason stays. Wakes every wait, so that one in progress on the run's thread (a
    // SLEEP, a note) ends at once when the request comes from another thread.
    void request(int reason) const;
};

enum class WaitResult : uint8_t { ready, timeout, stopped };

// Waits until `fd` shows one of `events` (POLLIN, POLLOUT; a hang-up or error counts as ready),
// `timeout_ms` passes (negative: no limit) or a stop is pending. `revents`, when given,
// receives what poll reported for `fd`. A pending stop wins over a ready descriptor.
WaitResult wait_fd_or_stop(StopSource const& stop, int fd, short events, int timeout_ms, short* revents = nullptr);

// Sleeps for `duration` unless a stop comes first; true when the sleep ended by a stop.
bool sleep_or_stop(StopSource const& stop, std::chrono::nanoseconds duration);

// The wake pipe of a host: both ends close-on-exec and non-blocking (a full pipe already
// wakes every wait). Returns false when no pipe can be had; waits then fall back to slices.
bool open_wake_pipe(int& read_fd, int& write_fd);
// From a signal handler: one byte into the pipe. Async-signal-safe; keeps errno.
void wake_waits(int write_fd) noexcept;
