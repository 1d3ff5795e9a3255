// dkqrun: the DOS-flavoured run-time. Loads a program file, runs it, and ends with the
// program's exit code: 0 after a normal end, the error number (the OS keeps its low 8 bits)
// after a start-up or run-time error, 130 after Ctrl-Break, 143 after SIGTERM, 129 after
// SIGHUP, 131 after SIGQUIT, 124 when the time limit ran out, 141 when standard output was
// closed by its reader and 74 when it cannot be written. Every one of these ends through
// cleanup: the program's files are closed and flushed and the terminal is given back.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files/files.h"
#include "core/graphics/rom_fonts.h"
#include "core/interp/attention.h"
#include "core/interp/run_program.h"
#include "core/platform/serial_devices.h"
#include "core/runtime.h"
#include "core/serial/serial.h"
#include "dos/dos_flavour.h"
#include "dos/options.h"
#include "dos/sound/sdl_tone.h"

namespace {

// Signals can only reach the run through a flag: the handlers set it, the interpreter looks
// at it at its loop points, and a byte in the wake pipe ends every wait at once. This is the
// one piece of process-wide state, and it lives here, at the host boundary.
volatile std::sig_atomic_t g_attention = 0;
int g_wake_read = -1, g_wake_write = -1;

int attention_of(int sig) {
    switch (sig) {
    case SIGINT: return attention_break;
    case SIGTERM: return attention_term;
    case SIGHUP: return attention_hangup;
    case SIGQUIT: return attention_quit;
    default: return attention_time_limit;  // SIGALRM
    }
}

extern "C" void on_stop_signal(int sig) {
    // The first stop decides the exit code; a later one (SIGHUP after SIGTERM) only wakes.
    if (g_attention == 0) g_attention = attention_of(sig);
    wake_waits(g_wake_write);
}

// SIGPIPE and SIGXFSZ are caught, not ignored, so that the write that met them fails with
// EPIPE or EFBIG and is reported as a write error, and a SHELL child still starts with the
// default dispositions.
extern "C" void on_write_signal(int) {}

void install_signal_handlers(std::optional<double> time_limit) {
    open_wake_pipe(g_wake_read, g_wake_write);
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocking call returns EINTR, so a stop is not held up by it.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_write_signal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
    if (time_limit) {
        // Beyond some thirty years a limit is no limit; the timer's seconds cannot hold
        // every double.
        double const seconds = std::min(*time_limit, 1e9);
        itimerval t{};
        t.it_value.tv_sec = static_cast<time_t>(seconds);
        t.it_value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(t.it_value.tv_sec)) * 1e6);
        if (t.it_value.tv_sec == 0 && t.it_value.tv_usec == 0) t.it_value.tv_usec = 1;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
}

// Standard input, output and error closed by whoever started us would be the first
// descriptors the program's OPENs get: the screen text would then land in a data file.
// They are held open on /dev/null instead.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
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
        configure_dos_console(dos, options, &g_attention, rom_font_8x16());
    } catch (OptionsError const& e) {
        std::fprintf(stderr, "dkqrun: %s\n", e.message.c_str());
        return 2;
    }
    bind_flavour(rt, dos);
    rt.host = &host;
    rt.attention = &g_attention;
    rt.commands = command_text_of(options);
    configure_drives(rt, options.drives, options.confine);
    configure_sound(rt, sdl_tone_factory(), options.no_sound);
    configure_serial(rt, {options.com1, options.com2, "", ""}, open_host_line);
    rt.programpath = options.program;
    install_signal_handlers(options.time_limit);
    rt.stop_wake_fd = g_wake_read;
    rt.stop_wake_write_fd = g_wake_write;
    dos.set_stop(stop_source(rt));

    return run_program(rt, dos);
}

}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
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
