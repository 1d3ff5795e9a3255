// The file table: OPEN, CLOSE, the entry lookup and the shared operand helpers.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/files/files.h"
#include "core/files/files_internal.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/serial/serial.h"
#include "core/store/arrays.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace files {

DosDrives& drives(Runtime& rt) {
    DosDrives& d = rt.drives;
    if (rt.sandboxed && rt.sandbox.path.empty()) {
        char tmpl[] = "/tmp/kq-sandbox-XXXXXX";
        if (char* dir = mkdtemp(tmpl)) rt.sandbox.path = dir;
        else rt.sandbox.path = "/nonexistent/kq-sandbox";  // every file statement then fails
        d = DosDrives{};
        d.root.fill(std::string());
        map_drive(d, 'C', rt.sandbox.path);
        d.current = 2;
        return d;
    }
    bool any = std::any_of(d.root.begin(), d.root.end(), [](std::string const& r) { return !r.empty(); });
    if (!any) {
        map_drive(d, 'C', ".");
        d.current = 2;
    }
    return d;
}

Target read_target(Runtime& rt) {
    skip_or_evaluate(rt);
    Target t;
    t.tag = code::byte(rt);
    t.index = code::word(rt);
    return t;
}

void skip_target(Runtime& rt, Target const& t) {
    switch (t.tag) {
    case tag::single_elem:
    case tag::string_elem:
    case tag::int_elem:
    case tag::long_elem: (void)pointtoarrayelement(rt, t.tag, t.index); break;
    case tag::function: {
        auto scratch = std::make_unique<Text>();
        (void)getdata(rt, t.tag, t.index, scratch.get());
        break;
    }
    default: break;
    }
}

void store_text(Runtime& rt, Target const& t, uint8_t const* chars, uint32_t len) {
    if (t.tag == tag::string_var) putstring(rt, t.index, chars, len);
    else if (t.tag == tag::string_elem) putastring(rt, pointtoarrayelement(rt, t.tag, t.index), chars, len);
    else skip_target(rt, t);
}

void note_write_failure(Runtime& rt, fcblayout const& f, int error) {
    std::string failure = "cannot write " + f.dosname + ": " + std::strerror(error);
    // The CLOSE at the end usually meets the failure the run ended by: it is said once.
    if (rt.write_failures.empty() || rt.write_failures.back() != failure) rt.write_failures.push_back(failure);
    if (rt.write_failure_exit == 0) rt.write_failure_exit = err::write_failed & 0xFF;
}

void write_failed(Runtime& rt, fcblayout& f, int error) {
    if (f.filenumber != nullptr) clearerr_unlocked(f.filenumber);
    stop_if_cut_short(rt);
    if (!is_trapped(rt, err::write_failed)) note_write_failure(rt, f, error);
    displayrterror(rt, err::write_failed);
}

void channel_write(Runtime& rt, fcblayout& f, uint8_t const* chars, std::size_t n) {
    if (f.opentype == com_channel_mode) return com_write(rt, f, chars, n);
    if (f.filenumber == nullptr) return;
    if (!is_text_output(f.opentype)) {
        prepare_write(f);
        if (fwrite_unlocked(chars, 1, n, f.filenumber) != n) write_failed(rt, f, errno);
        return;
    }
    uint8_t const* s = chars;
    uint8_t const* const send = chars + n;
    while (s < send) {
        if (f.textbuf.size() - f.textlen < 2) {
            if (int error = flush_text(rt, f)) write_failed(rt, f, error);
        }
        uint8_t* const base = f.textbuf.data();
        uint8_t* d = base + f.textlen;
        uint8_t* const dlast = base + f.textbuf.size() - 1;  // room for a CR LF pair
        while (s < send && d < dlast) {
            uint8_t c = *s++;
            if (c == '\n') *d++ = '\r';
            *d++ = c;
        }
        f.textlen = static_cast<std::size_t>(d - base);
    }
}

namespace {

// A pipe, terminal or socket gives what has arrived and takes what it has room for: its
// reads and writes go straight to the descriptor, each wait for it ends on a stop. A stop
// reads as the error EINTR.
ssize_t read_when_ready(fcblayout& f, uint8_t* bytes, std::size_t n) {
    int const fd = fileno(f.filenumber);
    for (;;) {
        if (wait_fd_or_stop(f.stop, fd, POLLIN, -1) == WaitResult::stopped) {
            errno = EINTR;
            return -1;
        }
        ssize_t const got = ::read(fd, bytes, n);
        if (got >= 0 || (errno != EINTR && errno != EAGAIN)) return got;
    }
}

int write_when_ready(fcblayout& f, uint8_t const* bytes, std::size_t n) {
    int const fd = fileno(f.filenumber);
    while (n > 0) {
        if (wait_fd_or_stop(f.stop, fd, POLLOUT, -1) == WaitResult::stopped) return EINTR;
        ssize_t const put = ::write(fd, bytes, n);
        if (put < 0 && errno != EINTR && errno != EAGAIN) return errno;
        if (put > 0) {
            bytes += put;
            n -= static_cast<std::size_t>(put);
        }
    }
    return 0;
}

}  // namespace

