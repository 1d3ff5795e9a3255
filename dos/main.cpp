// dkqrun: the DOS-flavoured run-time. Loads a program file, runs it, and ends with the
// program's exit code: 0 after a normal end, the error number (the OS keeps its low 8 bits)
// after a start-up or run-time error, 130 after Ctrl-Break, 143 after SIGTERM, 124 when the
// time limit ran out.
#include <csignal>
#include <exception>
#include <string>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/image/loader.h"
#include "core/interp/execute.h"
#include "core/interp/run_error.h"
#include "core/platform/serial_devices.h"
#include "core/runtime.h"
#include "core/serial/serial.h"
#include "dos/dos_flavour.h"
#include "dos/options.h"
#include "dos/sound/sdl_tone.h"

namespace {

// Signals can only reach the run through a flag: the handlers set it, the interpreter looks
// at it at its loop points. This is the one piece of process-wide state, and it lives here,
// at the host boundary.
volatile std::sig_atomic_t g_attention = 0;

extern "C" void on_signal(int sig) {
    g_attention = sig == SIGINT ? attention_break : sig == SIGTERM ? attention_term : attention_time_limit;
}

void install_signal_handlers(std::optional<double> time_limit) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGALRM, &sa, nullptr);
    if (time_limit) {
        itimerval t{};
        t.it_value.tv_sec = static_cast<time_t>(*time_limit);
        t.it_value.tv_usec = static_cast<suseconds_t>((*time_limit - static_cast<double>(t.it_value.tv_sec)) * 1e6);
        if (t.it_value.tv_sec == 0 && t.it_value.tv_usec == 0) t.it_value.tv_usec = 1;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
}

// COMMAND$: the second argument with every line feed turned into a blank, 128 characters.
std::string command_text_of(DkqOptions const& o) {
    if (!o.command_text) return {};
    std::string t = o.command_text->substr(0, 128);
    for (char& c : t)
        if (c == '\n') c = ' ';
    return t;
}

int run(DkqOptions const& options) {
    Runtime rt;
    HostServices host;
    DosFlavour dos;
    // Console wiring (presenter, printer file, screen dumps); a bad --keys text is a
    // command-line error.
    try {
        configure_dos_console(dos, options);
    } catch (OptionsError const& e) {
        std::fprintf(stderr, "dkqrun: %s\n", e.message.c_str());
        return 2;
    }
    bind_flavour(rt, dos);
    rt.host = &host;
    rt.attention = &g_attention;
    rt.commands = command_text_of(options);
    configure_drives(rt, options.drives);
    configure_sound(rt, sdl_tone_factory(), options.no_sound);
    configure_serial(rt, {options.com1, options.com2, "", ""}, open_host_line);
    rt.programpath = options.program;
    install_signal_handlers(options.time_limit);

    int exit_code = 0;
    std::string note;
    try {
        if (options.program.empty()) {
            dos.kqerror(rt, 235);
            throw LoadError{235};
        }
        readrt(rt, options.program, 0);
        // The DOS text window always starts at the top left corner.
        rt.toprow = 1;
        rt.leftcol = 1;
        execute(rt, 0);
    } catch (LoadError const& e) {
        exit_code = static_cast<int>(e.number);
    } catch (RunError const& e) {
        dos.report_runtime_error(rt, e.number, e.position);
        exit_code = static_cast<int>(e.number);
    } catch (RunAbort const& e) {
        note = e.note;
        exit_code = e.exit_code;
    } catch (std::exception const& e) {
        // Our own fault, not the program's: still close the files and give the terminal back.
        note = std::string("internal error: ") + e.what();
        exit_code = 70;
    }
    dos.cleanup(rt);
    // After cleanup, so that the note is not drawn on a terminal screen about to vanish.
    if (!note.empty()) std::fprintf(stderr, "dkqrun: %s\n", note.c_str());
    return exit_code & 0xFF;
}

}  // namespace

int main(int argc, char** argv) {
    DkqOptions options;
    try {
        options = parse_dkq_options(argc, argv);
    } catch (OptionsError const& e) {
        std::fprintf(stderr, "dkqrun: %s\n%s", e.message.c_str(), dkq_usage());
        return 2;
    }
    if (options.help) {
        std::fputs(dkq_usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("dkqrun %s\n", KQ_VERSION);
        return 0;
    }
    return run(options);
}
