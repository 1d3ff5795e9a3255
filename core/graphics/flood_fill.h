#pragma once
// Flood fill up to a border colour. The filled area is every pixel 4-connected to the seed
// through pixels not of the border colour, inside the clip; each gets the fill pattern's
// colour for its place. The fill works span by span with an explicit stack, so it neither
// recurses nor allocates per pixel; its scratch (a mark per pixel and the stack) is kept in
// the object and reused, so keep one FloodFill with the screen it fills.
#include <cstdint>
#include <vector>

#include "core/graphics/raster.h"

class FloodFill {
public:
    // A seed outside the clip or on a border pixel fills nothing.
    void fill(Raster& r, Point seed, uint8_t border, FillStyle const& style);

private:
    struct Seed {
        int32_t x, y;
    };
    void scan_row(Raster const& r, int32_t xl, int32_t xr, int32_t y, uint8_t border);

    // A pixel is done when its mark equals m_stamp; a new fill takes the next stamp, so the
    // marks need clearing only once every 255 fills.
    std::vector<uint8_t> m_marks;
    uint8_t m_stamp = 0;
    int m_width = 0;
    std::vector<Seed> m_stack;
};
