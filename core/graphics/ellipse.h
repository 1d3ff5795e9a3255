#pragma once
// Ellipses and elliptic arcs with axis-parallel radii, drawn with the midpoint algorithm.
// Angles are whole degrees, counter-clockwise from the positive x axis (screen y grows
// downwards, so 90 degrees is straight up). The angle of a point is its parameter on the
// ellipse: the point at angle t is (cx + rx cos t, cy - ry sin t).
#include <cstdint>

#include "core/graphics/raster.h"

struct ArcEnds {
    Point centre, start, end;
};

// Draws the arc from `start_deg` counter-clockwise to `end_deg`. An arc of 360 degrees or
// more is the whole ellipse; equal angles give the one point at that angle. Radii are taken
// as their absolute values, at most 32768; a radius of 0 flattens the ellipse to a line.
void draw_arc(Raster& r, Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg,
              uint8_t colour);

// The arc's end points: the pixels of the arc nearest in angle to its two angles.
[[nodiscard]] ArcEnds arc_ends(Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg);

// An arc with both radii of the sector: lines from each end of the arc to the centre.
ArcEnds draw_sector(Raster& r, Point centre, int32_t rx, int32_t ry, int32_t start_deg, int32_t end_deg,
                    uint8_t colour);
