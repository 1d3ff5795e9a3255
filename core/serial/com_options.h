#pragma once
// The line settings of a COM channel as the program writes them: the name "COMn:options" of
// OPEN and the option string of SETCOM. Every setting is kept as the character code (or
// number) the option text gave, exactly as the file control block holds it; what a driver
// makes of an odd value is the driver's business.
#include <cstdint>
#include <string_view>

struct ComSettings {
    uint32_t fspeed = 2400;  // bits per second
    int16_t fparity = 'E';   // 'N', 'E', 'O', 'S'; any other character means mark
    int16_t fdata = '7';     // '5' .. '8'
    int16_t fstop = '0';     // '0' one stop bit, '1' two
    int16_t fdtr = '1';      // '1' raises DTR
    int16_t frts = '1';      // '1' raises RTS
    friend bool operator==(ComSettings const&, ComSettings const&) = default;
};

// The port digit of a COM channel name ("COM1:..." in either case, blanks before the name
// and between the digit and the colon), or -1 when the name is an ordinary file name. `rest`
// receives the option text after the colon.
[[nodiscard]] int com_port_digit(std::string_view name, std::string_view* rest = nullptr);

// getcomdata: overwrites the settings whose fields the option text holds. Fields are
// separated by commas; blanks are removed wherever they stand; an empty field leaves its
// setting alone; fields after the sixth are ignored.
void getcomdata(std::string_view options, ComSettings& settings);
