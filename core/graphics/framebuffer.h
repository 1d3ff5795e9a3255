#pragma once
// The graphics screen as the program draws it: a grid of colour numbers, and the palette that
// says which RGB each colour number shows. Drawing code writes colour numbers only; presenters
// (window, screenshot) map them through the palette when they show the screen. Both carry a
// change counter that a presenter compares with the value it last showed, so that an
// unchanged screen is never redrawn.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// 256 entries, one per possible colour number. DOS modes use 0..15; entries beyond stay black
// until something (a loaded bitmap, the Windows flavour) sets them.
class Palette {
public:
    static constexpr int size = 256;

    [[nodiscard]] Rgb operator[](uint8_t n) const { return m_entries[n]; }
    [[nodiscard]] std::array<Rgb, size> const& entries() const { return m_entries; }

    // Counts only real changes: setting an entry to the colour it has is not one.
    void set(uint8_t n, Rgb c) {
        if (m_entries[n] == c) return;
        m_entries[n] = c;
        ++m_changes;
    }
    [[nodiscard]] uint64_t changes() const { return m_changes; }

private:
    std::array<Rgb, size> m_entries{};
    uint64_t m_changes = 0;
};

// Pixels are stored row after row, `pitch` bytes apart (pitch >= width). A framebuffer of
// size 0 x 0 (text mode) has no rows. Row access is unchecked: the raster code clips before
// it writes, and pixel()/set_pixel() are the checked forms for everything else.
class Framebuffer {
public:
    Framebuffer() = default;
    Framebuffer(int width, int height) { resize(width, height); }

    // New size, every pixel colour 0. Negative sizes count as 0.
    void resize(int width, int height) {
        m_width = width > 0 ? width : 0;
        m_height = height > 0 ? height : 0;
        m_pitch = m_width;
        m_pixels.assign(static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height), 0);
        ++m_changes;
    }

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] int pitch() const { return m_pitch; }
    [[nodiscard]] bool empty() const { return m_width == 0 || m_height == 0; }
    [[nodiscard]] bool contains(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }

    // Precondition: 0 <= y < height().
    [[nodiscard]] uint8_t* row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_pitch; }
    [[nodiscard]] uint8_t const* row(int y) const {
        return m_pixels.data() + static_cast<size_t>(y) * m_pitch;
    }
    [[nodiscard]] uint8_t* data() { return m_pixels.data(); }
    [[nodiscard]] uint8_t const* data() const { return m_pixels.data(); }

    // Checked: outside the screen reads 0 and writes nothing.
    [[nodiscard]] uint8_t pixel(int x, int y) const { return contains(x, y) ? row(y)[x] : 0; }
    void set_pixel(int x, int y, uint8_t c) {
        if (!contains(x, y)) return;
        row(y)[x] = c;
        ++m_changes;
    }

    void fill(uint8_t c) {
        std::fill(m_pixels.begin(), m_pixels.end(), c);
        ++m_changes;
    }

    // Writers through row() call this once when they are done (once per primitive, not per
    // pixel); a presenter redraws when changes() differs from what it showed last.
    void mark_changed() { ++m_changes; }
    [[nodiscard]] uint64_t changes() const { return m_changes; }

private:
    int m_width = 0, m_height = 0, m_pitch = 0;
    std::vector<uint8_t> m_pixels;
    uint64_t m_changes = 0;
};