int flush_text(Runtime& rt, fcblayout& f) {
    std::size_t const n = f.textlen;
    f.textlen = 0;  // written or lost: a failure is reported once, not again at every flush
    if (f.to_console) {
        // The screen takes CR as its line end; the LF after it and the closing Ctrl-Z are
        // no characters of the console.
        for (std::size_t i = 0; i < n; ++i)
            if (uint8_t c = f.textbuf[i]; c != 10 && c != 26)
                rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), c, rt.pendingscroll);
        rt.text->output_at_rest(rt);
    } else if (f.filenumber != nullptr && n > 0) {
        if (f.waits) return write_when_ready(f, f.textbuf.data(), n);
        if (fwrite_unlocked(f.textbuf.data(), 1, n, f.filenumber) != n) return errno != 0 ? errno : EIO;
    }
    return 0;
}

void flush_all(Runtime& rt) {
    for (fcblayout& f : rt.fcbs) {
        if (f.usernumber == 0) continue;
        int error = is_text_output(f.opentype) ? flush_text(rt, f) : 0;
        if (error == 0 && f.filenumber != nullptr && std::fflush(f.filenumber) != 0) error = errno;
        if (error != 0) write_failed(rt, f, error);
    }
    std::fflush(nullptr);
}

int refill_text(fcblayout& f) {
    if (f.keyboard != nullptr) return refill_from_keyboard(f);
    if (f.textend || f.filenumber == nullptr) return end_of_stream;
    std::size_t n = 0;
    if (f.waits) {
        ssize_t const got = read_when_ready(f, f.textbuf.data(), f.textbuf.size());
        if (got < 0) return read_error;
        n = static_cast<std::size_t>(got);
    } else {
        n = fread_unlocked(f.textbuf.data(), 1, f.textbuf.size(), f.filenumber);
    }
    if (n == 0) {
        if (!f.waits && ferror_unlocked(f.filenumber)) {
            clearerr_unlocked(f.filenumber);
            return read_error;
        }
        f.textend = true;
        return end_of_stream;
    }
    f.textlen = n;
    f.textpos = 1;
    return f.textbuf[0];
}

int64_t stream_position(fcblayout& f) {
    if (f.filenumber == nullptr) return 0;
    off_t pos = ftello(f.filenumber);
    if (pos < 0) return 0;
    if (is_text_input(f.opentype)) return pos - static_cast<off_t>(f.textlen - f.textpos);
    if (is_text_output(f.opentype)) return pos + static_cast<off_t>(f.textlen);
    return pos;
}

}  // namespace files

SandboxDir::~SandboxDir() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

namespace {

using files::drives;

constexpr std::size_t stream_buffer_size = 64 * 1024;

enum : int16_t { mode_random = 1, mode_input = 2, mode_output = 3, mode_binary = 4, mode_append = 5 };

bool is_directory(std::string const& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A DOS drive refuses to write a read-only file, even where the host user (root) could.
bool is_read_only(std::string const& host) {
    std::size_t slash = host.rfind('/');
    return (dos_attributes(host, host.substr(slash + 1)) & dosattr::readonly) != 0;
}

std::FILE* open_existing(HostPath const& p, bool for_writing) {
    if (!p.ok || !p.exists || is_directory(p.host)) return nullptr;
    if (for_writing && is_read_only(p.host)) return nullptr;
    return std::fopen(p.host.c_str(), for_writing ? "r+b" : "rb");
}

std::FILE* open_created(HostPath const& p, char const* mode) {
    if (!p.ok) return nullptr;
    if (p.exists && (is_directory(p.host) || is_read_only(p.host))) return nullptr;
    return std::fopen(p.host.c_str(), mode);
}

// A pipe, terminal or socket: what it reads and writes depends on the other end, which may
// take its time.
bool waits_for_peer(std::FILE* stream) {
    struct stat st;
    int const fd = fileno(stream);
    return fd >= 0 && fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode));
}

