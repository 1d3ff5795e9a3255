#pragma once
// The run-time error numbers of the bitmap statements and functions. Every reader, writer
// and query helper returns one of these (none = success); the statements raise it.
#include <cstdint>

namespace bmp {

enum class Error : uint16_t {
    none = 0,
    not_bmp = 1009,         // LOADBITMAP: the file does not begin with B, M
    compression = 1033,     // a compression (or bit count) the reader does not decode
    no_memory = 1034,       // Windows: no palette block or image bitmap
    file_ends = 1035,       // the file ends while data is still expected
    bad_header = 1036,      // info header not 40 bytes, bad dimensions, RLE delta, 24 bits in <= 256 colours
    write_fails = 1037,     // STOREBITMAP cannot make or write the file
    query_open = 1038,      // BITMAPH/BITMAPC: no file, wrong target, short info header size
    query_not_bmp = 1039,   // BITMAPH/BITMAPC: not a BMP file
};

[[nodiscard]] constexpr unsigned number(Error e) { return static_cast<unsigned>(e); }

}  // namespace bmp
