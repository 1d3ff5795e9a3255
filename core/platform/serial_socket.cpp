// A serial line over a TCP connection: bytes both ways as they are; the line settings stay
// in the channel (a socket has no speed or parity) and the modem lines read as raised while the far
// end is connected.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/serial_host_lines.h"

namespace {

// Counts for each resolved address, so a host with three silent addresses takes up to 30 seconds
// to fail.
constexpr int connect_timeout_ms = 10000;

// Owns a connected socket and never blocks on it. Two states end the traffic: m_fd is -1 after
// release, and m_gone is set once the connection is found dead, while the descriptor stays open
// until release.
class SocketLine final : public SerialLine {
public:
    explicit SocketLine(int fd) : m_fd(fd) {
        int one = 1;
        // Programs send a few bytes at a time and wait for the answer: no coalescing delay.
        (void)setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~SocketLine() override { release(); }
    SocketLine(SocketLine const&) = delete;
    SocketLine& operator=(SocketLine const&) = delete;

    // The settings stay in the channel; a socket has nothing to program.
    void apply(LineSettings const&) override {}

    [[nodiscard]] std::size_t receive(uint8_t* out, std::size_t n) override {
        if (m_fd < 0 || m_gone) return 0;
        ssize_t k = recv(m_fd, out, n, MSG_DONTWAIT);
        if (k > 0) return static_cast<std::size_t>(k);
        // 0 from recv means the far end closed the connection. EAGAIN (no bytes yet) and EINTR
        // leave the line alive for the next call; other errors end it for good.
        if (k == 0 || (errno != EAGAIN && errno != EINTR)) m_gone = true;
        return 0;
    }

    [[nodiscard]] std::size_t send(uint8_t const* data, std::size_t n) override {
        // Reporting all n bytes as taken lets a caller that loops until everything is sent finish
        // on a dead line.
        if (m_fd < 0 || m_gone) return n;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the process.
        ssize_t k = ::send(m_fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (k >= 0) return static_cast<std::size_t>(k);
        if (errno == EAGAIN || errno == EINTR) return 0;
        m_gone = true;
        return n;
    }

    // A closed connection polls as readable all the time, so its descriptor is withheld once
    // m_gone is set.
    [[nodiscard]] int wait_descriptor() const override { return m_gone ? -1 : m_fd; }

    [[nodiscard]] LineStatus status() override {
        LineStatus s;
        s.cts = s.dsr = s.carrier = m_fd >= 0 && !m_gone;
        return s;
    }

    void release() override {
        if (m_fd < 0) return;
        close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_gone = false;
};

// Splits "HOST:PORT" at its last colon ("[::1]:23" keeps the address without brackets).
bool split_host_port(std::string const& where, std::string& host, std::string& port, std::string& reason) {
    std::size_t colon = where.rfind(':');
    // Without a colon the whole text is the port: "5000" gives an empty host and port 5000.
    if (colon == std::string::npos) {
        host.clear();
        port = where;
    } else {
        host = where.substr(0, colon);
        port = where.substr(colon + 1);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
        reason = "expected a port number in \"" + where + "\"";
        return false;
    }
    return true;
}

// Waits for the descriptor; false when stopped or when `timeout_ms` (-1: none) ran out.
bool wait_until(int fd, short events, StopSource const& stop, int timeout_ms, std::string& reason) {
    switch (wait_fd_or_stop(stop, fd, events, timeout_ms)) {
    case WaitResult::ready: return true;
    case WaitResult::stopped: reason = "stopped while waiting"; return false;
    case WaitResult::timeout: break;
    }
    reason = "timed out";
    return false;
}

// The caller frees the list with freeaddrinfo; null means failure, with `reason` set. An empty
// host is passed as null, which stands for the wildcard address when passive and for loopback
// otherwise.
addrinfo* resolve(std::string const& host, std::string const& port, bool passive, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (passive) hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    int r = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list);
    if (r != 0) {
        reason = gai_strerror(r);
        return nullptr;
    }
    return list;
}

// Returns a connected, non-blocking descriptor that the caller then owns, or -1 with the socket
// already closed.
int connect_one(addrinfo const* a, StopSource const& stop, std::string& reason) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS && wait_until(fd, POLLOUT, stop, connect_timeout_ms, reason)) {
        int error = 0;
        socklen_t len = sizeof error;
        // Writable only means that the attempt has finished; SO_ERROR tells whether it succeeded
        // (0) or which error ended it.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error == 0) return fd;
        reason = std::strerror(error);
    } else if (errno != EINPROGRESS) {
        reason = std::strerror(errno);
    }
    close(fd);
    return -1;
}

}  // namespace

std::unique_ptr<SerialLine> open_tcp_line(std::string const& where, StopSource const& stop, std::string& reason) {
    std::string host, port;
    if (!split_host_port(where, host, port, reason)) return nullptr;
    addrinfo* list = resolve(host, port, false, reason);
    if (list == nullptr) return nullptr;
    int fd = -1;
    for (addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = connect_one(a, stop, reason);
        // A stop ends the search here; otherwise the loop would start on the next address.
        if (stop.pending()) break;
    }
    freeaddrinfo(list);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketLine>(fd);
}

std::unique_ptr<SerialLine> open_listen_line(std::string const& where, StopSource const& stop, std::string& reason) {
    std::string host, port;
    if (!split_host_port(where, host, port, reason)) return nullptr;
    addrinfo* list = resolve(host, port, true, reason);
    if (list == nullptr) return nullptr;
    int listener = -1;
    for (addrinfo* a = list; a != nullptr && listener < 0; a = a->ai_next) {
        listener = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (listener < 0) continue;
        int one = 1;
        (void)setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // An address that cannot be bound gives up its socket, and -1 sends the loop on to the
        // next one.
        if (bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 1) != 0) {
            reason = std::strerror(errno);
            close(listener);
            listener = -1;
        }
    }
    freeaddrinfo(list);
    if (listener < 0) return nullptr;
    int fd = -1;
    // The one connection the port stands for; the wait ends on a stop from outside.
    while (fd < 0 && wait_until(listener, POLLIN, stop, -1, reason)) {
        // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the
        // flags are given again.
        fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // A caller may vanish between the poll and the accept; these errors lead back to waiting.
        if (fd < 0 && errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
            reason = std::strerror(errno);
            break;
        }
    }
    // Reached on success, stop and error alike; once a caller is connected, no further one is
    // taken.
    close(listener);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketLine>(fd);
}
