#pragma once
// Running programs in tests: in-process (assemble a listing, load, run headless) and as a
// real dkqrun process.
#include <cstdint>
#include <sys/types.h>
#include <string>
#include <vector>

struct Runtime;

struct RunOptions {
    std::string keys;             // --keys syntax
    std::string command_text;     // COMMAND$ source text
    std::vector<std::string> extra_args;  // for run_dkqrun: options placed before the program
    std::string workdir;          // current directory for the run (empty: a fresh temp dir)
    // Changes to the environment of the run: "NAME=VALUE" sets, a bare "NAME" removes.
    std::vector<std::string> env;
};

struct RunResult {
    int exit_code = 0;
    std::string stdout_text;
    std::string stderr_text;
    std::string screen;           // screen dump (25 rows, trailing blanks cut, LF each)
};

// Assembles the listing into <dir>/PROG.EXE and returns the path.
std::string write_program(std::string const& listing, std::string const& dir, std::string const& name = "PROG.EXE");

// The whole file as bytes (empty when it cannot be read).
std::string slurp(std::string const& path);

// Makes a fresh temporary directory (removed at process exit is not guaranteed).
std::string make_temp_dir();

// Runs the real dkqrun binary headless on a listing: --headless --screen-dump, plus options.
RunResult run_dkqrun_listing(std::string const& listing, RunOptions const& options = {});

// Starts dkqrun with `args` (after the binary's name) in `dir`, standard input from
// /dev/null and standard output and error into the given files; -1 when it cannot start.
pid_t start_dkqrun(std::vector<std::string> const& args, std::string const& dir,
                   std::string const& out_path = "/dev/null", std::string const& err_path = "/dev/null",
                   std::vector<std::string> const& env = {});

// The same with standard output on a descriptor of the caller's, or closed (closed_stdout).
inline constexpr int closed_stdout = -2;
pid_t start_dkqrun_on(std::vector<std::string> const& args, std::string const& dir, int out_fd,
                      std::string const& err_path = "/dev/null");

// Waits for the process: its exit code, or 128 + the signal that ended it.
int wait_exit(pid_t pid);

// Runs dkqrun with explicit arguments (no listing), in options.workdir.
RunResult run_dkqrun(std::vector<std::string> const& args, RunOptions const& options = {});
