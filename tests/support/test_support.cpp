/*
 * Runs the dkqrun binary as a child process for tests and collects what it leaves behind. A
 * listing is assembled into a program file in a working directory, the child is spawned there with
 * its output going to files, and after the wait those files are read back into a RunResult. The
 * listing form builds on the plain-argument form, and both start functions share one spawning
 * helper. A temporary directory is deleted by the function that made it, after the output has been
 * read.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/lib/kqasm.h"

extern char** environ;

std::string make_temp_dir() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a literal.
    char tmpl[] = "/tmp/kqtest-XXXXXX";
    char* d = mkdtemp(tmpl);
    if (d == nullptr) std::abort();
    return d;
}

std::string write_program(std::string const& listing, std::string const& dir, std::string const& name) {
    std::vector<uint8_t> bytes = kqasm::assemble(listing);
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string slurp(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file with no bytes to copy only sets the fail bit of s; str() still gives an empty string.
    s << in.rdbuf();
    return s.str();
}

namespace {

// This process's environment with the changes applied ("NAME=VALUE" sets, "NAME" removes).
std::vector<std::string> environment_with(std::vector<std::string> const& changes) {
    std::vector<std::string> out;
    auto name_of = [](std::string const& s) { return s.substr(0, s.find('=')); };
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool changed = false;
        // Compares whole names, so a change to "PATH" leaves "PATHEXT=x" alone. For a bare "NAME"
        // find gives npos and substr keeps the full text.
        for (auto const& c : changes) changed = changed || name_of(c) == name_of(entry);
        if (!changed) out.push_back(entry);
    }
    for (auto const& c : changes)
        if (c.find('=') != std::string::npos) out.push_back(c);
    return out;
}

// Standard output of a spawned run: a path to create, a descriptor of the caller's, or none.
pid_t spawn_dkqrun(std::vector<std::string> const& args, std::string const& dir, std::string const* out_path,
                   int out_fd, std::string const& err_path, std::vector<std::string> const& env) {
    std::vector<std::string> argv_s{KQ_DKQRUN};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // argv holds pointers into argv_s, so it is built after the last insert, which could move the
    // strings.
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_path != nullptr) posix_spawn_file_actions_addopen(&fa, 1, out_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else if (out_fd == closed_stdout) posix_spawn_file_actions_addclose(&fa, 1);
    else posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child carries out these actions in the order they were added. With the change of
    // directory last, relative output and error paths are taken from the caller's directory, not
    // from dir.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<std::string> env_s = environment_with(env);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

}  // namespace

pid_t start_dkqrun(std::vector<std::string> const& args, std::string const& dir, std::string const& out_path,
                   std::string const& err_path, std::vector<std::string> const& env) {
    return spawn_dkqrun(args, dir, &out_path, -1, err_path, env);
}

pid_t start_dkqrun_on(std::vector<std::string> const& args, std::string const& dir, int out_fd,
                      std::string const& err_path) {
    return spawn_dkqrun(args, dir, nullptr, out_fd, err_path, {});
}

int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by SIGKILL (9) gives 137, for example.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult run_dkqrun(std::vector<std::string> const& args, RunOptions const& options) {
    std::string dir = options.workdir.empty() ? make_temp_dir() : options.workdir;
    std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
    std::vector<std::string> all = options.extra_args;
    all.insert(all.end(), args.begin(), args.end());
    RunResult r;
    pid_t const pid = start_dkqrun(all, dir, out_path, err_path, options.env);
    if (pid < 0) {
        r.exit_code = -1;
        return r;
    }
    r.exit_code = wait_exit(pid);
    r.stdout_text = slurp(out_path);
    r.stderr_text = slurp(err_path);
    if (options.workdir.empty()) {
        std::error_code ec;
        // The error_code form does not throw on a file system error, so a failed clean-up cannot
        // hide the result of the run.
        std::filesystem::remove_all(dir, ec);
    }
    return r;
}

RunResult run_dkqrun_listing(std::string const& listing, RunOptions const& options) {
    RunOptions o = options;
    bool const own_dir = o.workdir.empty();
    // With workdir filled in, run_dkqrun takes the directory as the caller's and leaves it alone.
    // The screen dump is therefore still there to be read after it returns.
    if (own_dir) o.workdir = make_temp_dir();
    write_program(listing, o.workdir);
    std::vector<std::string> args{"--headless", "--screen-dump", o.workdir + "/.screen"};
    if (!o.keys.empty()) {
        args.push_back("--keys");
        args.push_back(o.keys);
    }
    // A bare name is enough: the child starts in o.workdir, where write_program has put the file
    // under its default name.
    args.push_back("PROG.EXE");
    if (!o.command_text.empty()) args.push_back(o.command_text);
    RunResult r = run_dkqrun(args, o);
    r.screen = slurp(o.workdir + "/.screen");
    if (own_dir) {
        std::error_code ec;
        std::filesystem::remove_all(o.workdir, ec);
    }
    return r;
}
