#pragma once
// readrt: turns a program file into the run-time's tables. readtype 0 is the first load,
// 1 is CHAIN (COMMON variables and arrays below their boundaries survive). Every failure
// is reported through the flavour's kqerror and thrown as LoadError.
#include <cstdint>
#include <string>

struct Runtime;

void readrt(Runtime& rt, std::string const& path, int readtype);

// The DOS run-time sized its two storage areas from the free far heap. We answer as a DOS
// machine with about 600 KB free would, so both areas come out at their 65535-byte limit.
inline constexpr uint32_t dos_memavailable = 600u * 1024u;
inline constexpr uint32_t image_prefix_size = 19697;
