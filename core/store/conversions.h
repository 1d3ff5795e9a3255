#pragma once
// Text to number as the DOS C library's atof and atol read it: leading blanks and tabs,
// an optional sign, decimal digits (atof: a decimal point and an e/E exponent too); the
// conversion stops at the first character that cannot continue the number. No "inf", "nan"
// or hexadecimal forms, and no dependence on the host locale.
#include <cstddef>
#include <cstdint>

[[nodiscard]] double dos_atof(uint8_t const* p, std::size_t n);
[[nodiscard]] int32_t dos_atol(uint8_t const* p, std::size_t n);
