#pragma once
// Small random programs over the language core, as kqasm listings: numeric and string
// assignments with expression blocks of every operator and mode, every variable and element
// kind (one and two dimensions, subscripts of every operand kind), the string functions,
// FOR over integer, long, single and element variables, IF, GOSUB, READ/DATA, PRINT,
// PRINT USING and STR$. Every loop is bounded and every jump goes forward, so each program
// ends. The same seed always gives the same listing.
#include <cstdint>
#include <string>

[[nodiscard]] std::string generate_program(uint32_t seed);
