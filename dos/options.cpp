/*
 * Turns the command line into one DkqOptions value, or throws OptionsError with a message for the
 * user. The parser walks the arguments once; the small helpers above it fetch an option's value
 * and check it, so a bad number, drive or adapter stops the parse at that option. Conflicts
 * between options and the number of plain arguments are checked only after the walk, when their
 * order no longer matters.
 */
#include "dos/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>

namespace {

// Advances the caller's index, so the parse loop does not see the value as an argument of its own.
// The value is taken whatever it looks like: "--keys --stdio" queues the text "--stdio" and does
// not select stream mode.
std::string value_of(int argc, char const* const* argv, int& i, char const* name) {
    if (i + 1 >= argc) throw OptionsError{std::string("option ") + name + " needs a value"};
    return argv[++i];
}

double seconds_of(std::string const& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be a number: for "1.5s" strtod stops at the 's', so *end is not 0.
    // Writing !(v > 0) instead of v <= 0 also turns away NaN, and isfinite turns away "inf" and
    // values that overflow, such as 1e999.
    if (end == text.c_str() || *end != 0 || !(v > 0) || !std::isfinite(v))
        throw OptionsError{"--time-limit needs a positive number of seconds"};
    return v;
}

// Splits "c=/srv/dos" into the drive letter 'C' and the directory "/srv/dos". The minimum of three
// characters means that "C=" with nothing after it is refused before the file system is asked.
std::pair<char, std::string> drive_of(std::string const& text) {
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0])))
        throw OptionsError{"--drive needs X=DIR, for example C=/home/me/dos"};
    // Every OPEN on a drive that is no directory would fail: say so now, not with 1009 later.
    struct stat st {};
    std::string dir = text.substr(2);
    // stat follows symbolic links, so a link to a directory passes the check below.
    if (stat(dir.c_str(), &st) != 0) throw OptionsError{"--drive " + text + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) throw OptionsError{"--drive " + text + ": not a directory"};
    return {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), dir};
}

// The match is exact and case-sensitive: "VGA" is refused.
Adapter adapter_of(std::string const& text) {
    if (text == "vga") return Adapter::vga;
    if (text == "ega") return Adapter::ega;
    if (text == "cga") return Adapter::cga;
    if (text == "none") return Adapter::none;
    throw OptionsError{"--adapter needs vga, ega, cga or none"};
}

}  // namespace

// Options that take one value keep the last one given, while each --drive adds an entry in
// command-line order. A missing program is not an error here: program stays empty. Parsing goes on
// after --help, so an unknown option later on the line still throws.
DkqOptions parse_dkq_options(int argc, char const* const* argv) {
    DkqOptions o;
    std::vector<std::string> positional;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" and an empty argument count as plain arguments, not options. The first plain
        // argument is the program, and everything after it is plain too: in "--stdio PROG
        // --window" the last word becomes the command text.
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
            // The command text after the program is the program's, even when it starts with '-'.
            options_done = true;
            continue;
        }
        // Lets a program name start with '-', as in "-- -prog". After the program this line is not
        // reached, so a "--" there is itself the command text.
        if (a == "--") { options_done = true; continue; }
        if (a == "-h" || a == "--help") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--stdio") o.stdio = true;
        else if (a == "--no-sound") o.no_sound = true;
        else if (a == "--confine") o.confine = true;
        else if (a == "--no-mouse") o.no_mouse = true;
        else if (a == "--window") o.window = true;
        else if (a == "--screenshot") o.screenshot = value_of(argc, argv, i, "--screenshot");
        else if (a == "--keys") o.keys = value_of(argc, argv, i, "--keys");
        else if (a == "--screen-dump") o.screen_dump = value_of(argc, argv, i, "--screen-dump");
        else if (a == "--attr-dump") o.attr_dump = value_of(argc, argv, i, "--attr-dump");
        else if (a == "--drive") o.drives.push_back(drive_of(value_of(argc, argv, i, "--drive")));
        else if (a == "--com1") o.com1 = value_of(argc, argv, i, "--com1");
        else if (a == "--com2") o.com2 = value_of(argc, argv, i, "--com2");
        else if (a == "--printer") o.printer = value_of(argc, argv, i, "--printer");
        else if (a == "--adapter") o.adapter = adapter_of(value_of(argc, argv, i, "--adapter"));
        else if (a == "--time-limit") o.time_limit = seconds_of(value_of(argc, argv, i, "--time-limit"));
        else throw OptionsError{"unknown option " + a};
    }
    if (o.window && (o.headless || o.stdio)) throw OptionsError{"--window cannot go with --headless or --stdio"};
    if (positional.size() > 2) throw OptionsError{"too many arguments: PROGRAM and one COMMAND-TEXT at most"};
    if (!positional.empty()) o.program = positional[0];
    // Left unset when there is no second argument, which keeps that case apart from an empty one.
    if (positional.size() == 2) o.command_text = positional[1];
    return o;
}

char const* dkq_usage() {
    return "usage: dkqrun [OPTIONS] PROGRAM [COMMAND-TEXT]\n"
           "Runs a compiled program file with the DOS-flavoured run-time.\n"
           "\n"
           "  --headless            no terminal and no window; the screen lives in memory\n"
           "  --stdio               stream mode: program output to standard output as text,\n"
           "                        keys from standard input (default when stdout is no terminal)\n"
           "  --window              show text mode in a window too (graphics always use one)\n"
           "  --keys TEXT           keystrokes queued before the start ({Enter} {Esc} {F1} ...)\n"
           "  --screen-dump FILE    write the text screen to FILE (UTF-8) when the program ends\n"
           "  --attr-dump FILE      write the screen's attribute bytes to FILE when it ends\n"
           "  --screenshot FILE     write the screen to FILE as a PNG when the program ends\n"
           "  --drive X=DIR         map DOS drive X: to host directory DIR (default C: = .)\n"
           "  --confine             refuse paths whose links lead out of their drive\n"
           "  --com1 DEVICE         what COM1 is (--com2 likewise): a tty or pseudo-terminal\n"
           "                        path, tcp:HOST:PORT or listen:[ADDRESS:]PORT\n"
           "  --printer FILE        printer output goes to FILE (default PRN.TXT)\n"
           "  --no-sound            keep SOUND silent (timing unchanged)\n"
           "  --no-mouse            run as on a machine without a mouse driver\n"
           "  --time-limit SECONDS  end the run after that long (exit code 124)\n"
           "  --adapter KIND        graphics hardware SCREEN finds: vga (default), ega, cga, none\n"
           "  -h, --help            show this text\n"
           "      --version         show the version\n"
           "\n"
           "Exit code: 0 after a normal end, else the error number modulo 256.\n";
}
