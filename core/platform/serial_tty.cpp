// A serial line over a tty or pseudo-terminal.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/platform/serial_devices.h"
#include "core/platform/serial_host_lines.h"

namespace {

struct SpeedEntry {
    uint32_t value;
    speed_t constant;
};

constexpr SpeedEntry host_speeds[] = {
    {110, B110},     {134, B134},     {150, B150},     {200, B200},     {300, B300},     {600, B600},
    {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

class TtyLine final : public SerialLine {
public:
    explicit TtyLine(int fd) : m_fd(fd) { (void)counters(m_seen); }
    ~TtyLine() override { release(); }
    TtyLine(TtyLine const&) = delete;
    TtyLine& operator=(TtyLine const&) = delete;

    void apply(LineSettings const& s) override {
        termios t{};
        if (tcgetattr(m_fd, &t) == 0) {
            termios_for(s, t);
            // A pseudo-terminal refuses with EINVAL when none of the changes took (it keeps
            // 8 data bits and no parity whatever is asked): the line runs on as it is.
            (void)tcsetattr(m_fd, TCSANOW, &t);
        }
        // A pseudo-terminal has no modem lines (ENOTTY): nothing to raise or drop.
        int dtr = TIOCM_DTR, rts = TIOCM_RTS;
        (void)ioctl(m_fd, s.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
        (void)ioctl(m_fd, s.rts ? TIOCMBIS : TIOCMBIC, &rts);
    }

    [[nodiscard]] std::size_t receive(uint8_t* out, std::size_t n) override {
        if (m_fd < 0 || m_hung_up) return 0;
        ssize_t k = read(m_fd, out, n);
        if (k > 0) return static_cast<std::size_t>(k);
        // EIO: the far end of a pseudo-terminal has gone; nothing will come any more.
        if (k < 0 && errno == EIO) m_hung_up = true;
        return 0;
    }

    [[nodiscard]] std::size_t send(uint8_t const* data, std::size_t n) override {
        if (m_fd < 0 || m_hung_up) return n;
        ssize_t k = write(m_fd, data, n);
        if (k >= 0) return static_cast<std::size_t>(k);
        if (errno == EAGAIN || errno == EINTR) return 0;
        m_hung_up = true;  // the device is gone: what is sent is lost, as on a pulled cable
        return n;
    }

    [[nodiscard]] int wait_descriptor() const override { return m_hung_up ? -1 : m_fd; }

    [[nodiscard]] LineStatus status() override {
        LineStatus s;
        int bits = 0;
        if (ioctl(m_fd, TIOCMGET, &bits) == 0) {
            s.cts = (bits & TIOCM_CTS) != 0;
            s.dsr = (bits & TIOCM_DSR) != 0;
            s.ring = (bits & TIOCM_RNG) != 0;
            s.carrier = (bits & TIOCM_CAR) != 0;
        }
        // Receive errors are counted by the serial driver; a new count is a new error.
        serial_icounter_struct now{};
        if (counters(now)) {
            s.overrun = now.overrun != m_seen.overrun || now.buf_overrun != m_seen.buf_overrun;
            s.parity_error = now.parity != m_seen.parity;
            s.framing_error = now.frame != m_seen.frame;
            s.break_received = now.brk != m_seen.brk;
            m_seen = now;
        }
        return s;
    }

    void release() override {
        if (m_fd < 0) return;
        int lines = TIOCM_DTR | TIOCM_RTS;
        (void)ioctl(m_fd, TIOCMBIC, &lines);
        (void)ioctl(m_fd, TIOCNXCL);
        (void)flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }

private:
    bool counters(serial_icounter_struct& c) const { return ioctl(m_fd, TIOCGICOUNT, &c) == 0; }

    int m_fd;
    bool m_hung_up = false;
    serial_icounter_struct m_seen{};
};

}  // namespace

speed_t host_speed(uint32_t bits_per_second) {
    SpeedEntry const* best = &host_speeds[0];
    for (SpeedEntry const& e : host_speeds) {
        auto distance = [&](uint32_t v) { return v > bits_per_second ? v - bits_per_second : bits_per_second - v; };
        if (distance(e.value) < distance(best->value)) best = &e;
    }
    return best->constant;
}

uint32_t host_speed_value(speed_t speed) {
    for (SpeedEntry const& e : host_speeds)
        if (e.constant == speed) return e.value;
    return 0;
}

void termios_for(LineSettings const& s, termios& t) {
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (s.data_bits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (s.parity) {
    case Parity::none: break;
    case Parity::odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::even: t.c_cflag |= PARENB; break;
    case Parity::mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = host_speed(s.speed);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
}

std::unique_ptr<SerialLine> open_tty_line(std::string const& path, std::string& reason) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    if (!isatty(fd)) {
        close(fd);
        reason = "not a terminal device";
        return nullptr;
    }
    // Two runs never share a port: the lock holds for every process (root included), the
    // exclusive mode keeps other programs from opening the device meanwhile.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        reason = errno == EWOULDBLOCK ? "the device is in use by another run" : std::strerror(errno);
        close(fd);
        return nullptr;
    }
    (void)ioctl(fd, TIOCEXCL);
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        termios_for(LineSettings{}, t);
        (void)tcsetattr(fd, TCSANOW, &t);
    }
    (void)tcflush(fd, TCIFLUSH);
    return std::make_unique<TtyLine>(fd);
}
