/*
 * Saves a framebuffer rectangle as a BMP file in two layers. The outer one makes a temporary file
 * beside the target and renames it once the inner one and the close have succeeded; the inner one
 * writes headers, colour table and then rows from the bottom up. Run-length encoded sizes are
 * known only after the last row, so that path goes back and writes the headers a second time.
 */
#include "core/bitmaps/bmp_writer.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bitmaps/bmp_reader.h"

namespace bmp {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is appended as 0x34, 0x12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The 14-byte file header and the 40-byte info header.
std::vector<uint8_t> headers(StoreRequest const& q, StoreRules const& rules, uint32_t table_bytes, uint32_t data_bytes,
                             bool rle) {
    std::vector<uint8_t> h;
    h.reserve(file_header_size + info_header_size);
    h.push_back('B');
    h.push_back('M');
    put32(h, file_header_size + info_header_size + table_bytes + data_bytes);
    put32(h, 0);
    put32(h, file_header_size + info_header_size + table_bytes);
    put32(h, info_header_size);
    put32(h, static_cast<uint32_t>(q.xlen));
    put32(h, static_cast<uint32_t>(q.ylen));
    put16(h, 1);
    put16(h, static_cast<uint32_t>(rules.bits));
    put32(h, !rle ? rgb_compression : rules.bits == 4 ? rle4_compression : rle8_compression);
    put32(h, rle ? data_bytes - 2 : data_bytes);  // RLE: without the end-of-bitmap pair
    for (int i = 0; i < 4; ++i) put32(h, 0);
    return h;
}

// With nibbles, the first pixel of a pair takes the high half and an odd last pixel is paired with
// 0: 1, 2, 3 become 0x12, 0x30.
void put_pixels(std::vector<uint8_t>& out, uint8_t const* px, std::size_t n, bool nibbles) {
    if (!nibbles) {
        out.insert(out.end(), px, px + n);
        return;
    }
    for (std::size_t i = 0; i < n; i += 2)
        out.push_back(static_cast<uint8_t>((px[i] & 15) << 4 | (i + 1 < n ? px[i + 1] & 15 : 0)));
}

bool write_all(std::FILE* f, std::vector<uint8_t> const& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

// At each position a run of equal pixels is preferred to a literal stretch. The 8-bit row 5 5 5 7
// 8 9 becomes 3 5 for the run, then 0 3 7 8 9 and a padding 0 for the literal.
void rle_encode_row(std::span<uint8_t const> px, bool nibbles, std::vector<uint8_t>& out) {
    std::size_t const n = px.size();
    // The pixel after the row's last one counts as colour 0 when looking for changes.
    auto after = [&](std::size_t i) -> uint8_t { return i + 1 < n ? px[i + 1] : 0; };
    std::size_t p = 0;
    while (p < n) {
        std::size_t k = 0;  // following pixels equal to pixel p
        while (k < 255 && p + k + 1 < n && px[p + k + 1] == px[p]) ++k;
        // A stretch stops before a pixel equal to its successor, leaving that one to start a run;
        // its length ends at 255 at most, which fits the count byte.
        std::size_t l = 0;  // successive changes of value from p on
        while (l <= 254 && p + l < n && px[p + l] != after(p + l)) ++l;
        if (k == 255) k = 254;
        // After a 0 byte, the values 0, 1 and 2 mean end of row, end of bitmap and position delta,
        // so a literal needs at least 3 pixels. Shorter stretches go out as runs of one.
        if (k > 0 || l < 3) {
            std::size_t count = k > 0 ? k + 1 : 1;
            uint8_t v = nibbles ? static_cast<uint8_t>((px[p] & 15) << 4 | (px[p] & 15)) : px[p];
            out.push_back(static_cast<uint8_t>(count));
            out.push_back(v);
            p += count;
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(l));
        std::size_t before = out.size();
        put_pixels(out, px.data() + p, l, nibbles);
        if (((out.size() - before) & 1) != 0) out.push_back(0);  // to a 16-bit boundary
        p += l;
    }
}

bool write_bitmap(std::FILE* f, Framebuffer const& fb, StoreRequest const& q_in, StoreRules const& rules,
                  std::span<Rgb const> colours) {
    StoreRequest q = q_in;
    q.xlen = std::max(q.xlen, 0);
    q.ylen = std::max(q.ylen, 0);
    bool const nibbles = rules.bits == 4;
    bool const rle = q.compresscode >= 1;
    uint32_t const entries = nibbles ? 16 : 256;
    uint32_t const stored_row = row_size(q.xlen, rules.bits);

    std::vector<uint8_t> table;
    table.reserve(4 * entries);
    for (uint32_t i = 0; i < entries; ++i) {
        Rgb c = i < colours.size() ? colours[i] : Rgb{};
        table.insert(table.end(), {c.b, c.g, c.r, 0});
    }
    // The 2 counts the end-of-bitmap pair written after the loop; each encoded row adds its own
    // bytes.
    uint32_t data_bytes = rle ? 2 : stored_row * static_cast<uint32_t>(q.ylen);
    if (!write_all(f, headers(q, rules, 4 * entries, data_bytes, rle)) || !write_all(f, table)) return false;

    std::vector<uint8_t> pixels(static_cast<std::size_t>(q.xlen));
    std::vector<uint8_t> out;
    for (int r = 1; r <= q.ylen; ++r) {
        if (rules.row_check) rules.row_check();
        // With ystart 10, ylen 3 and no offset, r = 1 reads row 12 and r = 3 reads row 10.
        int y = q.ystart + rules.y_offset + q.ylen - r;
        uint8_t const mask = nibbles ? 15 : 255;
        for (int i = 0; i < q.xlen; ++i) pixels[static_cast<std::size_t>(i)] = fb.pixel(q.xstart + i, y) & mask;
        out.clear();
        if (rle) {
            rle_encode_row(pixels, nibbles, out);
            out.insert(out.end(), {0, 0});
            data_bytes += static_cast<uint32_t>(out.size());
        } else {
            put_pixels(out, pixels.data(), pixels.size(), nibbles);
            out.resize(stored_row, 0);
        }
        if (!write_all(f, out)) return false;
    }
    if (rle) {
        // The end of the bitmap, then the header again with the sizes now known.
        if (std::fputc(0, f) == EOF || std::fputc(1, f) == EOF) return false;
        if (std::fseek(f, 0, SEEK_SET) != 0 || !write_all(f, headers(q, rules, 4 * entries, data_bytes, rle)))
            return false;
    }
    return std::fflush(f) == 0 && std::ferror(f) == 0;
}

Error store_bitmap(std::string const& host_path, Framebuffer const& fb, StoreRequest const& q, StoreRules const& rules,
                   std::span<Rgb const> colours) {
    namespace fs = std::filesystem;
    fs::path target(host_path);
    // A file the program may not write keeps its contents, as opening it for writing fails.
    // Only a plain file is ever replaced (never a device, a pipe or a directory).
    struct stat st {};
    if (::stat(host_path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(host_path.c_str(), W_OK) != 0))
        return Error::write_fails;
    fs::path dir = target.parent_path();
    // Staying in the target's directory keeps the final rename within one file system. mkstemp
    // overwrites the X's in place, so temp then holds the real name.
    std::string temp = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Error::write_fails;
    // umask reveals the old mask only by setting a new one, so a second call puts it back. mkstemp
    // creates the file for its owner alone; a mask of 022 turns that into 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    std::FILE* f = ::fdopen(fd, "w+b");
    if (f == nullptr) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Error::write_fails;
    }
    bool ok = false;
    try {
        // The row check may throw from inside, so the stream is closed and the temporary file
        // removed before the exception travels on.
        ok = write_bitmap(f, fb, q, rules, colours);
    } catch (...) {
        std::fclose(f);
        ::unlink(temp.c_str());
        throw;
    }
    // fclose stands first so that it runs even after a failed write, and a failure while closing
    // also prevents the rename.
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), host_path.c_str()) == 0) return Error::none;
    ::unlink(temp.c_str());
    return Error::write_fails;
}

}  // namespace bmp
