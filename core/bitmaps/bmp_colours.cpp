/*
 * Translates file colours to screen colour numbers by a linear search for the nearest mode colour.
 * The constructor does that search up front for the 256 table entries, while direct colours are
 * searched on a cache miss.
 */
#include "core/bitmaps/bmp_colours.h"

#include <cstdlib>

namespace bmp {

namespace {

// A colour number as the screen holds it.
uint8_t held(uint8_t n, ModeColours const& mode) { return mode.two_colours ? uint8_t(n != 0) : n; }

}  // namespace

uint8_t nearest_colour(Rgb c, ModeColours const& mode) {
    // With no mode colours the result stays 0.
    int best = 765;  // 3 x 255: no colour is farther
    std::size_t found = 0;
    bool const later_ties_win = mode.ties == TieRule::highest_wins;
    for (std::size_t j = 0; j < mode.colours.size(); ++j) {
        Rgb m = mode.colours[j];
        int d = std::abs(c.r - m.r) + std::abs(c.g - m.g) + std::abs(c.b - m.b);
        if (d < best || (later_ties_win && d == best)) {
            best = d;
            found = j;
        }
    }
    return static_cast<uint8_t>(found);
}

ColourMatcher::ColourMatcher(std::array<Rgb, 256> const& palette, bool paletted, bool colorconvert,
                             ModeColours const& mode)
    : m_paletted(paletted), m_mode(mode) {
    // A modulo of 0 counts as 256, which avoids dividing by zero. With 16, index 35 becomes 3.
    unsigned const modulo = mode.identity_modulo != 0 ? mode.identity_modulo : 256;
    for (unsigned i = 0; i < 256; ++i)
        colorxfer[i] = held(colorconvert ? static_cast<uint8_t>(i % modulo) : nearest_colour(palette[i], mode), mode);
}

uint8_t ColourMatcher::direct(uint32_t rgb) {
    // The shift keeps the top 10 bits of the 32-bit product, matching 1024 slots; a colliding
    // colour simply replaces the old entry.
    std::size_t slot = ((rgb * 2654435761u) >> 22) & (cache_size - 1);
    if (m_keys[slot] != rgb + 1) {
        m_keys[slot] = rgb + 1;
        m_values[slot] = held(nearest_colour(unpack_rgb(rgb), m_mode), m_mode);
    }
    return m_values[slot];
}

}  // namespace bmp
