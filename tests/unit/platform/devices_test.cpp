// The devices a flavour supplies: the core writes through them, and a flavour without its own
// gets null drivers that take everything and show nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/in_process.h"

namespace {

// Recording fakes take the place of the printer and the text screen, and FakeDevices hands them
// out through the flavour's virtual accessors. Each test binds a flavour to an in-process runtime
// first and runs a listing afterwards, so what the listing prints lands in that flavour's devices,
// where the test compares it byte for byte.
struct RecordingPrinter : Printer {
    std::string bytes;
    int closes = 0;
    void pprint(uint8_t ch) override { bytes.push_back(static_cast<char>(ch)); }
    void close() override { ++closes; }
};

struct RecordingText : NullTextDevice {
    std::string chars;
    // The state is handed back unchanged, so this fake keeps the characters but does no cursor
    // bookkeeping.
    int16_t cprint2(Runtime&, uint8_t, uint8_t ch, int16_t state) override {
        chars.push_back(static_cast<char>(ch));
        return state;
    }
};

// A flavour whose text screen and printer are test fakes.
struct FakeDevices : DosFlavour {
    RecordingPrinter printer_fake;
    RecordingText text_fake;
    [[nodiscard]] Printer& printer() override { return printer_fake; }
    [[nodiscard]] TextDevice& text_device() override { return text_fake; }
};

TEST(Devices, PrintAndThePrinterEchoGoThroughTheFlavoursDevices) {
    InProcess p;
    FakeDevices devices;
    bind_flavour(p.rt, devices);
    ASSERT_EQ(p.run_listing("    LPRINTON\n    PRINT \"ab\"\n    LPRINTOFF\n    PRINT \"c\"\n    END\n"), RunEnd::normal);
    // With the echo on, the line goes to the printer alone and ends in CR LF; after LPRINTOFF the
    // screen gets its line with a bare CR.
    EXPECT_EQ(devices.printer_fake.bytes, "ab\r\n");
    EXPECT_EQ(devices.text_fake.chars, "c\r");
}

TEST(Devices, AFlavourWithoutDevicesOfItsOwnGetsNullDrivers) {
    struct Bare : Flavour {
        [[nodiscard]] FlavourKind kind() const override { return FlavourKind::dos; }
        [[nodiscard]] FlavourTraits const& traits() const override { return dos_traits; }
        void kqerror(Runtime&, unsigned) override {}
        void report_runtime_error(Runtime&, unsigned, unsigned) override {}
        void cleanup(Runtime&) override {}
    } bare;
    InProcess p;
    bind_flavour(p.rt, bare);
    ASSERT_EQ(p.run_listing("    PRINT \"x\"\n    LPRINTON\n    PRINT \"y\"\n    LET CSRLIN, !1\n    END\n"), RunEnd::normal);
    // Binding stores the address of the flavour's device, so equal pointers show that the base
    // class's own driver is in use.
    EXPECT_EQ(p.rt.text, &bare.text_device());
    EXPECT_EQ(p.singlevar(1), 1) << "a null screen keeps its cursor at the top left";
}

}  // namespace
