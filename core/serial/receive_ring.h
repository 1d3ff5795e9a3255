#pragma once
// The receive ring of a COM channel: the entry's fbuffer of flength bytes, with fin the next
// byte to write and fout the next to read. Bytes are stored as they arrive without looking
// at fout, so when the program does not read in time the oldest unread bytes are
// overwritten, and when fin catches up with fout the ring counts as empty: a program that
// left 20 bytes unread in a 16-byte ring finds 4 waiting.
#include <cstddef>
#include <cstdint>

#include "core/files/file_state.h"

namespace ring {

inline void store(fcblayout& f, uint8_t const* bytes, std::size_t n) {
    std::size_t const size = f.fbuffer.size();
    if (size == 0) return;
    uint8_t* const buffer = f.fbuffer.data();
    std::size_t in = f.fin;
    for (std::size_t i = 0; i < n; ++i) {
        buffer[in] = bytes[i];
        if (++in == size) in = 0;
    }
    f.fin = static_cast<uint16_t>(in);
}

// comloc: the bytes waiting.
[[nodiscard]] inline int32_t waiting(fcblayout const& f) {
    if (f.fin > f.fout) return f.fin - f.fout;
    if (f.fin == f.fout) return 0;
    return static_cast<int32_t>(f.fbuffer.size()) - f.fout + f.fin;
}

// Moves up to `wanted` waiting bytes to out; returns the count (fewer when the ring runs dry).
[[nodiscard]] inline uint32_t take(fcblayout& f, uint8_t* out, uint32_t wanted) {
    std::size_t const size = f.fbuffer.size();
    uint32_t moved = 0;
    std::size_t outpos = f.fout;
    while (moved < wanted && outpos != f.fin && size != 0) {
        out[moved++] = f.fbuffer[outpos];
        if (++outpos == size) outpos = 0;
    }
    f.fout = static_cast<uint16_t>(outpos);
    return moved;
}

}  // namespace ring