// Append continues over the Ctrl-Z that this run-time's CLOSE wrote. A file that does not
// end in Ctrl-Z (written by another program) keeps its last byte: appending after it.
void position_for_append(std::FILE* f) {
    if (fseeko(f, -1, SEEK_END) == 0 && std::fgetc(f) == 26) fseeko(f, -1, SEEK_END);
    else fseeko(f, 0, SEEK_END);
}

struct Opened {
    std::FILE* stream = nullptr;
    bool append_existing = false;  // append mode found the file: position before writing
};

Opened open_stream(int16_t mode, uint8_t access, HostPath const& p) {
    switch (mode) {
    case mode_input: return {open_existing(p, false)};
    case mode_output: return {open_created(p, "wb")};
    case mode_random:
    case mode_binary: {
        std::FILE* f = open_existing(p, access != 1);
        if (f == nullptr && access != 1) f = open_created(p, "w+b");
        return {f};
    }
    case mode_append: {
        if (std::FILE* f = open_existing(p, true)) return {f, true};
        return {open_created(p, "wb")};
    }
    default: return {};
    }
}

// Closes the entry's stream and frees its buffers; returns 0 or the errno of a failed last
// write (fclose writes what the stream still buffers).
int release(fcblayout& f) {
    int error = 0;
    if (f.filenumber != nullptr && std::fclose(f.filenumber) != 0) error = errno != 0 ? errno : EIO;
    f.filenumber = nullptr;
    f.fbuffer.clear();
    f.fbuffer.shrink_to_fit();
    f.myfields.clear();
    f.iobuffer.clear();
    f.iobuffer.shrink_to_fit();
    f.textbuf.clear();
    f.textbuf.shrink_to_fit();
    f.textpos = f.textlen = 0;
    f.textend = false;
    f.to_console = false;
    f.waits = false;
    f.keyboard = nullptr;
    f.lastuse = StreamUse::none;
    return error;
}

