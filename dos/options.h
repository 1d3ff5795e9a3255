#pragma once
// The dkqrun command line.
#include <optional>
#include <string>

#include "core/platform/options_error.h"
#include <utility>
#include <vector>

#include "dos/graphics/bgi.h"

struct DkqOptions {
    bool headless = false;
    bool stdio = false;          // stream mode: chosen automatically when stdout is no terminal
    bool no_sound = false;
    bool confine = false;        // --confine: links may not lead out of a drive
    bool no_mouse = false;       // --no-mouse: no mouse driver at all
    bool window = false;         // --window: text mode in a window too
    std::string screenshot;      // --screenshot FILE.png
    std::string keys;            // --keys: keystrokes queued before the program starts
    std::string screen_dump;     // --screen-dump FILE
    std::string attr_dump;       // --attr-dump FILE
    std::vector<std::pair<char, std::string>> drives;  // --drive X=DIR
    std::string com1, com2;      // --com1/--com2 DEVICE
    std::string printer;         // --printer FILE
    std::optional<double> time_limit;  // --time-limit SECONDS
    Adapter adapter = Adapter::vga;    // --adapter vga|ega|cga|none
    std::string program;         // PROGRAM
    std::optional<std::string> command_text;  // COMMAND-TEXT
    bool help = false;
    bool version = false;
};


// Parses argv[1..]; throws OptionsError for an unknown option or a missing value.
[[nodiscard]] DkqOptions parse_dkq_options(int argc, char const* const* argv);

[[nodiscard]] char const* dkq_usage();
