#pragma once
// From a file's colours to the colour numbers of the current screen mode. The nearest mode
// colour is the one with the least |red| + |green| + |blue| difference; which of two equally
// near colours wins is the flavour's (DOS: the lower number, Windows: the higher).
//
// A paletted file is matched once per colour-table entry (the translation table
// `colorxfer`), never per pixel. A 24-bit file has no table, so its colours are matched as
// they come, through a small cache of recent colours.
#include <array>
#include <cstdint>
#include <span>

#include "core/graphics/colour_tables.h"
#include "core/graphics/framebuffer.h"

namespace bmp {

enum class TieRule : uint8_t { lowest_wins, highest_wins };

struct ModeColours {
    std::span<Rgb const> colours;  // colour numbers 0 .. size - 1 of the current mode
    TieRule ties = TieRule::lowest_wins;
    // What colorconvert makes of a table index: index mod this (16 in the DOS build, where
    // only 16 colour numbers exist; 256 in the Windows build).
    unsigned identity_modulo = 16;
    // A 2-colour screen (CGA's 640 x 200) holds 0 and 1 only: every colour number but 0
    // lands as 1, as a pixel plotted there does.
    bool two_colours = false;
};

[[nodiscard]] uint8_t nearest_colour(Rgb c, ModeColours const& mode);

// Turns the pixel values of one file into colour numbers.
class ColourMatcher {
public:
    // `palette` is the file's table (256 entries, black past its end); `paletted` false for
    // 24-bit files. colorconvert not 0 takes table indexes as colour numbers.
    ColourMatcher(std::array<Rgb, 256> const& palette, bool paletted, bool colorconvert, ModeColours const& mode);

    [[nodiscard]] uint8_t operator()(uint32_t pixel) {
        if (m_paletted) return colorxfer[pixel & 255];
        return direct(pixel);
    }

    std::array<uint8_t, 256> colorxfer{};

private:
    uint8_t direct(uint32_t rgb);

    bool m_paletted;
    ModeColours m_mode;
    static constexpr std::size_t cache_size = 1024;
    std::array<uint32_t, cache_size> m_keys{};  // rgb + 1, so that 0 marks an empty slot
    std::array<uint8_t, cache_size> m_values{};
};

}  // namespace bmp
