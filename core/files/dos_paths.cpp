#include "core/files/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
    return true;
}

// Characters a DOS file name may hold besides letters and digits. Bytes of 128 and above
// are left out on purpose: host names are UTF-8, and showing their bytes as code page 437
// would be gibberish, so such names get an alias instead.
bool is_dos_name_char(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view extra = "!#$%&'()-@^_`{}~";
    return extra.find(c) != std::string_view::npos;
}

int drive_index(char letter) {
    char u = upper_ascii(letter);
    return (u >= 'A' && u <= 'Z') ? u - 'A' : -1;
}

std::string join_host(std::string const& root, std::vector<std::string> const& comps) {
    std::string out = root;
    for (auto const& c : comps) {
        if (out.empty() || out.back() != '/') out += '/';
        out += c;
    }
    return out;
}

bool host_exists(std::string const& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool host_is_directory(std::string const& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name that a program may create: DOS refuses control bytes and the characters that its
// command line and wildcards give a meaning of their own.
bool is_creatable_name(std::string_view name) {
    static constexpr std::string_view refused = "\"*+,/:;<=>?[\\]|";
    for (char ch : name) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 32 || b == 127 || refused.find(ch) != std::string_view::npos) return false;
    }
    return true;
}

// Every symbolic link on the way from the drive's root to the path (as far as it exists)
// resolves to a place beneath the root; a dangling link goes nowhere safe.
bool stays_beneath(std::string const& root, std::vector<std::string> const& comps) {
    char real_root[PATH_MAX];
    if (realpath(root.c_str(), real_root) == nullptr) return false;
    std::string base = real_root;
    if (base.back() != '/') base += '/';
    std::vector<std::string> prefix;
    for (auto const& c : comps) {
        prefix.push_back(c);
        std::string path = join_host(root, prefix);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return true;  // to be created inside what was checked
        if (!S_ISLNK(st.st_mode)) continue;
        char real[PATH_MAX];
        if (realpath(path.c_str(), real) == nullptr) return false;
        if ((std::string(real) + "/").rfind(base, 0) != 0) return false;
    }
    return true;
}

