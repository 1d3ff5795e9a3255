#pragma once
// Error numbers the Parts of the original run-time left unnamed. The original did not check
// these conditions at all; they all end the run (numbers below 1000 cannot be trapped).
namespace err {
inline constexpr unsigned bad_variable_index = 528;   // numeric variable beyond its table
inline constexpr unsigned bad_constant_index = 529;   // numeric constant beyond its table
inline constexpr unsigned bad_jump_target = 530;      // jump, GOSUB, RESTORE or RETURN beyond the code
inline constexpr unsigned subscript_out_of_range = 531;
inline constexpr unsigned for_stack_full = 532;       // more than 49 open FOR loops
inline constexpr unsigned gosub_stack_full = 533;     // more than 50 active GOSUBs
inline constexpr unsigned bad_temporary_index = 534;  // numeric temporary beyond 98
inline constexpr unsigned bad_literal_index = 535;    // literal beyond the literal table (read)
inline constexpr unsigned next_without_for = 536;
inline constexpr unsigned bad_array_slot = 537;       // array slot beyond 99 or not dimensioned
inline constexpr unsigned string_area_corrupt = 538;  // a block chain leaves the string area
inline constexpr unsigned functions_nested_too_deeply = 539;  // function arguments nested beyond 64 levels
inline constexpr unsigned expression_past_code = 540;  // an expression block without its end
inline constexpr unsigned bad_opcode = 999;
}  // namespace err
