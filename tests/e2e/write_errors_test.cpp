// Writes that fail (a full disk, a file-size limit) raise the write error 1060 at the
// statement that meets them: trapped, the program sees the number and goes on; untrapped, the
// run reports it and ends with the host's reason on standard error. A screen dump that
// cannot be written fails the run. The full disk is a small tmpfs where the test may mount
// one; the file-size limit (RLIMIT_FSIZE, as `ulimit -f`) runs everywhere.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// 20 000 lines or records: far more than the 64 KiB disk or the 32 KiB limit holds.
struct Writer {
    char const* name;
    std::string open;
    std::string write;  // one line or record to file #1
};

std::vector<Writer> const writers = {
    {"PRINT #", "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n", "  SETFILE #1\n  FPRINT \"A LINE OF TEXT FOR THE DISK\"\n"},
    {"WRITE #", "  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n", "  SETFILE #1\n  WRITE \"A LINE OF TEXT FOR THE DISK\"\n"},
    {"PUT", "  OPEN \"OUT.TXT\", #1, #64, 1, 0, 0\n", "  PUT245 #1\n"},
};

// Trapped, the program prints the error variable once the loop and CLOSE are done.
std::string program(Writer const& w, bool trapped) {
    return std::string(".vars int=9 long=9 single=9 string=9\n") + (trapped ? "  ERRORMODE #5\n" : "") + w.open +
           "  FOR #1, #20000, #1, %1, done\n" + w.write + "  NEXT\ndone:\n  CLOSE #1\n  PRINTSEMI \"ERROR\"\n  PRINT !0\n  END\n";
}

struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

// Runs dkqrun in `dir` with stdout and stderr into files outside it (the disk there is full),
// after `limit` has been applied in the child.
Outcome run_in(std::string const& dir, std::vector<std::string> args, std::function<void()> const& limit = {}) {
    std::string logs = make_temp_dir();
    std::string out = logs + "/out", err = logs + "/err";
    args.insert(args.begin(), KQ_DKQRUN);
    pid_t pid = fork();
    if (pid == 0) {
        if (limit) limit();
        int in = open("/dev/null", O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
            e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0), dup2(o, 1), dup2(e, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome o;
    o.exit_code = wait_exit(pid);
    o.out = slurp(out);
    o.err = slurp(err);
    std::filesystem::remove_all(logs);
    return o;
}

void expect_write_error(Outcome const& o, bool trapped, std::string const& reason) {
    if (trapped) {
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(o.out.find("ERROR 1060"), std::string::npos) << o.out;
    } else {
        EXPECT_EQ(o.exit_code, 1060 & 0xFF);
        EXPECT_NE(o.out.find(" runtime error 1060 at "), std::string::npos) << o.out;
        EXPECT_NE(o.err.find("cannot write OUT.TXT: " + reason), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("ERROR"), std::string::npos);  // the run ended at the failing write
    }
}

class SmallDisk {
public:
    SmallDisk() : m_dir(make_temp_dir()) {
        if (mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=64k") != 0) m_error = std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_error.empty()) umount2(m_dir.c_str(), MNT_DETACH);
        std::filesystem::remove_all(m_dir);
    }
    [[nodiscard]] bool mounted() const { return m_error.empty(); }
    [[nodiscard]] std::string const& error() const { return m_error; }
    [[nodiscard]] std::string const& dir() const { return m_dir; }
    void clear() const {
        for (auto const& e : std::filesystem::directory_iterator(m_dir)) std::filesystem::remove_all(e.path());
    }

private:
    std::string m_dir, m_error;
};

TEST(WriteErrors, AFullDiskRaisesTheWriteErrorTrappedAndUntrapped) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << disk.error()
                                      << "); the file-size limit test covers the same writes";
    for (Writer const& w : writers) {
        for (bool trapped : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (trapped ? ", trapped" : ", untrapped"));
            disk.clear();
            write_program(program(w, trapped), disk.dir());
            expect_write_error(run_in(disk.dir(), {"--stdio", "PROG.EXE"}), trapped, "No space left on device");
        }
    }
}

TEST(WriteErrors, AFileSizeLimitRaisesTheWriteErrorNotADeathBySignal) {
    auto limit = [] {
        rlimit r{32 * 1024, 32 * 1024};
        setrlimit(RLIMIT_FSIZE, &r);
    };
    for (Writer const& w : writers) {
        for (bool trapped : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (trapped ? ", trapped" : ", untrapped"));
            std::string dir = make_temp_dir();
            write_program(program(w, trapped), dir);
            expect_write_error(run_in(dir, {"--stdio", "PROG.EXE"}, limit), trapped, "File too large");
            EXPECT_EQ(std::filesystem::file_size(dir + "/OUT.TXT"), 32u * 1024);
            std::filesystem::remove_all(dir);
        }
    }
}

// The program ends well, but the CLOSE of the end of the run cannot write: still a failure.
TEST(WriteErrors, AFailedCloseAtTheEndOfTheRunIsNoSuccess) {
    auto limit = [] {
        rlimit r{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &r);
    };
    std::string dir = make_temp_dir();
    write_program(".vars int=9\n  OPEN \"OUT.TXT\", #1, #0, 3, 0, 0\n  FOR #1, #300, #1, %1, done\n"
                  "  SETFILE #1\n  FPRINT \"A LINE OF TEXT FOR THE DISK\"\n  NEXT\ndone:\n  END\n",
                  dir);
    Outcome o = run_in(dir, {"--headless", "PROG.EXE"}, limit);
    EXPECT_EQ(o.exit_code, 1060 & 0xFF);
    EXPECT_NE(o.err.find("cannot write OUT.TXT: File too large"), std::string::npos) << o.err;
    std::filesystem::remove_all(dir);
}

TEST(WriteErrors, AScreenDumpThatCannotBeWrittenFailsTheRun) {
    // Room for the message on standard error, not for 25 rows of 79 characters.
    auto limit = [] {
        rlimit r{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &r);
    };
    std::string dir = make_temp_dir();
    write_program(".vars int=9\n  FOR #1, #25, #1, %1, done\n  PRINTSEMI \"" + std::string(79, 'X') +
                      "\"\n  NEXT\ndone:\n  END\n",
                  dir);
    Outcome o = run_in(dir, {"--headless", "--screen-dump", "SCREEN.TXT", "PROG.EXE"}, limit);
    EXPECT_EQ(o.exit_code, 74);
    EXPECT_NE(o.err.find("cannot write SCREEN.TXT: File too large"), std::string::npos) << o.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