std::vector<std::string> read_host_names(std::string const& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// One field of a DOS alias: upper case, characters a DOS name cannot hold become '_'
// (a multi-byte UTF-8 character becomes one '_'), blanks and dots are dropped.
std::string alias_field(std::string_view s, std::size_t width) {
    std::string out;
    for (char ch : s) {
        if (out.size() >= width) break;
        auto b = static_cast<unsigned char>(ch);
        if (ch == ' ' || ch == '.') continue;
        if (b >= 0x80 && b < 0xC0) continue;  // UTF-8 continuation byte
        out += is_dos_name_char(ch) ? upper_ascii(ch) : '_';
    }
    return out;
}

std::string make_alias(std::string_view host_name, std::set<std::string>& claimed) {
    std::string_view s = host_name;
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    std::size_t dot = s.rfind('.');
    std::string base = alias_field(dot == std::string_view::npos ? s : s.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? std::string() : alias_field(s.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    for (unsigned n = 1;; ++n) {
        std::string suffix = "~" + std::to_string(n);
        std::size_t keep = std::min(base.size(), 8 - std::min<std::size_t>(suffix.size(), 7));
        std::string candidate = base.substr(0, keep) + suffix + (ext.empty() ? "" : "." + ext);
        if (claimed.insert(candidate).second) return candidate;
    }
}

// The host name in `dir` that the DOS name `name` means, or empty when there is none.
std::string lookup_component(std::string const& dir, std::string const& name) {
    if (host_exists(join_host(dir, {name}))) return name;
    std::vector<std::string> names = read_host_names(dir);
    for (auto const& n : names)
        if (equal_folded(n, name)) return n;
    for (auto const& e : list_dos_directory(dir, false))
        if (equal_folded(e.dos_name, name)) return e.host_name;
    return {};
}

// 11 characters: the name field (8) and the extension field (3), blank padded; in a
// pattern '*' fills the rest of its field with '?'.
std::string fcb_form(std::string_view s) {
    std::string out(11, ' ');
    std::size_t dot = s.find('.');
    std::string_view fields[2] = {s.substr(0, dot), dot == std::string_view::npos ? "" : s.substr(dot + 1)};
    std::size_t start[2] = {0, 8}, width[2] = {8, 3};
    for (int f = 0; f < 2; ++f) {
        std::size_t pos = 0;
        for (char c : fields[f]) {
            if (c == '*') {
                while (pos < width[f]) out[start[f] + pos++] = '?';
                break;
            }
            if (pos < width[f]) out[start[f] + pos++] = upper_ascii(c);
        }
    }
    return out;
}

}  // namespace

DosDrives::DosDrives() { map_drive(*this, 'C', "."); }

bool map_drive(DosDrives& drives, char letter, std::string const& host_dir) {
    int d = drive_index(letter);
    if (d < 0 || host_dir.empty()) return false;
    std::error_code ec;
    std::string root = std::filesystem::absolute(host_dir, ec).lexically_normal().string();
    if (ec) root = host_dir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    drives.root[d] = root;
    drives.cwd[d].clear();
    return true;
}

HostPath resolve_dos_path(DosDrives const& drives, std::string_view path) {
    HostPath r;
    if (path.find('\0') != std::string_view::npos) return r;
    r.drive = drives.current;
    if (path.size() >= 2 && path[1] == ':') {
        r.drive = drive_index(path[0]);
        if (r.drive < 0) return r;
        path.remove_prefix(2);
    }
    std::string const& root = drives.root[r.drive];
    if (root.empty()) return r;
    std::vector<bool> found;
    if (path.empty() || !is_separator(path.front())) {
        r.components = drives.cwd[r.drive];
        found.assign(r.components.size(), true);
    }
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && !is_separator(path[j])) ++j;
        std::string part(path.substr(i, j - i));
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            // DOS ignores trailing dots and blanks: "README." names README.
            std::size_t keep = part.find_last_not_of(". ");
            if (keep != std::string::npos) part.resize(keep + 1);
        }
        if (part == "..") {
            if (!r.components.empty()) {
                r.components.pop_back();
                found.pop_back();
            }
            continue;
        }
        bool parent_found = std::find(found.begin(), found.end(), false) == found.end();
        std::string host = parent_found ? lookup_component(join_host(root, r.components), part) : std::string();
        // A name that is not there would be created as written: not one DOS would refuse.
        if (host.empty() && !is_creatable_name(part)) return HostPath{};
        found.push_back(!host.empty());
        r.components.push_back(host.empty() ? part : host);
    }
    if (drives.confine && !stays_beneath(root, r.components)) return HostPath{};
    r.exists = std::find(found.begin(), found.end(), false) == found.end();
    r.host = join_host(root, r.components);
    r.ok = true;
    return r;
}

bool change_directory(DosDrives& drives, std::string_view dos_path) {
    if (dos_path.empty()) return false;
    HostPath r = resolve_dos_path(drives, dos_path);
    if (!r.ok || !r.exists || !host_is_directory(r.host)) return false;
    drives.cwd[r.drive] = r.components;
    return true;
}

bool change_drive(DosDrives& drives, char letter) {
    int d = drive_index(letter);
    if (d < 0 || drives.root[d].empty()) return false;
    drives.current = d;
    return true;
}

std::string dos_current_directory(DosDrives const& drives, int drive) {
    if (drive < 0 || drive >= DosDrives::count) drive = drives.current;
    std::string out(1, static_cast<char>('A' + drive));
    out += ":\\";
    std::vector<std::string> parent;
    for (std::size_t k = 0; k < drives.cwd[drive].size(); ++k) {
        std::string const& host_name = drives.cwd[drive][k];
        std::string dos_name = upper_ascii(host_name);
        for (auto const& e : list_dos_directory(join_host(drives.root[drive], parent), false))
            if (e.host_name == host_name) dos_name = e.dos_name;
        if (k > 0) out += '\\';
        out += dos_name;
        parent.push_back(host_name);
    }
    return out;
}

std::string host_current_directory(DosDrives const& drives) {
    return join_host(drives.root[drives.current], drives.cwd[drives.current]);
}

