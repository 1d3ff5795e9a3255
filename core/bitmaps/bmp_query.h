#pragma once
// What BITMAPH and BITMAPC read out of a BMP file: the eleven fields of the info header, and
// the colour table as RGB colour values. The statements open the file and check their
// target; these take the open file's bytes.
#include <array>
#include <cstdint>
#include <vector>

#include "core/bitmaps/bmp_errors.h"
#include "core/bitmaps/bmp_input.h"

namespace bmp {

// biSize, biWidth, biHeight, biPlanes, biBitCount, biCompression, biSizeImage,
// biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant, each as a long.
// 1039 when the file does not begin with B, M or ends before the info header does.
[[nodiscard]] Error query_header(BmpInput& in, std::array<int32_t, 11>& fields);

// The colour table, one red + 256 x green + 65536 x blue per entry. The count comes from the
// planes and bit count fields (16 when either is 4, else 256 when either is 8, else 1 when
// either is above 8, else 2); the table is taken to follow a 40-byte info header, and
// entries past the end of the file are 0. 1039 as for query_header; 1038 when biSize is
// below 40.
[[nodiscard]] Error query_colours(BmpInput& in, std::vector<int32_t>& colours);

}  // namespace bmp
