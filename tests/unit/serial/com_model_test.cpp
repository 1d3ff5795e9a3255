// The COM option grammar, the UART-style register values, the receive ring and the host
// line settings, each as the pure function it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_state.h"
#include "core/platform/serial_devices.h"
#include "core/serial/com_options.h"
#include "core/serial/receive_ring.h"
#include "core/serial/serial_lines.h"
#include "dos/serial/uart_model.h"

namespace {

// Checks the serial layer's pure functions without opening a device. Option text becomes a
// ComSettings of character codes; such codes are packed into register values, which unpack into
// host line settings, and settings of that kind fill a termios. Received bytes are tested
// separately through a ring whose fin and fout indexes decide what counts as unread. The tests
// share no state: each builds its own settings or buffer, so their order does not matter.
struct OptionCase {
    char const* text;
    ComSettings expected;
};

ComSettings settings(uint32_t speed, char parity, char data, char stop, char dtr, char rts) {
    return ComSettings{speed, parity, data, stop, dtr, rts};
}

// An empty field keeps the default, but a filled one is taken even when it makes no sense: "fast"
// has no leading digits and gives speed 0, not 2400. For DTR and RTS the second character decides,
// so D0 clears the line while X1 leaves it at '1'.
TEST(ComOptions, FieldsOverwriteOnlyWhatTheyHold) {
    std::vector<OptionCase> const cases = {
        {"", settings(2400, 'E', '7', '0', '1', '1')},
        {"4800,N,8,1", settings(4800, 'N', '8', '0', '1', '1')},
        {",,8", settings(2400, 'E', '8', '0', '1', '1')},
        {"9600,O,7,2", settings(9600, 'O', '7', '1', '1', '1')},
        {"1200,E,7,1.5", settings(1200, 'E', '7', '1', '1', '1')},
        {" 1 2 0 0 , n , 8 ", settings(1200, 'n', '8', '0', '1', '1')},  // blanks vanish; n is not N
        {",,,,D0", settings(2400, 'E', '7', '0', '0', '1')},
        {",,,,D1,R0", settings(2400, 'E', '7', '0', '1', '0')},
        {",,,,1,1", settings(2400, 'E', '7', '0', '0', '0')},  // one character: the second is not 1
        {",,,,X1,Y1,junk,more", settings(2400, 'E', '7', '0', '1', '1')},
        {"fast", settings(0, 'E', '7', '0', '1', '1')},
        {"300baud,S", settings(300, 'S', '7', '0', '1', '1')},
        {", , ,", settings(2400, 'E', '7', '0', '1', '1')},
        {",M,5,3", settings(2400, 'M', '5', '2', '1', '1')},
    };
    for (auto const& c : cases) {
        // getcomdata leaves fields the text does not hold alone, so a fresh object per case is
        // what lets the defaults show; a shared one would carry over earlier values.
        ComSettings s;
        getcomdata(c.text, s);
        EXPECT_EQ(s, c.expected) << '"' << c.text << '"';
    }
}

// Case and outer blanks are ignored, but the digit must follow COM directly and a colon is
// required. Digit 0 is a find; only -1 means no match.
TEST(ComOptions, ComNamesAreFoundWithTheirDigitAndOptionText) {
    struct Case {
        char const* name;
        int digit;
        char const* rest;
    };
    std::vector<Case> const cases = {
        {"COM1:", 1, ""},          {"com2:9600,N,8,1", 2, "9600,N,8,1"}, {"  CoM1 :x", 1, "x"},
        {"COM 1:", -1, ""},        {"COM1", -1, ""},                     {"COMX:", -1, ""},
        {"COM0:", 0, ""},          {"COM9:", 9, ""},                     {"XCOM1:", -1, ""},
        {"COM1.TXT", -1, ""},      {"COM", -1, ""},                      {"", -1, ""},
    };
    for (auto const& c : cases) {
        std::string_view rest = "unchanged";
        EXPECT_EQ(com_port_digit(c.name, &rest), c.digit) << c.name;
        if (c.digit >= 0) {
            EXPECT_EQ(rest, c.rest) << c.name;
        }
    }
}

// Line control adds the data bits less 5, 0x04 for stop code '1' and a parity pattern: 7 bits with
// even parity give 0x02 + 0x18 = 0x1A. Modem control is 0x08 plus 0x01 for DTR and 0x02 for RTS.
TEST(UartModel, LineControlModemControlAndDivisorAsProgrammed) {
    EXPECT_EQ(uart::line_control('8', '0', 'N'), 0x03);
    EXPECT_EQ(uart::line_control('7', '0', 'E'), 0x1A);
    EXPECT_EQ(uart::line_control('5', '1', 'O'), 0x0C);
    EXPECT_EQ(uart::line_control('6', '0', 'S'), 0x39);
    EXPECT_EQ(uart::line_control('9', '0', 'n'), 0x2B);  // any other data digit is 8 bits, parity mark
    EXPECT_EQ(uart::modem_control('1', '1'), 0x0B);
    EXPECT_EQ(uart::modem_control('0', '1'), 0x0A);
    EXPECT_EQ(uart::modem_control('1', '0'), 0x09);
    EXPECT_EQ(uart::modem_control('0', '0'), 0x08);
    EXPECT_EQ(uart::divisor(300), 0x0180);
    EXPECT_EQ(uart::divisor(1200), 0x0060);
    EXPECT_EQ(uart::divisor(2400), 0x0030);
    EXPECT_EQ(uart::divisor(4800), 0x0018);
    EXPECT_EQ(uart::divisor(9600), 0x0010);
    EXPECT_EQ(uart::divisor(115200), 0x0010);
    EXPECT_EQ(uart::divisor(0), 0x0010);
}

TEST(UartModel, ComstatTakesModemLinesHighAndErrorsLow) {
    LineStatus s;
    s.cts = s.carrier = true;
    s.parity_error = s.break_received = true;
    EXPECT_EQ(uart::modem_status(s), 0x90);
    EXPECT_EQ(uart::line_status(s), 0x60 | 0x04 | 0x10);
    // The error bits move down one place, 0x04 to 0x02 and 0x10 to 0x08, to sit below the modem
    // lines. The 0x60 in the line status must be dropped, or the quiet line below could not give
    // 0.
    EXPECT_EQ(uart::comstat(uart::modem_status(s), uart::line_status(s)), 0x90 | 0x02 | 0x08);
    LineStatus quiet;
    EXPECT_EQ(uart::comstat(uart::modem_status(quiet), uart::line_status(quiet)), 0);
    LineStatus all{true, true, true, true, true, true, true, true};
    EXPECT_EQ(uart::comstat(uart::modem_status(all), uart::line_status(all)), 0xFF);
}

// Stop code '0' must come back as 1 stop bit and '1' as 2. The speed is passed beside the two
// registers and returns unchanged.
TEST(UartModel, HostSettingsReadBackWhatTheRegistersSay) {
    struct Case {
        char data, stop, parity;
        LineSettings expected;
    };
    std::vector<Case> const cases = {
        {'8', '0', 'N', {9600, 8, Parity::none, 1, true, true}},
        {'7', '0', 'E', {9600, 7, Parity::even, 1, true, true}},
        {'5', '1', 'O', {9600, 5, Parity::odd, 2, true, true}},
        {'6', '0', 'S', {9600, 6, Parity::space, 1, true, true}},
        {'8', '1', 'M', {9600, 8, Parity::mark, 2, true, true}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(uart::host_settings(uart::line_control(c.data, c.stop, c.parity), uart::modem_control('1', '1'), 9600),
                  c.expected)
            << c.data << c.stop << c.parity;
    LineSettings low = uart::host_settings(0x03, uart::modem_control('0', '1'), 300);
    EXPECT_FALSE(low.dtr);
    EXPECT_TRUE(low.rts);
    EXPECT_EQ(low.speed, 300u);
}

fcblayout ring_of(std::size_t size) {
    fcblayout f;
    f.fbuffer.assign(size, 0);
    f.flength = static_cast<int32_t>(size);
    return f;
}

// take writes straight into the string, so it is first made as long as the request, then cut to
// the count take returns.
std::string take_all(fcblayout& f, uint32_t wanted) {
    std::string out(wanted, '\0');
    out.resize(ring::take(f, reinterpret_cast<uint8_t*>(out.data()), wanted));
    return out;
}

void store_text(fcblayout& f, std::string const& s) {
    ring::store(f, reinterpret_cast<uint8_t const*>(s.data()), s.size());
}

TEST(ReceiveRing, TwentyUnreadBytesInSixteenLeaveTheLastFour) {
    fcblayout f = ring_of(16);
    store_text(f, "ABCDEFGHIJKLMNOPQRST");
    // Twenty bytes move fin to 20 mod 16 = 4, and Q to T overwrite A to D. fout stays at 0, so E
    // to P are no longer counted as unread.
    EXPECT_EQ(f.fin, 4);
    EXPECT_EQ(f.fout, 0);
    EXPECT_EQ(ring::waiting(f), 4);
    EXPECT_EQ(take_all(f, 100), "QRST");
    EXPECT_EQ(ring::waiting(f), 0);
}

TEST(ReceiveRing, CountAndReadAcrossTheWrap) {
    fcblayout f = ring_of(8);
    store_text(f, "abcdef");
    EXPECT_EQ(take_all(f, 5), "abcde");  // fout 5
    store_text(f, "ghij");               // fin wraps to 2
    EXPECT_EQ(f.fin, 2);
    EXPECT_EQ(ring::waiting(f), 8 - 5 + 2);
    EXPECT_EQ(take_all(f, 3), "fgh");
    EXPECT_EQ(f.fout, 0);
    EXPECT_EQ(ring::waiting(f), 2);
    EXPECT_EQ(take_all(f, 9), "ij");
    // fin catching up with fout exactly reads as empty: eight bytes unread in eight are lost.
    store_text(f, "12345678");
    EXPECT_EQ(ring::waiting(f), 0);
    EXPECT_EQ(take_all(f, 9), "");
}

TEST(HostLine, TermiosFlagsForEachSetting) {
    struct Case {
        LineSettings s;
        tcflag_t size;
        tcflag_t parity;  // PARENB | PARODD | CMSPAR as set
        bool two_stops;
        speed_t speed;
    };
    // 14400 is equally far from 9600 and 19200 and takes the lower; 0 and 1000000 fall to the ends
    // of the range. CMSPAR turns odd parity into mark and even into space.
    std::vector<Case> const cases = {
        {{2400, 7, Parity::even, 1, true, true}, CS7, PARENB, false, B2400},
        {{9600, 8, Parity::none, 1, true, true}, CS8, 0, false, B9600},
        {{4800, 5, Parity::odd, 2, true, true}, CS5, PARENB | PARODD, true, B4800},
        {{115200, 6, Parity::mark, 1, true, true}, CS6, PARENB | PARODD | CMSPAR, false, B115200},
        {{110, 8, Parity::space, 2, true, true}, CS8, PARENB | CMSPAR, true, B110},
        {{14400, 8, Parity::none, 1, true, true}, CS8, 0, false, B9600},      // nearest a host has
        {{0, 8, Parity::none, 1, true, true}, CS8, 0, false, B110},
        {{1000000, 8, Parity::none, 1, true, true}, CS8, 0, false, B115200},
    };
    for (auto const& c : cases) {
        termios t{};
        // Starting with these flags set proves that termios_for clears what a setting does not
        // want; from a zeroed termios a missed clear would go unnoticed.
        t.c_cflag = CRTSCTS | CS8 | PARENB | PARODD | CMSPAR | CSTOPB;  // all to be replaced
        termios_for(c.s, t);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.s.speed;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.s.speed;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stops) << c.s.speed;
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(t.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.s.speed;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.s.speed;
    }
}

TEST(HostLine, LineTimeFollowsTheSpeed) {
    // Eleven bits are allowed per byte: 240 x 11 / 2400 is 1.1 seconds. One byte at 115200 takes
    // under 0.1 ms yet counts as 1, and speed 0 is timed like 110.
    EXPECT_EQ(serial::line_time_ms(2400, 240), 1100);
    EXPECT_EQ(serial::line_time_ms(115200, 1), 1);
    EXPECT_EQ(serial::line_time_ms(0, 10), serial::line_time_ms(110, 10));
    EXPECT_EQ(serial::line_time_ms(9600, 0), 0);
}

}  // namespace