uint8_t dos_attributes(std::string const& host_path, std::string_view name) {
    uint8_t hidden = (!name.empty() && name.front() == '.' && name != "." && name != "..") ? dosattr::hidden : 0;
    struct stat st;
    if (stat(host_path.c_str(), &st) != 0) return dosattr::system | hidden;  // a dangling link
    if (S_ISDIR(st.st_mode)) return dosattr::directory | hidden;
    if (!S_ISREG(st.st_mode)) return dosattr::system | hidden;
    // The write bit of the class the user belongs to, not access(): a run as root could
    // write anything, yet a file the user made read-only should look read-only.
    mode_t write_bit = st.st_uid == geteuid() ? S_IWUSR : st.st_gid == getegid() ? S_IWGRP : S_IWOTH;
    uint8_t a = static_cast<uint8_t>(((st.st_mode & write_bit) == 0 ? dosattr::readonly : 0) | hidden);
    return a == 0 ? dosattr::archive : a;
}

std::vector<DosDirEntry> list_dos_directory(std::string const& host_dir, bool with_dot_entries) {
    std::vector<std::string> names = read_host_names(host_dir);
    std::vector<DosDirEntry> entries(names.size());
    std::set<std::string> claimed;
    // Names that are valid 8.3 names keep them (in upper case) before any alias is made, so
    // an alias never takes a name that a real file carries.
    for (std::size_t k = 0; k < names.size(); ++k) {
        entries[k].host_name = names[k];
        entries[k].attrib = dos_attributes(join_host(host_dir, {names[k]}), names[k]);
        if (is_valid_83(names[k]) && claimed.insert(upper_ascii(names[k])).second)
            entries[k].dos_name = upper_ascii(names[k]);
    }
    for (auto& e : entries)
        if (e.dos_name.empty()) e.dos_name = make_alias(e.host_name, claimed);
    std::sort(entries.begin(), entries.end(),
              [](DosDirEntry const& a, DosDirEntry const& b) { return a.dos_name < b.dos_name; });
    if (with_dot_entries) {
        entries.insert(entries.begin(), DosDirEntry{"..", "..", dosattr::directory});
        entries.insert(entries.begin(), DosDirEntry{".", ".", dosattr::directory});
    }
    return entries;
}

DosDevice dos_device(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/:");
    // A trailing colon belongs to the device name ("LPT1:"), not to a drive.
    if (cut != std::string_view::npos && cut + 1 == path.size() && path[cut] == ':') {
        path.remove_suffix(1);
        cut = path.find_last_of("\\/:");
    }
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string n = upper_ascii(name);
    if (n == "NUL") return DosDevice::nul;
    if (n == "PRN" || n == "LPT1" || n == "LPT2" || n == "LPT3") return DosDevice::printer;
    if (n == "CON") return DosDevice::console;
    if (n == "AUX") return DosDevice::aux;
    return DosDevice::none;
}

bool is_valid_83(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (char c : base)
        if (!is_dos_name_char(c)) return false;
    for (char c : ext)
        if (!is_dos_name_char(c)) return false;
    return true;
}

bool dos_pattern_match(std::string_view pattern, std::string_view dos_name) {
    if (pattern.empty() || dos_name.empty()) return false;
    std::string p = fcb_form(pattern);
    if (dos_name == "." || dos_name == "..") return p.compare(0, 8, "????????") == 0;
    std::string n = fcb_form(dos_name);
    for (std::size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

DosSearch split_search_pattern(DosDrives const& drives, std::string_view dos_pattern) {
    DosSearch s;
    std::size_t cut = dos_pattern.find_last_of("\\/");
    if (cut == std::string_view::npos && dos_pattern.size() >= 2 && dos_pattern[1] == ':') cut = 1;
    std::string_view dir = cut == std::string_view::npos ? std::string_view() : dos_pattern.substr(0, cut + 1);
    s.pattern = std::string(cut == std::string_view::npos ? dos_pattern : dos_pattern.substr(cut + 1));
    HostPath r = resolve_dos_path(drives, dir);
    if (!r.ok || !r.exists || !host_is_directory(r.host)) return s;
    s.host_dir = r.host;
    s.at_root = r.components.empty();
    s.ok = true;
    return s;
}
