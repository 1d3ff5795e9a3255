#pragma once
// The command line both tools share: one input file, -o/--output FILE, -h/--help, --version.
#include <string>

struct ToolCommandLine {
    std::string input, output;
    bool help = false, version = false;
    std::string error;  // not empty when the command line is wrong
};

// `what` names the input in the error for a second one ("listing", "program file").
[[nodiscard]] ToolCommandLine parse_tool_command_line(int argc, char const* const* argv, std::string const& what);
