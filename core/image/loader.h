#pragma once
// readrt: turns a program file into the run-time's tables. readtype 0 is the first load,
// 1 is CHAIN (COMMON variables and arrays below their boundaries survive). Every failure
// is reported through the flavour's kqerror and thrown as LoadError.
#include <cstdint>
#include <string>

struct Runtime;

void readrt(Runtime& rt, std::string const& path, int readtype);

inline constexpr uint32_t image_prefix_size = 19697;
