#pragma once
// The three ways a run can stop early. Each is thrown inside the run-time and caught once,
// at the host boundary (dkqrun's main, a test, the fuzz target), which reports it and ends.
#include <cstdint>
#include <string>

// An untrapped run-time error: the report shows the number and the code position.
struct RunError {
    unsigned number;
    unsigned position;  // runpoint when the error was raised
};

// A start-up failure reported through kqerror: "Error #<number>".
struct LoadError {
    unsigned number;
};

// The run is ended from outside the program: Ctrl-Break (130), SIGTERM (143), the time
// limit (124), or a statement that must wait for a key when no key can ever come (130).
struct RunAbort {
    int exit_code;
    std::string note;  // one line for standard error; empty for a silent stop
};

// RETURN found the nested-run marker: the current execute activation ends at once.
struct NestedRunEnd {};
