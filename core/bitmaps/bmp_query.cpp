/*
 * Both queries start from the current read position, which must be the start of the file, and
 * share one step that checks the signature and decodes the 40-byte info header. The field query
 * then copies the header as it stands, while the colour query reads on from there into the table.
 */
#include "core/bitmaps/bmp_query.h"

#include "core/bitmaps/bmp_reader.h"

namespace bmp {

namespace {

// The file header's signature and the 40-byte info header.
Error read_info(BmpInput& in, InfoHeader& info) {
    uint8_t file_header[file_header_size];
    uint8_t bytes[info_header_size];
    if (!in.read(file_header, 2) || file_header[0] != 'B' || file_header[1] != 'M') return Error::query_not_bmp;
    if (!in.read(file_header + 2, sizeof file_header - 2) || !in.read(bytes, sizeof bytes)) return Error::query_not_bmp;
    info = parse_info_header(bytes);
    return Error::none;
}

// Either field can decide, and the tests run in order: planes 1 with 8 bits gives 256, but planes
// 4 with 8 bits gives 16. No result exceeds 256.
uint32_t colour_count(InfoHeader const& h) {
    auto either = [&](auto test) { return test(h.biPlanes) || test(h.biBitCount); };
    if (either([](uint16_t v) { return v == 4; })) return 16;
    if (either([](uint16_t v) { return v == 8; })) return 256;
    if (either([](uint16_t v) { return v > 8; })) return 1;
    return 2;
}

}  // namespace

Error query_header(BmpInput& in, std::array<int32_t, 11>& fields) {
    InfoHeader h;
    if (Error e = read_info(in, h); e != Error::none) return e;
    fields = {static_cast<int32_t>(h.biSize),        h.biWidth,
              h.biHeight,                            h.biPlanes,
              h.biBitCount,                          static_cast<int32_t>(h.biCompression),
              static_cast<int32_t>(h.biSizeImage),   h.biXPelsPerMeter,
              h.biYPelsPerMeter,                     static_cast<int32_t>(h.biClrUsed),
              static_cast<int32_t>(h.biClrImportant)};
    return Error::none;
}

Error query_colours(BmpInput& in, std::vector<int32_t>& colours) {
    InfoHeader h;
    if (Error e = read_info(in, h); e != Error::none) return e;
    // A longer info header (a later version of the format) comes before the table; its
    // fields past the 40th byte are not colours.
    if (h.biSize > info_header_size) (void)in.skip(h.biSize - info_header_size);
    // Room for the largest count, 256 entries of 4 bytes; bytes the file lacks stay 0.
    uint8_t table[1024] = {};
    for (uint8_t& b : table) {
        int c = in.next();
        if (c < 0) break;
        b = static_cast<uint8_t>(c);
    }
    // Returning here leaves the caller's vector untouched.
    if (h.biSize < info_header_size) return Error::query_open;
    uint32_t n = colour_count(h);
    colours.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t const* q = table + 4 * i;
        // Entries are stored blue, green, red, so the bytes 255, 0, 0 give 65536 x 255 = 16711680.
        colours[i] = q[2] + 256 * q[1] + 65536 * q[0];
    }
    return Error::none;
}

}  // namespace bmp
