// COM channels in-process over fake lines: the test plays the far end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/interp/interp_state.h"
#include "core/platform/fake_serial_line.h"
#include "core/serial/serial.h"
#include "tests/unit/files/files_support.h"

namespace {

// Runs listings that open COM channels, with the far end of each line played by a FakeLineState
// that the test also holds. A test prepares that state, runs the statements and then compares the
// bytes sent, the settings applied and the channel's entry in the runtime. Ports count from 0
// there: com1fcb[0] belongs to COM1 and holds the index of the entry using it, or 255 when the
// port is free. A channel left open stays open after the run, until rtclose_all or the flavour's
// cleanup releases it.
struct ComRun {
    FileRun r;
    // The state is shared with the line opener, so it can still be inspected after the channel has
    // been closed.
    std::shared_ptr<FakeLineState> com1 = std::make_shared<FakeLineState>();
    std::shared_ptr<FakeLineState> com2 = std::make_shared<FakeLineState>();
    ComRun() { configure_serial(r.p.rt, {"fake1", "fake2", "", ""}, fake_line_opener(com1, com2)); }

    RunEnd run(std::string const& body) { return r.run(body); }
    [[nodiscard]] fcblayout const& entry(int i) const { return r.p.rt.fcbs[i]; }
};

// The ring size is the last argument. Tests pass 8 or 16 to make the ring wrap within a few bytes,
// and 0 to have the open refused.
std::string com_open(std::string const& name, int number, int ring = 64) { return open_stmt(name, number, 2, ring); }

TEST(ComChannel, OpenProgramsTheLineFromTheOptionString) {
    struct Case {
        char const* name;
        LineSettings line;
        uint8_t line_control;
        uint16_t divisor;
    };
    // Options left out become 2400, even, 7, 1. That gives line control 0x1A: 2 in the low bits
    // for seven data bits, 0x08 for parity on and 0x10 for even. The divisor 0x0030 is 48, or
    // 115200 / 2400. A stop value of 1.5 is applied as 2, the letter x gives mark parity, and D0
    // and R0 each clear one of the two final flags.
    std::vector<Case> const cases = {
        {"COM1:", {2400, 7, Parity::even, 1, true, true}, 0x1A, 0x0030},
        {"com1:4800,N,8,1", {4800, 8, Parity::none, 1, true, true}, 0x03, 0x0018},
        {"COM1:9600,O,7,2,D0", {9600, 7, Parity::odd, 2, false, true}, 0x0E, 0x0010},
        {"COM1 :300,S,5,1.5,,R0", {300, 5, Parity::space, 2, true, false}, 0x3C, 0x0180},
        {"COM1:115200,x,8", {115200, 8, Parity::mark, 1, true, true}, 0x2B, 0x0010},
    };
    for (auto const& c : cases) {
        // Each case gets a new line, so exactly one set of applied settings is expected.
        ComRun t;
        ASSERT_EQ(t.run(com_open(c.name, 1)), RunEnd::normal) << c.name << " error " << t.r.p.number;
        ASSERT_EQ(t.com1->applied.size(), 1u) << c.name;
        EXPECT_EQ(t.com1->applied[0], c.line) << c.name;
        EXPECT_EQ(t.entry(0).opentype, 6) << c.name;
        EXPECT_EQ(t.entry(0).flinecontrol, c.line_control) << c.name;
        EXPECT_EQ(t.r.p.dos.uart().divisor_latch(0), c.divisor) << c.name;
        EXPECT_EQ(t.r.p.rt.com1fcb[0], 0) << c.name;
    }
}

TEST(ComChannel, PrintSendsSingleLineFeedsAndZonesFromColumnOne) {
    ComRun t;
    // The entry was used by a file whose column was left at 4: the channel starts at 1.
    ASSERT_EQ(t.run(open_stmt("F.TXT", 1, 3) + "  SETFILE #1\n  FPRINTSEMI \"abc\"\n  CLOSE #1\n" + com_open("COM1:", 1) +
                    "  SETFILE #1\n  FPRINTCOMMA \"A\"\n  FPRINT \"B\"\n  SETFILE #1\n  FPRINT #5"),
              RunEnd::normal);
    // A starts in column 1 and the next print zone in column 15, which makes 13 spaces; starting
    // from the old column 4 there would be 10. Lines end in LF without CR.
    EXPECT_EQ(t.com1->sent_text(), "A" + std::string(13, ' ') + "B\n 5 \n");
}

TEST(ComChannel, ReadsWhatTheFarEndSendsWithoutWaitingForMore) {
    ComRun t;
    // The callback sees the whole text sent so far, not just the latest byte. It answers during
    // the send, so the five bytes are there when LOC is evaluated.
    t.com1->on_send = [](FakeLineState& s) {
        if (s.sent_text() == "?") s.arrive("HELLO");
    };
    ASSERT_EQ(t.run(com_open("COM1:", 1) + "  SETFILE #1\n  FPRINTSEMI \"?\"\n  LET LOC(#1), %1\n"
                                            "  LET INPUT$116(#3, #1), $1\n  LET INPUT$116(#9, #1), $2\n"
                                            "  LET LOC(#1), %2\n  LET EOF(#1), %3\n  LET INPUT$116(#4, #1), $3"),
              RunEnd::normal);
    EXPECT_EQ(t.r.p.intvar(1), 5);
    EXPECT_EQ(t.r.p.stringvar(1), "HEL");
    EXPECT_EQ(t.r.p.stringvar(2), "LO");
    EXPECT_EQ(t.r.p.intvar(2), 0);
    // EOF stays 0 on a channel with nothing waiting.
    EXPECT_EQ(t.r.p.intvar(3), 0);
    EXPECT_EQ(t.r.p.stringvar(3), "");
}

TEST(ComChannel, SixteenByteRingKeepsTheLastFourOfTwentyUnread) {
    ComRun t;
    t.com1->arrive("ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(t.run(com_open("COM1:", 1, 16) + "  LET LOC(#1), %1\n  LET INPUT$116(#20, #1), $1"), RunEnd::normal);
    // Twenty bytes in a ring of 16 bring the write index round to 4 while the read index is still
    // 0, so only 4 bytes seem to be waiting. Q to T have overwritten A to D in those slots.
    EXPECT_EQ(t.r.p.intvar(1), 4);
    EXPECT_EQ(t.r.p.stringvar(1), "QRST");
}

TEST(ComChannel, InputAndLocAcrossTheWrapOfTheRing) {
    ComRun t;
    t.com1->on_send = [](FakeLineState& s) {
        if (s.sent_text() == "1") s.arrive("abcdef");
        if (s.sent_text() == "12") s.arrive("ghij");
    };
    // The first answer moves the write index to 6 and five bytes are read. Four more wrap it to 2,
    // so LOC is 2 - 5 + 8 = 5. Reading three brings the read index to 0 and leaves 2, and the last
    // read takes both indexes to 2.
    ASSERT_EQ(t.run(com_open("COM1:", 1, 8) + "  SETFILE #1\n  FPRINTSEMI \"1\"\n  LET INPUT$116(#5, #1), $1\n"
                                               "  SETFILE #1\n  FPRINTSEMI \"2\"\n  LET LOC(#1), %1\n"
                                               "  LET INPUT$116(#3, #1), $2\n  LET LOC(#1), %2\n"
                                               "  LET INPUT$116(#9, #1), $3"),
              RunEnd::normal);
    EXPECT_EQ(t.r.p.stringvar(1), "abcde");
    EXPECT_EQ(t.r.p.intvar(1), 5);
    EXPECT_EQ(t.r.p.stringvar(2), "fgh");
    EXPECT_EQ(t.r.p.intvar(2), 2);
    EXPECT_EQ(t.r.p.stringvar(3), "ij");
    EXPECT_EQ(t.entry(0).fin, 2);
    EXPECT_EQ(t.entry(0).fout, 2);
}

TEST(ComChannel, PortsBeyondTheTwoAndAPortInUseEndTheRunWithOne) {
    struct Case {
        char const* what;
        std::string body;
    };
    std::vector<Case> const cases = {
        {"COM3", "  ERRORMODE #5\n" + com_open("COM3:", 1)},
        {"COM0", "  ERRORMODE #5\n" + com_open("COM0:", 1)},
        {"COM1 twice", "  ERRORMODE #5\n" + com_open("COM1:", 1) + com_open("COM1:9600", 2)},
    };
    for (auto const& c : cases) {
        ComRun t;
        // The listing sets the same ERRORMODE #5 that lets the channel errors tested further down
        // pass, yet error 1 still ends the run.
        EXPECT_EQ(t.run(c.body), RunEnd::run_error) << c.what;
        EXPECT_EQ(t.r.p.number, 1u) << c.what;
        // The line is opened once in the case that names COM1 twice and not at all in the other
        // two.
        EXPECT_LE(t.com1->opens, 1) << c.what;
        EXPECT_EQ(t.entry(1).usernumber, 0) << c.what;  // the second channel got no entry
    }
}

TEST(ComChannel, CloseReleasesThePortAndOpenClaimsItAgain) {
    ComRun t;
    ASSERT_EQ(t.run(com_open("COM1:", 1) + "  CLOSE #1\n" + com_open("COM1:1200", 2) + "  SETFILE #2\n  FPRINT \"x\""),
              RunEnd::normal);
    EXPECT_EQ(t.com1->opens, 2);
    EXPECT_EQ(t.com1->releases, 1);
    // The listing ended without closing file 2, so the port is still held and has to be released
    // by rtclose_all below.
    EXPECT_TRUE(t.com1->open);
    EXPECT_EQ(t.r.p.rt.com1fcb[0], 0);
    rtclose_all(t.r.p.rt);
    EXPECT_EQ(t.com1->releases, 2);
    EXPECT_FALSE(t.com1->open);
    EXPECT_EQ(t.r.p.rt.com1fcb[0], 255);
}

TEST(ComChannel, ChainKeepsThePortBoundToItsChannel) {
    ComRun t;
    t.r.p.write_listing(".vars int=9 long=9 single=9 string=9\n  SETFILE #1\n  FPRINT \"after\"\n" +
                            com_open("COM1:", 2) + "  END\n",
                        "SECOND.EXE");
    // The second program prints through file 1, which it never opened itself, and only then tries
    // to claim COM1 as file 2. The text shows that the channel survived the chain, and the error
    // that the port was still taken.
    EXPECT_EQ(t.run(com_open("COM1:", 1) + "  CHAIN \"SECOND.EXE\""), RunEnd::run_error);
    EXPECT_EQ(t.r.p.number, 1u);  // the port is still in use by file 1
    EXPECT_EQ(t.com1->sent_text(), "after\n");
    EXPECT_EQ(t.com1->opens, 1);
    EXPECT_EQ(t.r.p.rt.com1fcb[0], 0);
}

TEST(ComChannel, BothPortsAtOnce) {
    ComRun t;
    // COM2 is printed to first, so the output can only match if SETFILE chooses the port and not
    // the order of opening.
    ASSERT_EQ(t.run(com_open("COM1:", 1) + com_open("COM2:", 2) + "  SETFILE #2\n  FPRINT \"two\"\n  SETFILE #1\n"
                                                                  "  FPRINT \"one\""),
              RunEnd::normal);
    EXPECT_EQ(t.com1->sent_text(), "one\n");
    EXPECT_EQ(t.com2->sent_text(), "two\n");
    EXPECT_EQ(t.r.p.rt.com1fcb[1], 1);
}

TEST(ComChannel, ThePortIsReleasedByTheCleanupAfterAnUntrappedError) {
    ComRun t;
    // A RETURN with no GOSUB before it raises the error that ends the run.
    EXPECT_EQ(t.run(com_open("COM1:", 1) + "  RETURN"), RunEnd::run_error);
    EXPECT_TRUE(t.com1->open);  // still held: the run has not cleaned up yet
    t.r.p.dos.cleanup(t.r.p.rt);
    EXPECT_FALSE(t.com1->open);
    EXPECT_EQ(t.com1->releases, 1);
    EXPECT_EQ(t.r.p.rt.serial.lines[0], nullptr);
}

TEST(ComChannel, ChannelErrorsOfTheStatementsAndFunctions) {
    struct Case {
        char const* what;
        std::string statements;
        int error;
    };
    std::vector<Case> const cases = {
        {"write #", "  SETFILE #1\n  WRITE \"x\"", 1011},
        {"input #", "  SETFILE #1\n  FINPUT $1", 1010},
        {"line input #", "  SETFILE #1\n  LINEINPUT $1", 1010},
        {"setcom not open", "  SETCOM #7, \"9600\"", 1012},
        {"comstat not open", "  LET COMSTAT(#7), %1", 1012},
        {"ring of no bytes", com_open("COM2:", 3, 0), 1017},
        {"same number again", com_open("COM2:", 1), 1007},
    };
    for (auto const& c : cases) {
        ComRun t;
        // The final assignment to %9 shows that the program went on after the error.
        ASSERT_EQ(t.run("  ERRORMODE #5\n" + com_open("COM1:", 1) + c.statements + "\n  LET #1234, %9"), RunEnd::normal)
            << c.what;
        EXPECT_EQ(t.r.error(), c.error) << c.what;
        EXPECT_EQ(t.r.p.intvar(9), 1234) << c.what;
        // A ring of no bytes and a file number already in use are both refused before the device
        // is opened.
        EXPECT_EQ(t.com2->opens, 0) << c.what;
        // WRITE is refused before a single byte has gone out.
        EXPECT_TRUE(t.com1->sent.empty()) << c.what;
    }
}

TEST(ComChannel, SetcomReprogramsTheOpenLineAndLeavesFilesAlone) {
    ComRun t;
    // Rate and parity are left empty and come out as 2400 and even, as at the open. The option
    // letters may be in lower case.
    ASSERT_EQ(t.run(com_open("COM1:", 1) + open_stmt("F.TXT", 2, 3) + "  SETCOM #1, \",,8,2,d0\"\n"
                                                                      "  SETCOM #2, \"9600,N,8,1\"\n  CLOSE #2"),
              RunEnd::normal);
    ASSERT_EQ(t.com1->applied.size(), 2u);
    EXPECT_EQ(t.com1->applied[1], (LineSettings{2400, 8, Parity::even, 2, false, true}));
    // The entry keeps the data bits as the character from the option string, not as a number.
    EXPECT_EQ(t.entry(0).fdata, '8');
    // 0x1F is eight data bits (0x03), two stop bits (0x04), parity on (0x08) and even (0x10).
    EXPECT_EQ(t.entry(0).flinecontrol, 0x1F);
    // Only the end-of-file mark is in the file, so SETCOM on an ordinary file neither failed nor
    // wrote to it.
    EXPECT_EQ(t.r.read("F.TXT"), "\x1a");
}

TEST(ComChannel, ComstatReportsTheStatusSavedByADryReadOnce) {
    ComRun t;
    t.com1->line_status.cts = true;
    t.com1->line_status.parity_error = true;
    ASSERT_EQ(t.run(com_open("COM1:", 1) + open_stmt("F.TXT", 2, 3) + "  LET INPUT$116(#1, #1), $1\n"
                                                                      "  LET COMSTAT(#1), %1\n  LET COMSTAT(#1), %2\n"
                                                                      "  LET COMSTAT(#2), %3"),
              RunEnd::normal);
    // 0x10 stands for the CTS signal and 0x02 for the parity error. CTS is a level and shows up
    // again in the second reading, while the error bit is gone.
    EXPECT_EQ(t.r.p.intvar(1), 0x12);  // saved when INPUT$ found the ring empty
    EXPECT_EQ(t.r.p.intvar(2), 0x10);  // read afresh: the error was reported once
    EXPECT_EQ(t.r.p.intvar(3), 0);     // an ordinary file
}

TEST(ComChannel, ADeviceThatCannotBeOpenedEndsTheRunWithOneAndSaysWhy) {
    ComRun t;
    // This replaces the devices that ComRun configured. The fake opener does not know the path and
    // refuses it when the port is opened, not here.
    configure_serial(t.r.p.rt, {"/nonexistent/ttyS9", "", "", ""}, fake_line_opener(t.com1));
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.run("  ERRORMODE #5\n" + com_open("COM1:", 1)), RunEnd::run_error);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.r.p.number, 1u);
    EXPECT_NE(err.find("COM1"), std::string::npos) << err;
    EXPECT_NE(err.find("/nonexistent/ttyS9"), std::string::npos) << err;
    EXPECT_NE(err.find("no such fake device"), std::string::npos) << err;
    // The failed open leaves the port free.
    EXPECT_EQ(t.r.p.rt.com1fcb[0], 255);
}

TEST(ComChannel, APortWithNothingAttachedSwallowsWhatIsSent) {
    // FileRun is used directly because ComRun would attach the fake lines.
    FileRun r;  // no devices configured: the null line
    ASSERT_EQ(r.run(com_open("COM2:", 1) + "  SETFILE #1\n  FPRINT \"lost\"\n  LET LOC(#1), %1\n  LET COMSTAT(#1), %2"),
              RunEnd::normal);
    EXPECT_EQ(r.p.intvar(1), 0);
    EXPECT_EQ(r.p.intvar(2), 0);
}

TEST(ComChannel, AFarEndThatNeverReadsCostsOneWaitAndNoHang) {
    ComRun t;
    // With no room the line accepts no bytes, as if the far end had stopped reading.
    t.com1->room = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(t.run(com_open("COM1:115200", 1) + "  SETFILE #1\n  FPRINT \"x\"\n  SETFILE #1\n  FPRINT \"y\"\n"
                                                  "  SETFILE #1\n  FPRINT \"z\""),
              RunEnd::normal);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 0.9);
    // One wait takes about a second. If each of the three PRINT statements waited, the run would
    // need about three and miss this bound.
    EXPECT_LT(seconds, 2.5);
    EXPECT_TRUE(t.com1->sent.empty());
    // Once the far end reads again, sending goes on at once.
    t.com1->room = SIZE_MAX;
    // The channel is still open from the first run, so this listing prints without opening it.
    // What could not be sent earlier was dropped and not queued, so only the new line arrives.
    ASSERT_EQ(t.run("  SETFILE #1\n  FPRINT \"w\""), RunEnd::normal);
    EXPECT_EQ(t.com1->sent_text(), "w\n");
}

TEST(ComChannel, AStopFromOutsideEndsASendThatWaits) {
    ComRun t;
    t.com1->room = 0;
    volatile std::sig_atomic_t flag = 0;
    t.r.p.rt.attention = &flag;
    // The flag is raised from inside the send attempt, so the request arrives while the program is
    // busy sending and not between two statements.
    t.com1->on_send = [&flag](FakeLineState&) { flag = attention_break; };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.run(com_open("COM1:300", 1) + "  SETFILE #1\n  FPRINT \"x\""), RunEnd::abort);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(t.r.p.number, 130u);
    // The bound is well below the wait of about a second in the test before, so the send must have
    // been cut short.
    EXPECT_LT(seconds, 0.5);
    // The aborted run leaves the port held, and cleanup is what releases it.
    t.r.p.dos.cleanup(t.r.p.rt);
    EXPECT_FALSE(t.com1->open);
}

}  // namespace
