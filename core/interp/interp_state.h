#pragma once
// Interpreter state shared by every statement: the code stream and its cursor, the end flag,
// the error-trapping mode, the gosub stack, DATA pointers and the numeric temporaries.
#include <array>
#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/interp/decoded/expression_cache.h"
#include "core/store/values.h"

// One open FOR loop. Frames live in a ForStack that belongs to one execute activation. A
// frame's size is a power of two, so that NEXT finds the innermost one with a shift.
struct alignas(128) ForFrame {
    int16_t fortype = 0;     // tag of the loop variable
    uint16_t fornumber = 0;  // its index
    uint16_t forarraypt = 0; // code offset of its subscript list
    float fortop = 0;
    int16_t fortopi = 0;
    int16_t fortoptype = 0;  // 1: the limit is the integer fortopi
    float forstep = 0;
    int16_t forstepi = 0;    // integer step, or the sign (-1 / 1) of a single step
    int16_t forsteptype = 0; // 1: the step is the integer forstepi
    bool integer_loop = false;  // integer variable, integer step and integer limit
    bool single_loop = false;   // single variable with an integer step
    // What the decoded NEXT adds and compares with, taken once by FOR: the step as a number
    // (the integer step converted, or the single one) and the limit as the end test reads it.
    double step_value = 0;
    double limit_value = 0;
    // The loop variable of an integer loop (an integer variable with an integer step) or a
    // single loop (a single variable), valid while the plans of the program that ran the FOR
    // are (ExpressionCache::generation): NEXT then steps it without looking it up.
    int16_t* counter = nullptr;
    int16_t counter_limit = 0;  // the integer limit the integer counter's end test is the same with
    uint32_t counter_generation = 0;
    float* single_counter = nullptr;
    uint32_t single_counter_generation = 0;
    // Every other numeric loop variable (a long variable, an element of any kind and shape)
    // decoded once, valid while the plans are: NEXT runs next_counter, which steps it as
    // next_general does (its kind and place fixed when FOR chose it), without the general
    // reader.
    DecodedOperand const* decoded_counter = nullptr;
    void (*next_counter)(Runtime&, ForFrame const&) = nullptr;
    int32_t whole_step = 0;   // the step, when whole and small (NEXT then adds in integers)
    int32_t whole_limit = 0;  // the limit as an integer whole values compare with the same way
    uint32_t decoded_counter_generation = 0;
    uint16_t foryes = 0;     // first statement of the body
    uint16_t forno = 0;      // just past the loop
};

struct ForStack {
    static constexpr int frames = 50;  // frame 0 is never used: 49 open loops at most
    int forindex = 0;
    std::array<ForFrame, frames> frame{};
};

struct InterpState {
    // The code buffer always holds 64 KiB plus a margin, zero past the program: runpoint is a
    // 16-bit offset, so every read at runpoint stays inside the buffer, and running off the end
    // of the code reads opcode 0 (END).
    static constexpr std::size_t code_buffer_size = 65536 + 64;
    std::vector<uint8_t> runtime = std::vector<uint8_t>(code_buffer_size, 0);
    uint32_t codelength = 0;  // LC: bytes of real code
    int32_t runpointmax = 10;
    uint16_t runpoint = 0;

    int16_t done = 0;
    int16_t level = 0;
    int16_t debuglevel = 0;  // 5: errors of 1000 and above are trapped

    static constexpr int gosub_entries = 50;
    std::array<int32_t, gosub_entries> runtimegosubs{};
    int runtimegosubp = 0;

    int32_t firstdatapointer = 0;
    int32_t datapointer = 0;

    static constexpr int numeric_temporaries = 99;
    std::array<int16_t, 256> istatementarea{};  // 0 .. 98 used; sized so a byte index is safe
    std::array<double, 256> statementarea{};

    ExpressionCache exprcache;  // cleared by every load
    // Counts the DIMs run: decoded element operands keep an array's geometry while it
    // stays the same (loads clear the plans that hold them).
    uint32_t array_epoch = 1;
    ForStack* fors = nullptr;  // FOR stack of the innermost running execute activation

    // Text buffers of the evaluator for the results of string functions (left and right).
    std::unique_ptr<Text> name1 = std::make_unique<Text>();
    std::unique_ptr<Text> name2 = std::make_unique<Text>();

    // COMMON boundaries of the program loaded last.
    uint16_t endcomint = 0;
    int32_t endcomlong = 0;
    uint16_t endcomfloat = 0;
    uint16_t endcomarray = 0;
    uint16_t endcomstring = 0;

    // Looked at by the poll point before every statement and by every loop that waits
    // (core/interp/attention.h): a non-zero attention (set by the host's signal handlers:
    // Ctrl-Break, SIGTERM, the time limit) or an exhausted budget (the fuzz target bounds
    // runs with it) ends the run there.
    volatile std::sig_atomic_t* attention = &no_attention;
    std::sig_atomic_t no_attention = 0;
    // Read end of the host's wake pipe (see core/platform/stop_wait.h); -1: none.
    int stop_wake_fd = -1;
    int stop_wake_write_fd = -1;  // its write end: a stop asked for by another thread wakes the waits
    // Polls left (statements and wait rounds) before the run is stopped.
    uint64_t poll_budget = UINT64_MAX;
    // Statements between two looks outside: a signal is noticed within a few thousand
    // statements, and each statement pays one decrement.
    uint32_t poll_interval = 4096;
    uint32_t poll_countdown = 1;
    uint32_t poll_chunk = 1;
};

// Why a run is being stopped; each ends it with its own exit code (see stop_exit_code).
enum Attention : int {
    attention_none = 0,
    attention_break = 1,       // Ctrl-Break (SIGINT): 130
    attention_term = 2,        // SIGTERM: 143
    attention_time_limit = 3,  // --time-limit: 124
    attention_hangup = 4,      // SIGHUP, the terminal has gone: 129
    attention_quit = 5,        // SIGQUIT: 131
    attention_output_gone = 6, // standard output closed by its reader: 141
    attention_output_failed = 7, // standard output cannot be written (a full disk): 74
};
