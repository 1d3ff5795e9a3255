#pragma once
// Run-time error numbers by name; README.md's error table gives their meanings. Numbers
// below 1000 end the run; 1000 and above can be trapped.
namespace err {
inline constexpr unsigned com_port_unavailable = 1;  // DOS: a COM port that cannot be claimed or started
inline constexpr unsigned program_unreadable = 235;  // the program file cannot be opened or read
inline constexpr unsigned string_area_limit = 501;  // Windows: the string text area cannot grow further
inline constexpr unsigned bad_string_temporary_read = 515;  // string temporary beyond its table (read)
inline constexpr unsigned bad_string_variable_read = 516;  // string variable beyond its table (read)
inline constexpr unsigned subscript_count_mismatch = 523;  // an array operand's subscript count differs from the array's
inline constexpr unsigned out_of_array_space = 524;  // the array storage area cannot hold a DIM
inline constexpr unsigned return_without_gosub = 526;  // RETURN without GOSUB
inline constexpr unsigned single_constant_as_string = 600;  // a single-precision constant given as a string source
inline constexpr unsigned input_past_end = 1001;  // input past the end of a file
inline constexpr unsigned file_not_open = 1002;  // the file is not open
inline constexpr unsigned division_by_zero = 1005;  // division by zero
inline constexpr unsigned out_of_data = 1006;  // READ with no DATA left
inline constexpr unsigned file_number_in_use = 1007;  // the file number is already in use
inline constexpr unsigned file_table_full = 1008;  // all file-table entries in use
inline constexpr unsigned wrong_file_mode = 1010;  // the file is not open in the mode the statement needs
inline constexpr unsigned not_open_for_output = 1011;  // PRINT # / WRITE # to a file not open for output or append
inline constexpr unsigned channel_not_open = 1012;  // a function of a file number that is not open
inline constexpr unsigned rmdir_failed = 1014;  // RMDIR fails
inline constexpr unsigned mkdir_failed = 1015;  // MKDIR fails
inline constexpr unsigned kill_failed = 1016;  // KILL fails
inline constexpr unsigned no_memory_for_buffer = 1017;  // no memory for a record buffer, FIELD table or receive buffer
inline constexpr unsigned field_not_string = 1018;  // FIELD into something that is not a string
inline constexpr unsigned field_past_record = 1019;  // FIELD past the record length
inline constexpr unsigned record_number_zero = 1020;  // GET or PUT of record 0
inline constexpr unsigned chdir_failed = 1045;  // CHDIR fails
inline constexpr unsigned drive_not_made_current = 1046;  // the drive cannot be made current
// Conditions the original run-time did not check at all.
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
// A write to a file failed (a full disk, a file-size limit, an I/O error): trappable, since a
// program may want to tell its user and go on. The original reported nothing at all.
inline constexpr unsigned write_failed = 1060;
}  // namespace err
