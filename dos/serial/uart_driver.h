#pragma once
// The COM driver of the DOS flavour: COM1 and COM2, each bound to at most one channel of the
// file table (com1fcb), programmed through the UART model, with the bytes that arrive stored
// into the channel's receive ring as the receive interrupt stored them. The host line is
// drained into the ring whenever a COM statement looks at the port, while a send waits, and
// at the poll points between statements. That leaves the ring exactly as the interrupt
// would have: its rule depends only on the bytes and the reads in between, not on when a
// byte came.
#include <array>
#include <cstdint>

#include "core/platform/serial_port.h"

class UartComDriver final : public ComDriver {
public:
    [[nodiscard]] unsigned startcom(Runtime& rt, int entry, int opentype) override;
    void stopcom(Runtime& rt, int entry) override;
    void writecom(Runtime& rt, int entry, uint8_t const* bytes, std::size_t n) override;
    [[nodiscard]] int32_t comloc(Runtime& rt, int entry) override;
    [[nodiscard]] uint32_t cominput(Runtime& rt, int entry, int32_t wanted, uint8_t* out) override;
    [[nodiscard]] uint16_t portstatus(Runtime& rt, int entry) override;

    // Between statements: what has arrived on the bound ports goes into their rings.
    void receive_pending(Runtime& rt);

    // The divisor latch last programmed into each port (the model's number; the host line
    // runs at the speed asked for).
    [[nodiscard]] uint16_t divisor_latch(int port) const { return m_divisor.at(port); }

private:
    std::array<uint16_t, 2> m_divisor{};
};
