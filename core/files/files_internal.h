#pragma once
// Helpers shared by the files subsystem's own sources.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/files/file_state.h"
#include "core/interp/attention.h"
#include "core/runtime.h"

struct Text;

namespace files {

// The drive table, with C: mapped to the process's current directory when nothing was
// configured (in-process runs that never saw a command line).
DosDrives& drives(Runtime& rt);

// A target operand whose tag and index have been read; runpoint stands on its subscripts
// (array elements) or arguments (tag 253).
struct Target {
    uint8_t tag = 0;
    uint16_t index = 0;
};

// Runs the target's expression block (its records compute the subscripts) and reads the
// target's tag and index.
Target read_target(Runtime& rt);
// Consumes the subscripts or arguments of a target that receives nothing.
void skip_target(Runtime& rt, Target const& t);
// Stores a text into a string variable (tag 2) or string array element (tag 5); any other
// target is skipped.
void store_text(Runtime& rt, Target const& t, uint8_t const* chars, uint32_t len);

// Update streams need a seek between a write and a following read and the reverse.
inline void prepare_write(fcblayout& f) {
    if (f.lastuse == StreamUse::reading) fseeko(f.filenumber, 0, SEEK_CUR);
    f.lastuse = StreamUse::writing;
}
inline void prepare_read(fcblayout& f) {
    if (f.lastuse == StreamUse::writing) fseeko(f.filenumber, 0, SEEK_CUR);
    f.lastuse = StreamUse::reading;
}

// A stop (Ctrl-Break, a signal, the time limit) cuts short an open, read or write that
// waits (a pipe, a terminal): what failed then is the stop's doing, not the file's, and the
// run ends as the stop says instead of going on with a false end of file or error number.
inline void stop_if_cut_short(Runtime& rt) { stop_if_pending(rt); }

// A write to the entry's file failed with errno `error`: raises the write error at the
// statement that met it; unless the program traps it, the file and the host's reason are
// noted for standard error (note_write_failure alone does only that).
void write_failed(Runtime& rt, fcblayout& f, int error);
void note_write_failure(Runtime& rt, fcblayout const& f, int error);

// The stream of a DOS device entry: the printer's (every byte to the run's printer) or
// the null device's. Null when no stream can be had.
std::FILE* open_device_stream(Runtime& rt, DosDevice device);

// Writes bytes to the entry's stream; on a text file (output, append) a line feed becomes
// CR LF.
void channel_write(Runtime& rt, fcblayout& f, uint8_t const* chars, std::size_t n);

// ---- the own buffer of sequential files ----
inline constexpr std::size_t text_buffer_size = 64 * 1024;
inline constexpr int end_of_stream = 256, read_error = -1;

// Output: hands the pending bytes to the stream (or the printer); returns 0 or the errno of
// a failed write (the bytes are gone either way).
[[nodiscard]] int flush_text(Runtime& rt, fcblayout& f);
// Every open sequential output file, before something outside the run-time looks at them.
void flush_all(Runtime& rt);
// Input: refills the buffer and returns its first byte, end_of_stream or read_error.
int refill_text(fcblayout& f);
// The console device's input: one line from the keyboard into the buffer; its first byte.
int refill_from_keyboard(fcblayout& f);
// True when the entry's buffered input is used up and more would wait for the keyboard:
// the look-ahead after a line must not wait for the next one.
inline bool waits_for_keyboard(fcblayout const& f) { return f.keyboard != nullptr && f.textpos >= f.textlen; }
inline int read_byte(fcblayout& f) {
    if (f.textpos < f.textlen) return f.textbuf[f.textpos++];
    return refill_text(f);
}
// The byte position in the file as the program sees it (LOC).
[[nodiscard]] int64_t stream_position(fcblayout& f);

inline bool is_text_output(int16_t opentype) { return opentype == 3 || opentype == 5; }
inline bool is_text_input(int16_t opentype) { return opentype == 2; }

}  // namespace files
