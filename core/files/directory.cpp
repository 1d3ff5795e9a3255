// The file system as a whole: DIR$, CHDIR and the drive change, MKDIR, RMDIR, KILL, SHELL.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "core/builtins/scratch.h"
#include "core/files/files.h"
#include "core/files/files_internal.h"
#include "core/interp/attention.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/functions.h"
#include "core/interp/opcodes.h"
#include "core/platform/flavour.h"
#include "core/store/values.h"

namespace {

std::string text_of(Text const& t) { return std::string(reinterpret_cast<char const*>(t.chars), t.len); }

std::string eval_path(Runtime& rt, uint8_t opcode) {
    auto text = std::make_unique<Text>();
    eval_string(rt, opcode, *text);
    return text_of(*text);
}

// The attribute searched for by DIR$ argument 0 .. 6; above 6 counts as 0; any other value
// keeps the previous search's attribute.
int16_t search_attribute(double argument, int16_t previous) {
    static constexpr int16_t table[] = {0, 1, 2, 4, 8, 16, 32};
    if (argument > 6) return 0;
    if (argument >= 0 && argument == static_cast<int>(argument)) return table[static_cast<int>(argument)];
    return previous;
}

void start_search(Runtime& rt, std::string const& pattern) {
    rt.dirsearch.clear();
    rt.dirsearchnext = 0;
    DosSearch s = split_search_pattern(files::drives(rt), pattern);
    if (!s.ok) return;
    for (DosDirEntry& e : list_dos_directory(s.host_dir, !s.at_root))
        if (dos_pattern_match(s.pattern, e.dos_name)) rt.dirsearch.push_back(std::move(e));
}

bool attribute_matches(uint8_t attrib, int16_t attr) {
    return attrib == attr || (attr == 0 && (attrib == dosattr::archive || attrib == dosattr::system));
}

bool is_directory(std::string const& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directory(Runtime& rt, std::string const& path) {
    HostPath p = resolve_dos_path(files::drives(rt), path);
    return p.ok && !p.exists && mkdir(p.host.c_str(), 0777) == 0;
}

// DOS refuses to remove a drive's root or its current directory.
bool remove_directory(Runtime& rt, std::string const& path) {
    DosDrives& d = files::drives(rt);
    HostPath p = resolve_dos_path(d, path);
    if (!p.ok || !p.exists || p.components.empty() || p.components == d.cwd[p.drive]) return false;
    return is_directory(p.host) && rmdir(p.host.c_str()) == 0;
}

// DOS refuses to delete a directory or a read-only file.
bool kill_file(Runtime& rt, std::string const& path) {
    HostPath p = resolve_dos_path(files::drives(rt), path);
    if (!p.ok || !p.exists || p.components.empty()) return false;
    uint8_t attrib = dos_attributes(p.host, p.components.back());
    if (attrib & (dosattr::directory | dosattr::readonly)) return false;
    return unlink(p.host.c_str()) == 0;
}

}  // namespace

void rtfdir(Runtime& rt, uint16_t code, FnResult& result) {
    if (code == function_code("DIR$111") || code == function_code("DIR$112")) {
        ScratchText pattern(rt);
        (void)getdata_next(rt, pattern.get());
        int16_t attr = 0;
        if (code == function_code("DIR$112")) attr = search_attribute(getdata_next(rt, nullptr), rt.attr);
        rt.attr = attr;
        start_search(rt, text_of(*pattern));
    }
    if (result.text != nullptr) result.text->len = 0;
    while (rt.dirsearchnext < rt.dirsearch.size()) {
        DosDirEntry const& e = rt.dirsearch[rt.dirsearchnext++];
        if (!attribute_matches(e.attrib, rt.attr)) continue;
        if (result.text != nullptr) result.text->set(e.dos_name.c_str());
        return;
    }
}

void rtdirstuff(Runtime& rt, uint8_t opcode) {
    std::string path = eval_path(rt, opcode);
    if (opcode == op::DIR44) {
        if (!change_directory(files::drives(rt), path)) displayrterror(rt, err::chdir_failed);
    } else if (path.empty() || !change_drive(files::drives(rt), path.front())) {
        displayrterror(rt, err::drive_not_made_current);
    }
}

void rtfilestuff(Runtime& rt, uint8_t opcode) {
    std::string path = eval_path(rt, opcode);
    if (opcode == op::FILE246 && !make_directory(rt, path)) displayrterror(rt, err::mkdir_failed);
    else if (opcode == op::FILE247 && !remove_directory(rt, path)) displayrterror(rt, err::rmdir_failed);
    else if (opcode == op::FILE248 && !kill_file(rt, path)) displayrterror(rt, err::kill_failed);
}

void rtshell(Runtime& rt, uint8_t opcode) {
    std::string command = eval_path(rt, opcode);
    if (rt.sandboxed) return;  // arbitrary bytes must never become a command
    std::string dir = host_current_directory(files::drives(rt));
    // What the program wrote so far is on disk before the command looks at its files.
    files::flush_all(rt);
    rt.text->console_suspend(rt);
    // Without a terminal the command gets a process group of its own, so that a run stopped
    // from outside takes everything the command started with it. On a terminal it stays in
    // ours: it may read the keyboard, and Ctrl-C reaches it directly.
    bool own_group = !isatty(STDIN_FILENO);
    pid_t child = fork();
    if (child < 0) return rt.text->console_resume(rt);
    if (child == 0) {
        if (own_group) setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (own_group) setpgid(child, child);  // also here: the child may not have run yet
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) break;
        if (*rt.attention != 0) {
            // The run is being stopped: the command goes with it.
            kill(own_group ? -child : child, SIGTERM);
            waitpid(child, &status, 0);
            rt.text->console_resume(rt);
            loop_check(rt);
        }
    }
    rt.text->console_resume(rt);
}
