// The DOS devices a program opens by name. Each gets a stream like a file's, so that every
// mode and statement (PRINT #, WRITE #, PUT, GET, INPUT #) reaches the device on the same
// path it takes for a file: NUL reads empty and swallows output, the printer takes every
// byte written in any mode, and CON reads lines typed on the keyboard (its output goes to
// the screen through the sequential buffer, see flush_text).
#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "core/console/console.h"
#include "core/files/files_internal.h"
#include "core/runtime.h"

namespace {

// A printer has no positions and nothing to read: seeks succeed and move a count only, so
// that a random PUT at any record number still prints its record.
struct PrinterStream {
    Printer* printer;
    off64_t position = 0;
    off64_t written = 0;
};

ssize_t printer_write(void* cookie, char const* bytes, std::size_t n) {
    auto* p = static_cast<PrinterStream*>(cookie);
    for (std::size_t i = 0; i < n; ++i) p->printer->pprint(static_cast<uint8_t>(bytes[i]));
    p->position += static_cast<off64_t>(n);
    p->written = std::max(p->written, p->position);
    return static_cast<ssize_t>(n);
}

ssize_t printer_read(void*, char*, std::size_t) { return 0; }

int printer_seek(void* cookie, off64_t* offset, int whence) {
    auto* p = static_cast<PrinterStream*>(cookie);
    off64_t base = whence == SEEK_CUR ? p->position : whence == SEEK_END ? p->written : 0;
    p->position = std::max<off64_t>(0, base + *offset);
    *offset = p->position;
    return 0;
}

int printer_close(void* cookie) {
    delete static_cast<PrinterStream*>(cookie);
    return 0;
}

}  // namespace

namespace files {

std::FILE* open_device_stream(Runtime& rt, DosDevice device) {
    if (device != DosDevice::printer) return std::fopen("/dev/null", "r+b");
    cookie_io_functions_t io{printer_read, printer_write, printer_seek, printer_close};
    auto* cookie = new PrinterStream{rt.printer};
    std::FILE* stream = fopencookie(cookie, "r+", io);
    if (stream == nullptr) {
        delete cookie;
        return nullptr;
    }
    // Unbuffered: what a PUT prints reaches the paper in order with LPRINT's bytes.
    setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// One line typed on the keyboard, as DOS hands CON input to a program: edited and echoed
// at the cursor, Enter echoed as the line end, the line followed by CR LF.
int refill_from_keyboard(fcblayout& f) {
    Runtime& rt = *f.keyboard;
    uint8_t line[257];
    uint32_t n = rtinputstring(rt, line, 2);
    rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), 13, rt.pendingscroll);
    rt.text->output_at_rest(rt);
    n = std::min<uint32_t>(n, static_cast<uint32_t>(f.textbuf.size() - 2));
    std::copy_n(line, n, f.textbuf.begin());
    f.textbuf[n] = '\r';
    f.textbuf[n + 1] = '\n';
    f.textlen = n + 2;
    f.textpos = 1;
    return f.textbuf[0];
}

}  // namespace files
