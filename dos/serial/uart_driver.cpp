/*
 * Binds channels of the file table to the two COM ports and moves bytes between the host line and
 * each channel's receive ring. startcom claims the line and records the channel in com1fcb;
 * stopcom undoes both. The calls that read input or status drain the line into the ring first, so
 * their answers include what has just arrived.
 */
#include "dos/serial/uart_driver.h"

#include "core/interp/error_numbers.h"
#include "core/runtime.h"
#include "core/serial/receive_ring.h"
#include "core/serial/serial_lines.h"
#include "dos/serial/uart_model.h"

namespace {

constexpr int16_t port_free = 255;

bool is_uart_port(int k) { return k == 0 || k == 1; }

// What arrived on the channel's port, into its ring.
void receive_into_ring(Runtime& rt, fcblayout& f) {
    serial::drain(rt, f.fcomnumber, [&f](uint8_t const* bytes, std::size_t n) { ring::store(f, bytes, n); });
}

}  // namespace

unsigned UartComDriver::startcom(Runtime& rt, int entry, int opentype) {
    fcblayout& f = rt.fcbs[entry];
    int const k = f.fcomnumber;
    if (!is_uart_port(k)) return err::com_port_unavailable;
    uint8_t const mcr = uart::modem_control(f.fdtr, f.frts);
    f.flinecontrol = uart::line_control(f.fdata, f.fstop, f.fparity);
    uint16_t const latch = uart::divisor(f.fspeed);
    // A nonzero opentype skips the busy test, the claim and the binding, and only programs the
    // port again with the channel's present settings.
    if (rt.com1fcb[k] != port_free && opentype == 0) return err::com_port_unavailable;
    // Opening the host device discards what arrived before, as the first read of the
    // receive register did.
    if (opentype == 0 && !serial::claim_line(rt, k)) return err::com_port_unavailable;
    // Reached only once the claim has succeeded, so a refused open leaves the latch and the line
    // settings of the port's holder alone.
    m_divisor[k] = latch;
    if (SerialLine* line = serial::line(rt, k)) line->apply(uart::host_settings(f.flinecontrol, mcr, f.fspeed));
    if (opentype == 0) rt.com1fcb[k] = static_cast<int16_t>(entry);
    return 0;
}

void UartComDriver::stopcom(Runtime& rt, int entry) {
    int const k = rt.fcbs[entry].fcomnumber;
    // Only the channel recorded for the port may release it. A repeated stop, or one for a channel
    // whose open was refused, must not close another channel's line.
    if (!is_uart_port(k) || rt.com1fcb[k] != entry) return;
    serial::release_line(rt, k);
    rt.com1fcb[k] = port_free;
}

void UartComDriver::writecom(Runtime& rt, int entry, uint8_t const* bytes, std::size_t n) {
    fcblayout& f = rt.fcbs[entry];
    serial::send_all(rt, f.fcomnumber, f.fspeed, bytes, n,
                     [&f](uint8_t const* in, std::size_t m) { ring::store(f, in, m); });
}

int32_t UartComDriver::comloc(Runtime& rt, int entry) {
    fcblayout& f = rt.fcbs[entry];
    receive_into_ring(rt, f);
    return ring::waiting(f);
}

uint32_t UartComDriver::cominput(Runtime& rt, int entry, int32_t wanted, uint8_t* out) {
    fcblayout& f = rt.fcbs[entry];
    receive_into_ring(rt, f);
    // The sign is tested before the cast: a wanted of -1 would otherwise become a request for
    // 4294967295 bytes.
    return wanted > 0 ? ring::take(f, out, static_cast<uint32_t>(wanted)) : 0;
}

uint16_t UartComDriver::portstatus(Runtime& rt, int entry) {
    fcblayout& f = rt.fcbs[entry];
    receive_into_ring(rt, f);
    SerialLine* line = serial::line(rt, f.fcomnumber);
    LineStatus s = line != nullptr ? line->status() : LineStatus{};
    return uart::comstat(uart::modem_status(s), uart::line_status(s));
}

void UartComDriver::receive_pending(Runtime& rt) {
    for (int16_t entry : rt.com1fcb)
        if (entry >= 0 && entry < FileState::entries) receive_into_ring(rt, rt.fcbs[entry]);
}
