/*
 * Translates COM channel settings into UART register values, and those values into settings for
 * the host line. In the other direction it packs the line's reported state into status registers
 * and then into COMSTAT.
 */
#include "dos/serial/uart_model.h"

namespace uart {

// The codes are characters, not numbers. For '7', '0', 'E' the result is 2 | 0x18 = 0x1A, which
// host_settings turns back into 7 data bits, 1 stop bit and even parity.
uint8_t line_control(int16_t fdata, int16_t fstop, int16_t fparity) {
    uint8_t value = fdata == '5' ? 0 : fdata == '6' ? 1 : fdata == '7' ? 2 : 3;
    if (fstop != '0') value |= 0x04;
    switch (fparity) {
    case 'N': break;
    case 'O': value |= 0x08; break;
    case 'E': value |= 0x18; break;
    case 'S': value |= 0x38; break;
    default: value |= 0x28; break;
    }
    return value;
}

uint8_t modem_control(int16_t fdtr, int16_t frts) {
    uint8_t value = 0x08;
    if (fdtr == '1') value |= 0x01;
    if (frts == '1') value |= 0x02;
    return value;
}

uint16_t divisor(uint32_t fspeed) {
    switch (fspeed) {
    case 300: return 0x0180;
    case 1200: return 0x0060;
    case 2400: return 0x0030;
    case 4800: return 0x0018;
    default: return 0x0010;
    }
}

uint8_t modem_status(LineStatus const& s) {
    return static_cast<uint8_t>((s.cts ? 0x10 : 0) | (s.dsr ? 0x20 : 0) | (s.ring ? 0x40 : 0) | (s.carrier ? 0x80 : 0));
}

uint8_t line_status(LineStatus const& s) {
    return static_cast<uint8_t>(0x60 | (s.overrun ? 0x02 : 0) | (s.parity_error ? 0x04 : 0) |
                                (s.framing_error ? 0x08 : 0) | (s.break_received ? 0x10 : 0));
}

uint16_t comstat(uint8_t modem_status, uint8_t line_status) {
    // The shift moves the errors from bits 1-4 to bits 0-3, and the mask drops the idle bits.
    // Overrun with framing is 0x6A, which shifts to 0x35 and leaves 5.
    return static_cast<uint16_t>((modem_status & 0xF0) | ((line_status >> 1) & 0x0F));
}

LineSettings host_settings(uint8_t lcr, uint8_t mcr, uint32_t fspeed) {
    LineSettings s;
    s.speed = fspeed;
    s.data_bits = static_cast<uint8_t>(5 + (lcr & 0x03));
    s.stop_bits = (lcr & 0x04) != 0 ? 2 : 1;
    // Bit 3 enables parity, bit 4 picks even over odd, bit 5 sticks it to mark or space.
    if ((lcr & 0x08) == 0) s.parity = Parity::none;
    else if ((lcr & 0x20) != 0) s.parity = (lcr & 0x10) != 0 ? Parity::space : Parity::mark;
    else s.parity = (lcr & 0x10) != 0 ? Parity::even : Parity::odd;
    s.dtr = (mcr & 0x01) != 0;
    s.rts = (mcr & 0x02) != 0;
    return s;
}

}  // namespace uart