// Closes the entry: the Ctrl-Z of a text file, the last buffer written, the stream closed.
// The entry is free afterwards whatever happened; returns 0 or the errno of a failed write.
int close_entry(Runtime& rt, fcblayout& f) {
    if (f.opentype == com_channel_mode) close_com_channel(rt, f);
    // After a stop the last writes must not wait: a pipe nobody reads would hold the run's
    // end for ever. Disk files do not wait in any case.
    if (*rt.attention != 0 && f.filenumber != nullptr) {
        int const fd = fileno(f.filenumber);
        if (int const flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    int error = 0;
    if (files::is_text_output(f.opentype) && f.filenumber != nullptr) {
        if (f.textlen == f.textbuf.size()) error = files::flush_text(rt, f);
        f.textbuf[f.textlen++] = 26;
        if (int last = files::flush_text(rt, f); error == 0) error = last;
    }
    int closed = release(f);
    f.usernumber = 0;
    return error != 0 ? error : closed;
}

int entries_in_use(Runtime const& rt) { return std::clamp<int>(rt.maxfcb, 0, FileState::entries); }

// CLOSE 0 closes every entry in use, including one opened with a negative number, so that
// nothing written stays unflushed at the end of a run. A failed write raises the write error
// once every entry asked for is closed (`raise`), or is only noted for the host (the end of
// a run, which must close everything and cannot stop for an error).
void close_number(Runtime& rt, int16_t number, bool raise) {
    fcblayout failed;
    int first_error = 0;
    for (int i = 0; i < entries_in_use(rt); ++i) {
        fcblayout& f = rt.fcbs[i];
        if (f.usernumber == 0 || (number != 0 && f.usernumber != number)) continue;
        std::string name = f.dosname;
        if (int error = close_entry(rt, f); error != 0 && first_error == 0) {
            first_error = error;
            failed.dosname = std::move(name);
        }
    }
    if (first_error == 0) return;
    if (raise) files::write_failed(rt, failed, first_error);
    else files::note_write_failure(rt, failed, first_error);
}

}  // namespace

fcblayout* find_fcb(Runtime& rt, int16_t number) {
    // Number 0 never names a file: every free entry carries usernumber 0.
    if (number == 0) return nullptr;
    for (int i = 0; i < entries_in_use(rt); ++i)
        if (rt.fcbs[i].usernumber == number) return &rt.fcbs[i];
    return nullptr;
}


void configure_drives(Runtime& rt, std::vector<std::pair<char, std::string>> const& list, bool confine) {
    DosDrives& d = rt.drives;
    d.confine = confine;
    map_drive(d, 'C', ".");
    for (auto const& [letter, dir] : list) map_drive(d, letter, dir);
    d.current = 2;
}

std::string dos_curdir(Runtime& rt, int drive) { return dos_current_directory(drives(rt), drive); }

std::string host_file_path(Runtime& rt, std::string const& dos_name) {
    if (dos_device(dos_name) != DosDevice::none) return "/dev/null";
    HostPath p = resolve_dos_path(drives(rt), dos_name);
    return p.ok ? p.host : std::string();
}

void rtopen(Runtime& rt, uint8_t opcode) {
    Text name;
    eval_string(rt, opcode, name);
    name.len = std::min<uint32_t>(name.len, 128);
    int16_t number = eval_int(rt, opcode);
    int32_t length = eval_int(rt, opcode);
    auto mode = static_cast<int16_t>(code::byte(rt));
    uint8_t access = code::byte(rt);
    (void)code::byte(rt);
    std::string_view com_options;
    std::string_view const dos_name(reinterpret_cast<char const*>(name.chars), name.len);
    DosDevice const device = dos_device(dos_name);
    // AUX is the first serial port with the default settings, as "COM1:" opens it.
    int const port_digit = device == DosDevice::aux ? 1 : com_port_digit(dos_name, &com_options);
    ComSettings com;
    if (port_digit >= 0) getcomdata(com_options, com);

    int candidate = -1;
    for (int i = 0; i < entries_in_use(rt); ++i) {
        if (rt.fcbs[i].usernumber == number) return displayrterror(rt, err::file_number_in_use);
        if (rt.fcbs[i].usernumber == 0 && candidate < 0) candidate = i;
    }
    if (candidate < 0) return displayrterror(rt, err::file_table_full);
    if (port_digit >= 0) return open_com_channel(rt, candidate, port_digit, com, number, length);
    fcblayout& f = rt.fcbs[candidate];
    f.eofstatus = 0;
    f.flastchar = 26;

    Opened opened = device == DosDevice::none ? open_stream(mode, access, resolve_dos_path(drives(rt), dos_name))
                                              : Opened{files::open_device_stream(rt, device)};
    std::FILE* stream = opened.stream;
    if (stream == nullptr) {
        files::stop_if_cut_short(rt);
        return displayrterror(rt, mode == mode_input ? 1000 : 1009);
    }
    bool sequential = files::is_text_input(mode) || files::is_text_output(mode);
    if (sequential) {
        // Sequential files move whole buffers of their own through the stream.
        setvbuf(stream, nullptr, _IONBF, 0);
        f.textbuf.assign(files::text_buffer_size, 0);
        f.waits = waits_for_peer(stream);
        f.stop = stop_source(rt);
    } else if (device == DosDevice::none) {
        f.iobuffer.resize(stream_buffer_size);
        setvbuf(stream, f.iobuffer.data(), _IOFBF, f.iobuffer.size());
    }
    f.textpos = f.textlen = 0;
    f.textend = false;
    if (opened.append_existing) position_for_append(stream);
    f.filenumber = stream;
    f.to_console = device == DosDevice::console && files::is_text_output(mode);
    // The keyboard is read when the program reads, not at OPEN: no look-ahead line.
    if (device == DosDevice::console && mode == mode_input) f.keyboard = &rt;
    f.fcurrentcol = 1;
    f.lastuse = StreamUse::none;
    if (mode == mode_input && f.keyboard == nullptr) {
        int c = files::read_byte(f);
        if (c == files::read_error && *rt.attention != 0) {
            (void)release(f);  // not in use yet: the end of the run would not close it
            files::stop_if_cut_short(rt);
        }
        if (c == files::end_of_stream || c == files::read_error || c == 26) f.eofstatus = 1;
        else f.flastchar = static_cast<uint8_t>(c);
    }
    if (mode == mode_random) {
        // The record buffer and the FIELD table; a record length below 1 cannot be had.
        if (length < 1) {
            (void)release(f);
            return displayrterror(rt, err::no_memory_for_buffer);
        }
        f.fbuffer.assign(static_cast<std::size_t>(length), 0);
        f.myfields.assign(fcblayout::fields, fieldlayout{});
    }
    f.usernumber = number;
    f.dosname.assign(dos_name);
    f.opentype = mode;
    f.flength = length;
    f.fieldcount = 0;
    f.fieldpos = 0;
}

void rtclose(Runtime& rt, uint8_t opcode) { close_number(rt, eval_int(rt, opcode), true); }

void rtclose_all(Runtime& rt) { close_number(rt, 0, false); }

void note_output_failure(Runtime& rt, std::string failure) {
    rt.write_failures.push_back(std::move(failure));
    if (rt.write_failure_exit == 0) rt.write_failure_exit = 74;
}

void rtsetfile(Runtime& rt, uint8_t opcode) { rt.currentfile = eval_int(rt, opcode); }
