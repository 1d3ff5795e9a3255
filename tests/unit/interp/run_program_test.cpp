// The host boundary both programs share: every way a run ends gives its exit code, the
// report comes before cleanup, and cleanup runs once on every path.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/interp/run_program.h"
#include "tests/support/in_process.h"
#include "tests/support/test_support.h"

namespace {

// Each override notes its call before handing on to DosFlavour, so the flavour's own behaviour
// still runs and `calls` keeps the exact order, including a call that then throws.
struct WatchedFlavour : DosFlavour {
    std::vector<std::string> calls;
    bool fail_start = false;
    void start(Runtime& rt) override {
        calls.push_back("start");
        // Thrown after the note, so a failed start still shows as "start" in `calls`, and
        // DosFlavour::start is not reached.
        if (fail_start) throw std::runtime_error("broken start");
        DosFlavour::start(rt);
    }
    void report_runtime_error(Runtime& rt, unsigned number, unsigned position) override {
        calls.push_back("report " + std::to_string(number));
        DosFlavour::report_runtime_error(rt, number, position);
    }
    void kqerror(Runtime& rt, unsigned number) override {
        calls.push_back("kqerror " + std::to_string(number));
        DosFlavour::kqerror(rt, number);
    }
    void cleanup(Runtime& rt) override {
        calls.push_back("cleanup");
        DosFlavour::cleanup(rt);
    }
};

// The rows fill these fields by position, so a new field belongs at the end with a default, as the
// last one has.
struct Case {
    char const* what;
    std::string listing;  // empty: no program given
    bool stop, fail_start;
    // Only the low byte of an error number is expected: 530 gives 18 and 1005 gives 237.
    int exit_code;
    std::vector<std::string> calls;
    bool stop_after_last_poll = false;  // no poll point fires during the run
};

TEST(RunProgram, EveryEndGivesItsExitCodeAndCleansUpOnce) {
    std::string const dir = make_temp_dir();
    Case const cases[] = {
        {"a normal end", "  LET #1, %1\n  END\n", false, false, 0, {"start", "cleanup"}},
        {"a run-time error", "  GOTO 60000\n", false, false, 530 & 0xFF, {"start", "report 530", "cleanup"}},
        {"an error of 1000 and above, untrapped", "  LET {(/ i 0 #1 #0) : t%0}, %1\n  END\n", false, false,
         1005 & 0xFF, {"start", "report 1005", "cleanup"}},
        {"no program", "", false, false, 235, {"kqerror 235", "cleanup"}},
        {"a stop from outside", "back:\n  GOTO back\n", true, false, 130, {"start", "cleanup"}},
        {"an internal error", "  END\n", false, true, 70, {"start", "cleanup"}},
        {"a stop no poll point saw", "  LET #1, %1\n  END\n", true, false, 130, {"start", "cleanup"}, true},
    };
    for (Case const& c : cases) {
        // Runtime, host and flavour are new for each case, so no calls or stop state carry over.
        Runtime rt;
        RecordingHost host;
        WatchedFlavour flavour;
        flavour.fail_start = c.fail_start;
        bind_flavour(rt, flavour);
        rt.host = &host;
        volatile std::sig_atomic_t stop = c.stop ? attention_break : 0;
        rt.attention = &stop;
        // The countdown far exceeds the two statements of that listing, so the run reaches END
        // unpolled and the expected 130 must come from a look at `stop` outside the poll points.
        if (c.stop_after_last_poll) rt.poll_countdown = 1000;
        if (!c.listing.empty()) rt.programpath = write_program(c.listing, dir, "PROG.EXE");
        EXPECT_EQ(run_program(rt, flavour), c.exit_code) << c.what;
        EXPECT_EQ(flavour.calls, c.calls) << c.what;
    }
    // With an error_code, a failed removal does not throw and so cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
