#include "core/interp/run_program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "core/image/loader.h"
#include "core/interp/attention.h"
#include "core/interp/error_numbers.h"
#include "core/interp/execute.h"
#include "core/interp/run_error.h"
#include "core/runtime.h"

int run_program(Runtime& rt, Flavour& flavour) {
    int exit_code = 0;
    std::string note;
    try {
        try {
            if (rt.programpath.empty()) {
                flavour.kqerror(rt, err::program_unreadable);
                throw LoadError{err::program_unreadable};
            }
            readrt(rt, rt.programpath, 0);
            flavour.start(rt);
            execute(rt, 0);
            // A stop that came after the last check point still counts.
            stop_if_pending(rt);
        } catch (LoadError const& e) {
            exit_code = static_cast<int>(e.number);
        } catch (RunError const& e) {
            exit_code = static_cast<int>(e.number);
            // The report waits for a key; a stop ends the wait and the run with this number.
            flavour.report_runtime_error(rt, e.number, e.position);
        }
    } catch (RunAbort const& e) {
        note = e.note;
        exit_code = e.exit_code;
    } catch (std::exception const& e) {
        // Our own fault, not the program's: still close the files and give the terminal back.
        note = std::string("internal error: ") + e.what();
        exit_code = 70;
    }
    flavour.cleanup(rt);
    // A stop during cleanup (a note still playing) ends a run that had ended well.
    if (exit_code == 0 && *rt.attention != 0) {
        exit_code = stop_exit_code(*rt.attention);
        note = stop_note(*rt.attention);
    }
    // After cleanup, so that the notes are not drawn on a terminal screen about to vanish.
    char const* name = flavour.program_name();
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", name, note.c_str());
    for (std::string const& failure : rt.write_failures) std::fprintf(stderr, "%s: %s\n", name, failure.c_str());
    if (exit_code == 0) exit_code = rt.write_failure_exit;
    return exit_code & 0xFF;
}
