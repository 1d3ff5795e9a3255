#include "core/serial/com_options.h"

#include <string>

int com_port_digit(std::string_view name, std::string_view* rest) {
    std::size_t i = 0;
    while (i < name.size() && name[i] == ' ') ++i;
    if (name.size() - i < 4) return -1;
    auto lower = [&](std::size_t k) { return static_cast<char>(name[k] | 0x20); };
    if (lower(i) != 'c' || lower(i + 1) != 'o' || lower(i + 2) != 'm') return -1;
    char digit = name[i + 3];
    if (digit < '0' || digit > '9') return -1;
    i += 4;
    while (i < name.size() && name[i] == ' ') ++i;
    if (i >= name.size() || name[i] != ':') return -1;
    if (rest != nullptr) *rest = name.substr(i + 1);
    return digit - '0';
}

namespace {

// A field's first character when its second is the digit 1: that is how DTR and RTS fields
// such as D1 and R0 are read (the letter is never looked at).
int16_t raised_by_second_digit(std::string const& field) {
    return static_cast<int16_t>(field.size() >= 2 && field[1] == '1' ? '1' : '0');
}

// The field as a decimal number with an optional sign (the digits up to the first other
// character; none give 0), kept modulo 2^32 as the 32-bit field keeps it.
uint32_t decimal_prefix(std::string const& field) {
    std::size_t i = 0;
    bool negative = false;
    if (!field.empty() && (field[0] == '-' || field[0] == '+')) negative = field[i++] == '-';
    uint32_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(field[i] - '0');
    return negative ? 0u - value : value;
}

void apply_field(int number, std::string const& field, ComSettings& s) {
    auto first = static_cast<int16_t>(static_cast<unsigned char>(field[0]));
    switch (number) {
    case 1: s.fspeed = decimal_prefix(field); break;
    case 2: s.fparity = first; break;
    case 3: s.fdata = first; break;
    case 4: s.fstop = field.size() >= 2 && field[1] == '.' ? int16_t{'1'} : static_cast<int16_t>(first - 1); break;
    case 5: s.fdtr = raised_by_second_digit(field); break;
    case 6: s.frts = raised_by_second_digit(field); break;
    default: break;
    }
}

}  // namespace

void getcomdata(std::string_view options, ComSettings& settings) {
    int number = 1;
    std::string field;
    for (std::size_t i = 0;; ++i) {
        bool end = i == options.size();
        if (end || options[i] == ',') {
            if (!field.empty()) apply_field(number, field, settings);
            field.clear();
            ++number;
            if (end) return;
        } else if (options[i] != ' ') {
            field += options[i];
        }
    }
}
