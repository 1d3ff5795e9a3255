// TIMER, TIME$, DATE$, COMMAND$, CURDIR$, FRE and the operating system type.
#include <cstring>
#include <string>

#include "core/builtins/arguments.h"
#include "core/builtins/builtins.h"
#include "core/builtins/function_rules.h"
#include "core/files/dos_paths.h"
#include "core/image/loader.h"
#include "core/platform/host.h"

namespace {


void now(Runtime& rt, std::tm& local, long& microseconds) {
    local = std::tm{};
    microseconds = 0;
    if (rt.host != nullptr) {
        rt.host->local_time(local, microseconds);
    } else {
        HostServices{}.local_time(local, microseconds);
    }
}

void set_text(Text& out, char const* chars, uint32_t n) {
    if (n > Text::capacity) n = Text::capacity;
    std::memcpy(out.chars, chars, n);
    out.len = n;
}

// Drive number of a CURDIR$ drive letter, 0 being A; -1 for a character that names none.
int drive_of(uint8_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    return -1;
}

}  // namespace

// Seconds since midnight from a BIOS-style tick count, so TIMER steps in 1/18.2 s.
void rtftimer(Runtime& rt, uint16_t, FnResult& result) {
    std::tm local;
    long microseconds;
    now(rt, local, microseconds);
    result.number = to_single(bios_ticks(local, microseconds) / 18.2);
}

namespace {

// TIME$ and DATE$: the clock now, formatted by `format`.
void clock_text(Runtime& rt, FnResult& result, uint32_t (*format)(std::tm const&, char*)) {
    ResultText out(rt, result);
    std::tm local;
    long microseconds;
    now(rt, local, microseconds);
    char text[48];
    set_text(*out, text, format(local, text));
}

}  // namespace

void rtftime(Runtime& rt, uint16_t, FnResult& result) {
    clock_text(rt, result, time_text);
}

void rtfdate(Runtime& rt, uint16_t, FnResult& result) {
    clock_text(rt, result, date_text);
}

void rtfcommand(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    std::size_t const first = rt.commands.find_first_not_of(' ');
    if (first == std::string::npos) return;
    set_text(*out, rt.commands.data() + first, static_cast<uint32_t>(rt.commands.size() - first));
}

void rtfgetcurdir(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    std::string const path = dos_current_directory(rt.drives);
    set_text(*out, path.data(), static_cast<uint32_t>(path.size() < 2048 ? path.size() : 2048));
}

// CURDIR$(d): the drive character exactly as given, ":\", then that drive's directory.
void rtfgetcurdir1(Runtime& rt, uint16_t, FnResult& result) {
    ResultText out(rt, result);
    text_argument(rt, *out);
    uint8_t const c = out->len > 0 ? out->chars[0] : 0;
    out->len = 0;
    int const drive = drive_of(c);
    if (drive < 0 || rt.drives.root[drive].empty()) return;
    std::string path = dos_current_directory(rt.drives, drive);
    path[0] = static_cast<char>(c);
    set_text(*out, path.data(), static_cast<uint32_t>(path.size() < 2048 ? path.size() : 2048));
}

// FRE: a fixed figure per flavour (the DOS one as a machine with 600 KB of free conventional
// memory would answer), so a program sees the same number on every host.
void rtffreemem(Runtime& rt, uint16_t, FnResult& result) { result.number = rt.traits.free_memory; }

void rtfostype(Runtime& rt, uint16_t, FnResult& result) { result.number = rt.traits.ostype; }
