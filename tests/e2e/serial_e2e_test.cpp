// dkqrun talking over COM1 to a peer the test plays: a pseudo-terminal, a TCP connection it
// accepts and one it makes; the port held while the run has it and free after every end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers with the five bytes it gets, after telling the peer it is ready.
constexpr char const* echo_five = R"(.vars int=9 long=9 single=9 string=9
  OPEN "COM1:9600,N,8,1", #1, #256, 2, 0, 0
  SETFILE #1
  FPRINT "READY"
wait:
  LET LOC(#1), %1
  IF {(< i 0 %1 #5) : t%0}, got
  GOTO wait
got:
  LET INPUT$116(#5, #1), $1
  SETFILE #1
  FPRINTSEMI "GOT:"
  SETFILE #1
  FPRINT $1
  CLOSE #1
  END
)";

// Reads from fd until `marker` has come (true) or `seconds` have passed.
bool read_until(int fd, std::string const& marker, std::string& got, double seconds = 20) {
    // The caller keeps got between calls, so text that arrived together with an earlier marker is
    // still searched here, before any new read.
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (got.find(marker) == std::string::npos) {
        if (Clock::now() >= end) return false;
        pollfd p{fd, POLLIN, 0};
        // The wait is cut into 50 ms slices so that the deadline above is checked again even when
        // the peer sends nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        // After a hang-up poll returns at once each time, so an end of file or a real error sleeps
        // briefly instead of spinning until the deadline.
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EAGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One run of a listing in its own temporary directory, started by the constructor. The destructor
// neither stops nor reaps the process, so a test ends it through finish(), once.
struct ComRun {
    std::string dir = make_temp_dir();
    pid_t pid = -1;
    ComRun(std::string const& listing, std::string const& device) {
        write_program(listing, dir);
        pid = start_dkqrun({"--headless", "--time-limit", "30", "--com1", device, "PROG.EXE"}, dir, dir + "/out",
                           dir + "/err");
    }
    int finish() { return wait_exit(pid); }
    [[nodiscard]] std::string err() const { return slurp(dir + "/err"); }
};

// Gives the port the kernel picked for a bound socket, in host byte order, ready to be put into a
// device name as text.
uint16_t port_of(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// The port stays zero in the bind, so the kernel picks a free one and port_of tells which. Without
// listening the socket comes back unbound and unconnected. The caller closes it.
int loopback_socket(bool listening) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listening) {
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1);
    }
    return fd;
}

// The peer's half of the echo: waits for READY, sends, reads the answer.
void play_echo_peer(int fd, ComRun& run) {
    // One buffer serves both waits, which lets the last comparison prove that nothing came before,
    // between or after the two lines. A failed ASSERT leaves only this function, so the callers
    // still close their descriptors.
    std::string got;
    ASSERT_TRUE(read_until(fd, "READY\n", got)) << got << run.err();
    // The listing loops until LOC reports at least five bytes, so a shorter write would leave it
    // waiting.
    ASSERT_EQ(write(fd, "hello", 5), 5);
    ASSERT_TRUE(read_until(fd, "GOT:hello\n", got)) << got << run.err();
    EXPECT_EQ(got, "READY\nGOT:hello\n");
    EXPECT_EQ(run.finish(), 0) << run.err();
}

TEST(SerialEndToEnd, DataBothWaysOverAPseudoTerminal) {
    // The test keeps its own slave descriptor open throughout: on Linux, reading the master fails
    // with EIO once the last slave is closed, which could happen as soon as the program ends.
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ComRun run(echo_five, name);
    play_echo_peer(master, run);
    close(master);
    close(slave);
}

TEST(SerialEndToEnd, DataBothWaysOverAConnectionItMakes) {
    // Listening starts before the run does, so its connection cannot be refused and waits in the
    // backlog until accept.
    int listener = loopback_socket(true);
    ComRun run(echo_five, "tcp:127.0.0.1:" + std::to_string(port_of(listener)));
    // A plain accept would block for good if the run never connected; poll limits that to 20 s.
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1) << run.err();
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    play_echo_peer(peer, run);
    close(peer);
    close(listener);
}

TEST(SerialEndToEnd, DataBothWaysOverAConnectionItAccepts) {
    // The probe only finds a free port number. It is closed before the run starts, because the run
    // has to listen on that same port.
    int probe = loopback_socket(true);
    uint16_t port = port_of(probe);
    close(probe);
    ComRun run(echo_five, "listen:127.0.0.1:" + std::to_string(port));
    int peer = -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The run needs a moment before it listens, and early attempts are refused. Each attempt takes
    // a new socket, since one whose connect failed cannot portably be used again.
    for (auto end = Clock::now() + std::chrono::seconds(20); peer < 0 && Clock::now() < end;) {
        int fd = loopback_socket(false);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) peer = fd;
        else {
            close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_GE(peer, 0) << run.err();
    play_echo_peer(peer, run);
    close(peer);
}

// Tries the exclusive lock without waiting, and drops it again with the close. O_NOCTTY keeps the
// device from becoming the test's controlling terminal, and O_NONBLOCK keeps open from waiting for
// a carrier. A device that cannot be opened counts as not claimable.
bool claimable(std::string const& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Waits for a byte after READY, then ends by an untrapped error (RETURN without GOSUB).
constexpr char const* error_after_a_byte = R"(.vars int=9 long=9 single=9 string=9
  OPEN "COM1:", #1, #16, 2, 0, 0
  SETFILE #1
  FPRINT "READY"
wait:
  LET LOC(#1), %1
  IF {(= i 0 %1 #0) : t%0}, fail
  GOTO wait
fail:
  RETURN
)";

TEST(SerialEndToEnd, ThePortIsHeldWhileOpenAndFreeAfterAnErrorAndAfterSigterm) {
    for (bool by_signal : {false, true}) {
        int master = -1, slave = -1;
        char name[128];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ComRun run(error_after_a_byte, name);
        std::string got;
        // READY is sent through the open port, so once it is here the port must already be held.
        ASSERT_TRUE(read_until(master, "READY\n", got)) << run.err();
        EXPECT_FALSE(claimable(name)) << by_signal;
        // Until one of these two happens the listing polls LOC: the signal stops it from outside,
        // the byte sends it to the failing RETURN.
        if (by_signal) kill(run.pid, SIGTERM);
        else ASSERT_EQ(write(master, "x", 1), 1);
        // An exit status keeps only the low eight bits, so 526 arrives as 526 - 2 * 256 = 14;
        // SIGTERM gives 128 + 15 = 143. The process must be gone before the port is tried again.
        EXPECT_EQ(run.finish(), by_signal ? 143 : 526 % 256) << run.err();
        EXPECT_TRUE(claimable(name)) << by_signal;
        // The pair is closed only after the last claimable call, because the slave's name cannot
        // be opened once the master is gone.
        close(master);
        close(slave);
    }
}

TEST(SerialEndToEnd, PortsAndDevicesThatCannotBeHadEndWithOne) {
    std::string dir = make_temp_dir();
    write_program(".vars int=9 long=9 single=9 string=9\n  OPEN \"COM3:\", #1, #16, 2, 0, 0\n  END\n", dir, "COM3.EXE");
    write_program(".vars int=9 long=9 single=9 string=9\n  OPEN \"COM1:\", #1, #16, 2, 0, 0\n  END\n", dir, "COM1.EXE");
    RunOptions o;
    o.workdir = dir;
    // This case is checked by the error text on standard output; the two after it look for the
    // system's reason on standard error.
    RunResult com3 = run_dkqrun({"--headless", "COM3.EXE"}, o);
    EXPECT_EQ(com3.exit_code, 1);
    EXPECT_NE(com3.stdout_text.find("runtime error 1 at"), std::string::npos) << com3.stdout_text;
    RunResult missing = run_dkqrun({"--headless", "--com1", dir + "/no-such-tty", "COM1.EXE"}, o);
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.stderr_text.find("COM1: cannot open " + dir + "/no-such-tty: No such file or directory"),
              std::string::npos)
        << missing.stderr_text;
    // The test counts on nothing listening on loopback port 1, so the connection is turned down at
    // once rather than timing out.
    RunResult refused = run_dkqrun({"--headless", "--com1", "tcp:127.0.0.1:1", "COM1.EXE"}, o);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.stderr_text.find("Connection refused"), std::string::npos) << refused.stderr_text;
}

}  // namespace

namespace {

TEST(SerialEndToEnd, WaitingForAConnectionEndsOnAStop) {
    int probe = loopback_socket(true);
    uint16_t port = port_of(probe);
    close(probe);
    std::string dir = make_temp_dir();
    write_program(".vars int=9 long=9 single=9 string=9\n  OPEN \"COM1:\", #1, #16, 2, 0, 0\n  END\n", dir);
    // Nobody ever connects, so OPEN can only end by the stop. Both rounds use the same port, which
    // works because the first run has ended before the second starts.
    for (bool by_signal : {true, false}) {
        std::vector<std::string> args = {"--headless", "--com1", "listen:127.0.0.1:" + std::to_string(port)};
        if (!by_signal) args.insert(args.end(), {"--time-limit", "0.5"});
        args.push_back("PROG.EXE");
        pid_t pid = start_dkqrun(args, dir);
        ASSERT_GT(pid, 0);
        // Gives the run time to reach its wait. The clock starts afterwards, so with the 0.5 s
        // limit only about 0.2 s of it should remain to be measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto start = Clock::now();
        if (by_signal) kill(pid, SIGTERM);
        int code = wait_exit(pid);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(code, by_signal ? 143 : 124);
        EXPECT_LT(seconds, 2.0);
    }
}

}  // namespace

namespace {

// Sends lines at 300 bit/s to a pseudo-terminal whose far end never reads: once the device is
// full, each send may wait for seconds before the line counts as stalled.
std::string const flood_slow_line = ".vars int=9 long=9 single=9 string=9\n  OPEN \"COM1:300\", #1, #16, 2, 0, 0\nagain:\n"
                                    "  SETFILE #1\n  FPRINT \"" + std::string(200, 'x') + "\"\n  GOTO again\n";

TEST(SerialEndToEnd, ASendThatWaitsForTheFarEndEndsOnAStop) {
    for (bool by_signal : {true, false}) {
        int master = -1, slave = -1;
        char name[128];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        std::string dir = make_temp_dir();
        write_program(flood_slow_line, dir);
        std::vector<std::string> args = {"--headless", "--com1", name};
        // The limit is longer than the one-second sleep below, so it runs out while the send is
        // already waiting.
        if (!by_signal) args.insert(args.end(), {"--time-limit", "1.5"});
        args.push_back("PROG.EXE");
        // Here the clock starts before the launch and includes that sleep: about 1 s is expected
        // with the signal and 1.5 s with the limit.
        auto start = Clock::now();
        pid_t pid = start_dkqrun(args, dir);
        ASSERT_GT(pid, 0);
        // The device fills at once; by then the run is in the first send's wait.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (by_signal) kill(pid, SIGTERM);
        int code = wait_exit(pid);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(code, by_signal ? 143 : 124) << by_signal;
        // Waiting out the stalled send would take more than 7 s.
        EXPECT_LT(seconds, 3.5) << by_signal;
        // The master stays open and unread until the run has ended; closing it earlier would hang
        // up the line and end the wait for another reason.
        close(master);
        close(slave);
    }
}

}  // namespace
