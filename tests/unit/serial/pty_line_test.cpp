// COM channels in-process over real pseudo-terminals: the test holds the master side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/platform/serial_devices.h"
#include "core/serial/serial.h"
#include "tests/unit/files/files_support.h"

namespace {

struct Pty {
    int master = -1, slave = -1;
    std::string path;
    // raw: from the start, so that bytes written before the run opens the port are readable
    // (a terminal in line mode keeps them until a line end).
    explicit Pty(bool raw = false) {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        if (!raw) return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    [[nodiscard]] termios seen() const {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
};

// A pseudo-terminal hands bytes to the other side a moment after they were written: waits
// (at most five seconds) until fd has something to read.
bool readable_soon(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
}

// True when another opener could take the device now (nobody holds its lock).
bool claimable(std::string const& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

struct PtyRun {
    Pty pty;
    FileRun r;
    explicit PtyRun(bool raw = false) : pty(raw) { configure_serial(r.p.rt, {pty.path, "", "", ""}, open_host_line); }
};

std::string com_open(std::string const& name, int number, int ring = 64) { return open_stmt(name, number, 2, ring); }

TEST(PtyLine, ThePeerSeesTheSpeedAndFramingAsked) {
    struct Case {
        char const* name;
        speed_t speed;
        tcflag_t size;
        bool parity, odd, two_stops;
    };
    std::vector<Case> const cases = {
        {"COM1:", B2400, CS7, true, false, false},
        {"COM1:4800,N,8,1", B4800, CS8, false, false, false},
        {"COM1:9600,O,7,2", B9600, CS7, true, true, true},
        {"COM1:115200,E,8,1.5", B115200, CS8, true, false, true},
        {"COM1:300,N,5,1", B300, CS5, false, false, false},
        {"COM1:19200,M,8", B19200, CS8, true, true, false},
        {"COM1:57600,S,7", B57600, CS7, true, false, false},
        {"COM1:110,N,8,2", B110, CS8, false, false, true},
    };
    for (auto const& c : cases) {
        PtyRun t;
        ASSERT_FALSE(t.pty.path.empty());
        ASSERT_EQ(t.r.run(com_open(c.name, 1)), RunEnd::normal) << c.name;
        termios seen = t.pty.seen();
        EXPECT_EQ(cfgetospeed(&seen), c.speed) << c.name;
        EXPECT_EQ(cfgetispeed(&seen), c.speed) << c.name;
        EXPECT_EQ((seen.c_cflag & PARODD) != 0, c.odd) << c.name;
        EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, c.two_stops) << c.name;
        // A pseudo-terminal may keep 8 data bits and no parity whatever is asked; otherwise
        // it shows what was asked.
        tcflag_t size = seen.c_cflag & CSIZE;
        bool parity = (seen.c_cflag & PARENB) != 0;
        bool forced = size == CS8 && !parity;
        EXPECT_TRUE(forced || (size == c.size && parity == c.parity)) << c.name;
        EXPECT_EQ(seen.c_lflag & (ICANON | ECHO), 0u) << c.name;  // raw: bytes pass as they are
    }
}

TEST(PtyLine, SetcomChangesTheLineThePeerSees) {
    PtyRun t;
    ASSERT_EQ(t.r.run(com_open("COM1:1200", 1) + "  SETCOM #1, \"38400,O,,2\""), RunEnd::normal);
    termios seen = t.pty.seen();
    EXPECT_EQ(cfgetospeed(&seen), B38400);
    EXPECT_NE(seen.c_cflag & PARODD, 0u);
    EXPECT_NE(seen.c_cflag & CSTOPB, 0u);
}

TEST(PtyLine, BytesBothWaysThroughThePseudoTerminal) {
    PtyRun t;
    ASSERT_EQ(t.r.run(com_open("COM1:9600,N,8,1", 1) + "  SETFILE #1\n  FPRINT \"out\\x00\\xff\""), RunEnd::normal);
    std::string got;
    while (got.size() < 6 && readable_soon(t.pty.master)) {
        char buf[16];
        ssize_t n = read(t.pty.master, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, std::string("out\0\xff\n", 6));  // no CR is added, no byte changed
    ASSERT_EQ(write(t.pty.master, "in\r\n\x1a", 5), 5);
    // The slave side the test holds shares the input queue with the run's descriptor.
    ASSERT_TRUE(readable_soon(t.pty.slave));
    ASSERT_EQ(t.r.run("  LET LOC(#1), %1\n  LET INPUT$116(#10, #1), $1"), RunEnd::normal);
    EXPECT_EQ(t.r.p.intvar(1), 5);
    EXPECT_EQ(t.r.p.stringvar(1), "in\r\n\x1a");
}

TEST(PtyLine, OpenDiscardsWhatArrivedBefore) {
    PtyRun t(true);
    ASSERT_EQ(write(t.pty.master, "stale", 5), 5);
    ASSERT_TRUE(readable_soon(t.pty.slave));
    ASSERT_EQ(t.r.run(com_open("COM1:", 1) + "  LET LOC(#1), %1"), RunEnd::normal);
    EXPECT_EQ(t.r.p.intvar(1), 0);
}

TEST(PtyLine, ThePortIsClaimedWhileOpenAndFreeAfterCloseAndAfterAnError) {
    PtyRun t;
    ASSERT_EQ(t.r.run(com_open("COM1:", 1)), RunEnd::normal);
    EXPECT_FALSE(claimable(t.pty.path));
    ASSERT_EQ(t.r.run("  CLOSE #1"), RunEnd::normal);
    EXPECT_TRUE(claimable(t.pty.path));
    ASSERT_EQ(t.r.run(com_open("COM1:", 1)), RunEnd::normal);  // and again
    EXPECT_FALSE(claimable(t.pty.path));
    EXPECT_EQ(t.r.run("  RETURN"), RunEnd::run_error);  // 526, untrapped
    t.r.p.dos.cleanup(t.r.p.rt);
    EXPECT_TRUE(claimable(t.pty.path));
}

TEST(PtyLine, ASecondRunCannotTakeAPortInUse) {
    PtyRun a;
    ASSERT_EQ(a.r.run(com_open("COM1:", 1)), RunEnd::normal);
    FileRun b;
    configure_serial(b.p.rt, {a.pty.path, "", "", ""}, open_host_line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.run(com_open("COM1:", 1)), RunEnd::run_error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.p.number, 1u);
    EXPECT_NE(err.find("in use"), std::string::npos) << err;
}

TEST(PtyLine, ADeviceThatIsNoTerminalIsRefused) {
    FileRun r;
    r.write("PLAIN", "x");
    configure_serial(r.p.rt, {r.path("PLAIN"), "", "", ""}, open_host_line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.run(com_open("COM1:", 1)), RunEnd::run_error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.p.number, 1u);
    EXPECT_NE(err.find("not a terminal"), std::string::npos) << err;
}

TEST(PtyLine, APeerThatNeverReadsDelaysTheSenderOnlyBriefly) {
    PtyRun t;
    // Far more than the pseudo-terminal buffers: the sender waits once for the line, then
    // drops what the peer does not take.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(t.r.run(com_open("COM1:115200,N,8,1", 1) + "  LET STRING$(#2000, #65), $1\n  LET #0, %1\n"
                      "again:\n  SETFILE #1\n  FPRINT $1\n  LET {(+ i 0 %1 #1) : t%0}, %1\n"
                      "  IF {(< i 0 %1 #200) : t%0}, done\n  GOTO again\ndone:\n"),
              RunEnd::normal);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
}

}  // namespace
