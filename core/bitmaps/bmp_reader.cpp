#include "core/bitmaps/bmp_reader.h"

#include <algorithm>

namespace bmp {

namespace {

constexpr int max_dimension = 32767;  // the statements address pixels with 16-bit numbers

bool known_depth(InfoHeader const& h) {
    switch (h.biCompression) {
    case rgb_compression: return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24;
    case rle8_compression: return h.biBitCount == 8;
    case rle4_compression: return h.biBitCount == 4;
    default: return false;
    }
}

uint32_t declared_table_entries(InfoHeader const& h) {
    if (h.biClrUsed != 0) return h.biClrUsed;
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Up to n bytes into out; the count actually there.
std::size_t read_some(BmpInput& in, uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    for (int c; got < n && (c = in.next()) >= 0;) out[got++] = static_cast<uint8_t>(c);
    return got;
}

}  // namespace

InfoHeader parse_info_header(uint8_t const* p) {
    InfoHeader h;
    h.biSize = le32(p);
    h.biWidth = static_cast<int32_t>(le32(p + 4));
    h.biHeight = static_cast<int32_t>(le32(p + 8));
    h.biPlanes = le16(p + 12);
    h.biBitCount = le16(p + 14);
    h.biCompression = le32(p + 16);
    h.biSizeImage = le32(p + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(le32(p + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(le32(p + 28));
    h.biClrUsed = le32(p + 32);
    h.biClrImportant = le32(p + 36);
    return h;
}

uint32_t row_size(int width, int bits) {
    uint32_t bytes = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 7) / 8;
    return (bytes + 3) & ~3u;
}

Error read_header(BmpInput& in, Header& out) {
    uint8_t file_header[file_header_size];
    std::size_t got = read_some(in, file_header, sizeof file_header);
    if (got < 2 || file_header[0] != 'B' || file_header[1] != 'M') return Error::not_bmp;
    uint8_t info[info_header_size];
    if (got < sizeof file_header || !in.read(info, sizeof info)) return Error::bad_header;
    out.bfOffBits = le32(file_header + 10);
    out.info = parse_info_header(info);
    InfoHeader const& h = out.info;
    if (h.biSize != info_header_size) return Error::bad_header;
    if (h.biCompression > rle4_compression) return Error::compression;
    if (!known_depth(h)) return Error::compression;
    // Top-down rows (a negative height), and sizes that 16-bit coordinates cannot reach, are
    // refused rather than drawn as something else.
    if (h.biWidth < 1 || h.biWidth > max_dimension || h.biHeight < 1 || h.biHeight > max_dimension)
        return Error::bad_header;
    out.width = h.biWidth;
    out.height = h.biHeight;
    out.bits = h.biBitCount;

    out.table_entries = declared_table_entries(h);
    out.palette.fill(Rgb{});
    uint32_t kept = std::min<uint32_t>(out.table_entries, 256);
    for (uint32_t i = 0; i < kept; ++i) {
        uint8_t quad[4];
        if (!in.read(quad, sizeof quad)) return Error::file_ends;
        out.palette[i] = Rgb{quad[2], quad[1], quad[0]};
    }
    // The pixels follow the colour table directly, unless the file header points further on:
    // some writers leave a gap, and a table of more than 256 entries is not skipped by size.
    uint64_t after_table = file_header_size + info_header_size + (out.table_entries <= 256 ? 4ull * kept : 0);
    out.data_offset = after_table;
    if (out.bfOffBits > after_table && out.bfOffBits < in.size()) out.data_offset = out.bfOffBits;
    if (!in.seek(out.data_offset)) return Error::file_ends;
    return Error::none;
}

RowReader::RowReader(BmpInput& in, Header const& header)
    : m_in(in), m_header(header), m_row(static_cast<std::size_t>(header.width), 0) {
    if (!header.rle()) {
        m_stored.resize(row_size(header.width, header.bits));
        m_pixel_bytes = (static_cast<uint32_t>(header.width) * static_cast<uint32_t>(header.bits) + 7) / 8;
    }
}

Error RowReader::next_row() { return m_header.rle() ? rle_row() : uncompressed_row(); }

Error RowReader::uncompressed_row() {
    // A row whose pixels are all there counts even when the file ends in its padding.
    if (!m_in.read(m_stored.data(), m_pixel_bytes)) return Error::file_ends;
    (void)m_in.skip(m_stored.size() - m_pixel_bytes);
    uint8_t const* b = m_stored.data();
    uint32_t* pixels = m_row.data();
    std::size_t const w = m_row.size();
    switch (m_header.bits) {
    case 1:
        for (std::size_t i = 0; i < w; ++i) pixels[i] = (b[i >> 3] >> (7 - (i & 7))) & 1;
        break;
    case 4:
        for (std::size_t i = 0; i < w; ++i) pixels[i] = (i & 1) ? b[i >> 1] & 15 : b[i >> 1] >> 4;
        break;
    case 8:
        for (std::size_t i = 0; i < w; ++i) pixels[i] = b[i];
        break;
    default:  // 24 bits: blue, green, red
        for (std::size_t i = 0; i < w; ++i, b += 3)
            pixels[i] = static_cast<uint32_t>(b[2]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[0]) << 16;
        break;
    }
    return Error::none;
}

// Pairs until the end of the row or of the bitmap. Runs and literals that reach past the
// row's width are read in full and written only as far as the row goes; pixels the data
// does not reach are 0.
Error RowReader::rle_row() {
    std::size_t x = 0;
    auto finish = [&] {
        if (x < m_extent) std::fill(m_row.begin() + static_cast<std::ptrdiff_t>(x), m_row.begin() + static_cast<std::ptrdiff_t>(m_extent), 0);
        m_extent = x;
        return Error::none;
    };
    if (m_ended) return finish();
    bool const nibbles = m_header.info.biCompression == rle4_compression;
    std::size_t const w = m_row.size();
    uint32_t* pixels = m_row.data();
    auto put = [&](uint32_t v) {
        if (x < w) pixels[x++] = v;
    };
    for (;;) {
        int count = m_in.next();
        int value = m_in.next();
        if (value < 0) return Error::file_ends;
        if (count > 0) {
            if (nibbles) {
                uint32_t hi = static_cast<uint32_t>(value) >> 4, lo = static_cast<uint32_t>(value) & 15;
                for (int k = 0; k < count; ++k) put((k & 1) ? lo : hi);
            } else {
                for (int k = 0; k < count; ++k) put(static_cast<uint32_t>(value));
            }
            continue;
        }
        switch (value) {
        case 0: return finish();
        case 1: m_ended = true; return finish();
        case 2: return Error::bad_header;  // a position delta: not decoded
        default: break;
        }
        int const literal = value;
        int const bytes = nibbles ? (literal + 1) / 2 : literal;
        for (int k = 0; k < bytes; ++k) {
            int c = m_in.next();
            if (c < 0) return Error::file_ends;
            if (nibbles) {
                put(static_cast<uint32_t>(c) >> 4);
                if (2 * k + 1 < literal) put(static_cast<uint32_t>(c) & 15);
            } else {
                put(static_cast<uint32_t>(c));
            }
        }
        // Literals are padded to a 16-bit boundary of the pixel data.
        if ((data_position() & 1) != 0 && m_in.next() < 0) return Error::file_ends;
    }
}

}  // namespace bmp
