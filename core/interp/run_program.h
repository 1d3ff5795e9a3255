#pragma once
// The host boundary both programs share: start, run, the catch ladder, cleanup and the exit
// code. The program (dkqrun, wkqlib13) wires the runtime first (bind_flavour, the host, the
// drives, the signals) and sets rt.programpath; everything after that is here.
struct Runtime;
class Flavour;

// Loads rt.programpath (no path: start-up error 235), lets the flavour start, runs the
// program and cleans up on every path. Returns the process exit code: 0 after a normal end,
// the error number modulo 256 after a start-up or run-time error (reported first), the stop's
// code after a stop from outside (also one that came during cleanup, after a good end), 70
// after an internal error of the run-time, else the exit code of a failed write. Notes for
// standard error (a stop's reason, an internal error, each failed write) are written after
// cleanup, so that a terminal screen about to vanish does not take them along.
[[nodiscard]] int run_program(Runtime& rt, Flavour& flavour);
