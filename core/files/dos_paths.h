#pragma once
// DOS paths on the host: every DOS file name the program uses is translated here, and only
// here. Drive letters map to host directories; backslashes and forward slashes both
// separate; names are looked up case-insensitively, and also by their 8.3 short name, so a
// host name that is no valid DOS name can still be reached through its NAME~1.EXT alias;
// names that a program creates are created exactly as written. ".." stops at the root of
// its drive, as on a DOS drive.
//
// The functions are pure over a DosDrives table plus the host file system: they never
// change the process's current directory, so several runtimes can share one process.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS attribute bits as DIR$ reports them.
namespace dosattr {
inline constexpr uint8_t readonly = 1, hidden = 2, system = 4, label = 8, directory = 16, archive = 32;
}

struct DosDrives {
    static constexpr int count = 26;
    // C: starts as the process's current directory, the current drive.
    DosDrives();
    std::array<std::string, count> root;  // host directory of each drive; empty: not mapped
    // Current directory of each drive, as host names of the components below the root.
    std::array<std::vector<std::string>, count> cwd;
    int current = 2;  // 0 = A:
    // --confine: a path whose symbolic links lead out of its drive's root is refused as if
    // it did not exist. Off by default: users link data directories into a drive on purpose.
    bool confine = false;
};

// One entry of a host directory as DOS sees it.
struct DosDirEntry {
    std::string host_name;
    std::string dos_name;  // 8.3, upper case: the host name itself or its ~N alias
    uint8_t attrib = 0;
};

// A DOS path translated to the host.
struct HostPath {
    bool ok = false;       // false: unmapped drive, a new name DOS would refuse, or (confined)
                           // a link out of the drive
    bool exists = false;   // every component was found on the host
    int drive = 0;
    std::vector<std::string> components;  // host names below the drive root
    std::string host;      // the full host path
};

// Maps a drive letter (either case) to a host directory; false for a letter outside A-Z.
bool map_drive(DosDrives& drives, char letter, std::string const& host_dir);

[[nodiscard]] HostPath resolve_dos_path(DosDrives const& drives, std::string_view dos_path);

// CHDIR: makes the path the current directory of its drive (the current drive stays).
bool change_directory(DosDrives& drives, std::string_view dos_path);
// Drive change: the letter (either case) becomes the current drive when it is mapped.
bool change_drive(DosDrives& drives, char letter);

// The DOS path of a drive's current directory ("C:\WORK"); drive -1 is the current drive.
[[nodiscard]] std::string dos_current_directory(DosDrives const& drives, int drive = -1);
// The host directory of the current directory of the current drive.
[[nodiscard]] std::string host_current_directory(DosDrives const& drives);

// The entries of a host directory with their DOS names and attributes, in the order DIR$
// walks them ("." and ".." first except at a drive root, then by DOS name). Aliases are
// given in the byte order of the host names, so they do not change between listings.
[[nodiscard]] std::vector<DosDirEntry> list_dos_directory(std::string const& host_dir, bool with_dot_entries);

// Attribute byte of a host file: directory 16, no write permission 1, a name starting with
// a dot 2 (these combine), any other regular file 32, other kinds of file 4.
[[nodiscard]] uint8_t dos_attributes(std::string const& host_path, std::string_view name);

// DOS device names, in any directory, with or without an extension or a trailing colon.
enum class DosDevice : uint8_t { none, nul, printer, console, aux };
[[nodiscard]] DosDevice dos_device(std::string_view dos_path);

[[nodiscard]] bool is_valid_83(std::string_view name);
// DOS wildcard match of an 8.3 name against a pattern (? one character, * the rest of the
// name or extension field).
[[nodiscard]] bool dos_pattern_match(std::string_view pattern, std::string_view dos_name);

// DIR$ search: the directory part of the pattern resolved on the host, and the name pattern.
struct DosSearch {
    bool ok = false;
    std::string host_dir;
    bool at_root = false;
    std::string pattern;
};
[[nodiscard]] DosSearch split_search_pattern(DosDrives const& drives, std::string_view dos_pattern);
