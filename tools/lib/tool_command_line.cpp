/*
 * Sorts the arguments into one result in a single pass that ends at the first error; acting on
 * help, version or error is left to the caller.
 */
#include "tools/lib/tool_command_line.h"

ToolCommandLine parse_tool_command_line(int argc, char const* const* argv, std::string const& what) {
    ToolCommandLine c;
    for (int i = 1; i < argc && c.error.empty(); ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            c.help = true;
        } else if (arg == "--version") {
            c.version = true;
        } else if (arg == "-o" || arg == "--output") {
            // The next argument is taken even if it starts with a dash; ++i keeps the loop from
            // reading it again.
            if (i + 1 >= argc) c.error = "option " + arg + " needs a file name";
            else c.output = argv[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            c.output = arg.substr(9);
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            c.output = arg.substr(2);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // A lone "-" does not come here but counts as an input name.
            c.error = "unknown option " + arg + " (try --help)";
        } else if (c.input.empty()) {
            c.input = arg;
        } else {
            c.error = "only one " + what + " at a time";
        }
    }
    return c;
}
