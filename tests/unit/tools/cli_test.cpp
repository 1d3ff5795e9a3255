// The kqasm and kqdis command lines: options, error reports and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "tests/support/test_support.h"
#include "tools/lib/kqasm.h"

namespace {

// Runs the two built binaries through the shell and judges them by exit status, captured output
// and the files they leave. Each test makes a temporary directory, writes its input there with
// spit, starts a tool with run and reads results back with slurp. Assembled programs are compared
// with the library's own output or with a second pass through the tools, so the tests need no
// stored binaries.
struct ToolRun {
    int status;
    std::string out, err;
};

// Binary mode keeps the bytes exactly as given, and the stream closes on return, so a tool started
// next sees the complete file.
void spit(std::string const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Both streams go to fixed names in dir, so a later run overwrites them; the result holds copies.
// Input comes from /dev/null so that a tool reading stdin gets end of file instead of waiting. The
// command reaches the shell unquoted, so paths must hold no spaces. A status of -1 means there was
// no normal exit, and it matches neither 0 nor 1.
ToolRun run(std::string const& dir, std::string const& command) {
    std::string out = dir + "/out.txt", err = dir + "/err.txt";
    int raw = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

std::string const kqasm_bin = KQ_KQASM;
std::string const kqdis_bin = KQ_KQDIS;

TEST(KqasmCli, AssemblesAListingIntoAProgramFile) {
    std::string dir = make_temp_dir();
    spit(dir + "/p.kqa", "  PRINT \"hi\"\n  END\n");
    ToolRun r = run(dir, kqasm_bin + " " + dir + "/p.kqa -o " + dir + "/P.EXE");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string file = slurp(dir + "/P.EXE");
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), kqasm::assemble("  PRINT \"hi\"\n  END\n"));
    EXPECT_EQ(run(dir, kqasm_bin + " --output=" + dir + "/Q.EXE " + dir + "/p.kqa").status, 0);
    EXPECT_EQ(slurp(dir + "/Q.EXE"), file);
}

TEST(KqasmCli, ErrorsNameListingLineAndColumnAndExitWith1) {
    std::string dir = make_temp_dir();
    spit(dir + "/bad.kqa", "  END\n    GOTO nowhere\n");
    ToolRun r = run(dir, kqasm_bin + " " + dir + "/bad.kqa -o " + dir + "/BAD.EXE");
    EXPECT_EQ(r.status, 1);
    // Both numbers count from 1: in the second line four spaces, GOTO and one space fill columns 1
    // to 9, so the label starts at 10.
    EXPECT_EQ(r.err, dir + "/bad.kqa:2:10: label 'nowhere' is not defined\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/BAD.EXE"));
}

TEST(KqasmCli, HelpVersionAndBadArguments) {
    std::string dir = make_temp_dir();
    for (char const* opt : {"-h", "--help"}) {
        ToolRun r = run(dir, kqasm_bin + " " + opt);
        EXPECT_EQ(r.status, 0);
        // With a start limit of 0, rfind can match only at the beginning, which makes this a
        // prefix test.
        EXPECT_EQ(r.out.rfind("Usage: kqasm LISTING -o PROGRAM", 0), 0u) << r.out;
    }
    ToolRun v = run(dir, kqasm_bin + " --version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out.rfind("kqasm ", 0), 0u);
    EXPECT_EQ(run(dir, kqasm_bin + " " + dir + "/none.kqa").status, 1);                  // no -o
    EXPECT_EQ(run(dir, kqasm_bin + " " + dir + "/none.kqa -o " + dir + "/X").status, 1); // no file
    ToolRun bad = run(dir, kqasm_bin + " --frobnicate");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("unknown option --frobnicate"), std::string::npos);
}

TEST(KqdisCli, PrintsAListingThatAssemblesBack) {
    std::string dir = make_temp_dir();
    spit(dir + "/p.kqa", "top:\n  PRINT {(+ i 0 %1 #1) : t%0}\n  GOTO top\n");
    ASSERT_EQ(run(dir, kqasm_bin + " " + dir + "/p.kqa -o " + dir + "/P.EXE").status, 0);
    ToolRun r = run(dir, kqdis_bin + " " + dir + "/P.EXE");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    PRINT {(+ i 0 %1 #1) : t%0}"), std::string::npos) << r.out;
    // The name top is not stored in the program; the label is rebuilt from its code offset, 0. The
    // listings therefore differ in text, and the test compares the assembled bytes instead.
    EXPECT_NE(r.out.find("    GOTO L0000"), std::string::npos) << r.out;
    spit(dir + "/back.kqa", r.out);
    ASSERT_EQ(run(dir, kqasm_bin + " " + dir + "/back.kqa -o " + dir + "/BACK.EXE").status, 0);
    EXPECT_EQ(slurp(dir + "/BACK.EXE"), slurp(dir + "/P.EXE"));
    EXPECT_EQ(run(dir, kqdis_bin + " " + dir + "/P.EXE -o " + dir + "/l.kqa").status, 0);
    EXPECT_EQ(slurp(dir + "/l.kqa"), r.out);
}

TEST(KqdisCli, GarbageFilesAreShownNotCrashedOn) {
    std::string dir = make_temp_dir();
    std::string junk;
    for (int i = 0; i < 20000; ++i)
        junk += static_cast<char>((i * 7919 + 13) % 251);
    spit(dir + "/JUNK.EXE", junk);
    ToolRun r = run(dir, kqdis_bin + " " + dir + "/JUNK.EXE");
    EXPECT_EQ(r.status, 0) << r.err;
    spit(dir + "/junk.kqa", r.out);
    ASSERT_EQ(run(dir, kqasm_bin + " " + dir + "/junk.kqa -o " + dir + "/JUNK2.EXE").status, 0);
    EXPECT_EQ(slurp(dir + "/JUNK2.EXE"), junk);
    EXPECT_EQ(run(dir, kqdis_bin + " " + dir + "/missing.exe").status, 1);
    EXPECT_EQ(run(dir, kqdis_bin + " --help").status, 0);
    EXPECT_EQ(run(dir, kqdis_bin).status, 1);
}

} // namespace
