/*
 * Serves bytes from a window that is either the caller's whole memory span or the current block of
 * a file. Reads and skips consume the window and refill it when empty; seeks move within it or
 * discard it. Offsets count from where the cursor was made, not from the start of the file.
 */
#include "core/bitmaps/bmp_input.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {
constexpr std::size_t block_size = 64 * 1024;
}

BmpInput::BmpInput(std::span<uint8_t const> bytes)
    : m_begin(bytes.data()), m_cur(bytes.data()), m_end(bytes.data() + bytes.size()),
      m_size(bytes.size()) {}

BmpInput::BmpInput(std::FILE* file) : m_file(file), m_block(block_size) {
    off_t at = ftello(file);
    m_origin = at > 0 ? static_cast<uint64_t>(at) : 0;
    // A stream whose size cannot be had (a pipe, a memory stream) just ends where it ends.
    struct stat st {};
    int fd = fileno(file);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        m_size = static_cast<uint64_t>(st.st_size) > m_origin ? static_cast<uint64_t>(st.st_size) - m_origin : 0;
    else
        m_size = UINT64_MAX;
    // An empty window makes the first access call refill.
    m_begin = m_cur = m_end = m_block.data();
}

bool BmpInput::refill() {
    if (m_file == nullptr) return false;
    // The old window's length must be added before its pointers are reset, or position() would
    // lose a block.
    m_base += static_cast<uint64_t>(m_end - m_begin);
    std::size_t n = std::fread(m_block.data(), 1, m_block.size(), m_file);
    m_begin = m_cur = m_block.data();
    m_end = m_begin + n;
    return n > 0;
}

bool BmpInput::read(uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (m_cur == m_end && !refill()) return false;
        std::size_t take = std::min(n, static_cast<std::size_t>(m_end - m_cur));
        std::memcpy(out, m_cur, take);
        m_cur += take;
        out += take;
        n -= take;
    }
    return true;
}

bool BmpInput::skip(uint64_t n) {
    while (n > 0) {
        if (m_cur == m_end && !refill()) return false;
        auto take = std::min<uint64_t>(n, static_cast<uint64_t>(m_end - m_cur));
        m_cur += take;
        n -= take;
    }
    return true;
}

bool BmpInput::seek(uint64_t offset) {
    bool inside = offset <= m_size;
    offset = std::min(offset, m_size);
    // A memory cursor always takes this branch, since its window covers offsets 0 to m_size. With
    // 1000 bytes, seeking to 1200 leaves the cursor at 1000 and returns false.
    if (offset >= m_base && offset <= m_base + static_cast<uint64_t>(m_end - m_begin)) {
        m_cur = m_begin + (offset - m_base);
        return inside;
    }
    // Outside the block in hand (only a file has more than one): the next block starts there.
    if (fseeko(m_file, static_cast<off_t>(m_origin + offset), SEEK_SET) != 0) return false;
    // The window is emptied along with setting the base, so the next refill adds 0 to it.
    m_base = offset;
    m_begin = m_cur = m_end = m_block.data();
    return inside;
}
