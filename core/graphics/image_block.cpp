// Packing screen rectangles into blocks and combining them back. The write mode and the
// pixel size are resolved once per call; the row loops are templates over both.
#include "core/graphics/image_block.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Moves pixels between a Raster's framebuffer, which holds one byte a pixel, and packed blocks of
// 4 or 1 bits a pixel, in both directions. Reading gathers the bits of each row into a cleared
// output. Drawing clips first, turns the visible part into source columns, and sends each row
// through put_row, which unpacks and combines in one pass. For repeated drawing, unpack_image runs
// the same put_row into a plain byte buffer, and put_pixels later combines those bytes without
// unpacking again. The scalar combine and the SSE2 branches must give the same result for each
// mode, so a change to one belongs in the other.
template <WriteMode M>
inline uint8_t combine(uint8_t screen, uint8_t src, uint8_t mask) {
    if constexpr (M == WriteMode::copy) return src;
    if constexpr (M == WriteMode::inverted) return static_cast<uint8_t>(~src & mask);
    if constexpr (M == WriteMode::and_) return screen & src;
    if constexpr (M == WriteMode::or_) return screen | src;
    if constexpr (M == WriteMode::xor_) return screen ^ src;
    return src;
}

// Pixel 0 is in the top bits of a byte. At 1 bit, x = 10 reads byte 1 and shifts right by 7 - 2 =
// 5; at 4 bits, an even x takes the high half.
template <int Bits>
inline uint8_t source_pixel(uint8_t const* row, uint32_t x) {
    if constexpr (Bits == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Screen row `dst` from x = 0 (image column c0) to c1, inclusive.
template <int Bits, WriteMode M>
void put_row(uint8_t* dst, uint8_t const* src, uint32_t c0, uint32_t c1) {
    // 0x0F or 1. Only the inverted mode needs it: ~0x05 is 0xFA, and the mask brings that back to
    // colour 0x0A.
    constexpr uint8_t mask = (1u << Bits) - 1;
    uint32_t c = c0;
    if constexpr (Bits == 4) {
        // Both loops below read from a byte boundary, so c must be even when they start.
        if (c & 1) {  // a right half first, then whole bytes two pixels at a time
            *dst = combine<M>(*dst, src[c >> 1] & 0x0F, mask);
            ++dst, ++c;
        }
#if defined(__SSE2__)
        // 32 pixels from 16 bytes at a time: the high halves and the low halves split, then
        // interleaved back into pixel order.
        __m128i const low_bits = _mm_set1_epi8(0x0F);
        auto combine16 = [&](uint8_t* at, __m128i v) {
            __m128i* d = reinterpret_cast<__m128i*>(at);
            // _mm_andnot_si128 complements its first operand, so this is ~v & low_bits, as in
            // combine; swapped operands would give a different result.
            if constexpr (M == WriteMode::inverted) v = _mm_andnot_si128(v, low_bits);
            if constexpr (M == WriteMode::and_) v = _mm_and_si128(_mm_loadu_si128(d), v);
            if constexpr (M == WriteMode::or_) v = _mm_or_si128(_mm_loadu_si128(d), v);
            if constexpr (M == WriteMode::xor_) v = _mm_xor_si128(_mm_loadu_si128(d), v);
            _mm_storeu_si128(d, v);
        };
        // The test needs all 32 pixels inside c1. For columns 1 to 40, pixel 1 goes alone, 2 to 33
        // here, 34 to 39 in pairs, and 40 in the last loop.
        for (; c + 31 <= c1; c += 32, dst += 32) {
            __m128i const packed = _mm_loadu_si128(reinterpret_cast<__m128i const*>(src + (c >> 1)));
            // SSE2 has no shift of single bytes. The 16-bit shift lets bits of the neighbouring
            // byte in, and the mask removes them.
            __m128i const hi = _mm_and_si128(_mm_srli_epi16(packed, 4), low_bits);
            __m128i const lo = _mm_and_si128(packed, low_bits);
            combine16(dst, _mm_unpacklo_epi8(hi, lo));
            combine16(dst + 16, _mm_unpackhi_epi8(hi, lo));
        }
#endif
        for (; c + 1 <= c1; c += 2, dst += 2) {
            uint8_t const b = src[c >> 1];
            dst[0] = combine<M>(dst[0], b >> 4, mask);
            dst[1] = combine<M>(dst[1], b & 0x0F, mask);
        }
    }
    // All pixels of a 1-bit row pass here; of a 4-bit row at most one is left.
    for (; c <= c1; ++c, ++dst) *dst = combine<M>(*dst, source_pixel<Bits>(src, c), mask);
}

template <int Bits, WriteMode M>
void put_rows(Raster& r, Point at, uint8_t const* data, uint32_t w, uint32_t h) {
    Rect const vis = Rect{at.x, at.y, static_cast<int32_t>(at.x + int64_t{w} - 1),
                          static_cast<int32_t>(at.y + int64_t{h} - 1)}
                         .intersected(r.clip());
    if (vis.empty()) return;
    size_t const row_bytes = image_row_bytes(w, Bits);
    // Columns count from the image's own left edge. An image 10 wide at x = -3, clipped at 0,
    // shows columns 3 to 9, and its row pointer still starts at column 0.
    uint32_t const c0 = static_cast<uint32_t>(vis.left - at.x), c1 = static_cast<uint32_t>(vis.right - at.x);
    for (int32_t y = vis.top; y <= vis.bottom; ++y) {
        uint8_t const* src = data + static_cast<size_t>(y - at.y) * row_bytes;
        put_row<Bits, M>(r.framebuffer().row(y) + vis.left, src, c0, c1);
    }
    r.framebuffer().mark_changed();
}

// Turns the run-time mode into a template argument. A new WriteMode needs a case here and in
// put_pixels, and its operation in combine and in both SSE2 helpers.
template <int Bits>
void put_any(Raster& r, Point at, uint8_t const* data, uint32_t w, uint32_t h, WriteMode mode) {
    switch (mode) {
    case WriteMode::copy: return put_rows<Bits, WriteMode::copy>(r, at, data, w, h);
    case WriteMode::inverted: return put_rows<Bits, WriteMode::inverted>(r, at, data, w, h);
    case WriteMode::and_: return put_rows<Bits, WriteMode::and_>(r, at, data, w, h);
    case WriteMode::or_: return put_rows<Bits, WriteMode::or_>(r, at, data, w, h);
    case WriteMode::xor_: return put_rows<Bits, WriteMode::xor_>(r, at, data, w, h);
    }
}

template <int Bits>
void get_rows(Raster const& r, Rect area, uint8_t* out) {
    uint32_t const w = static_cast<uint32_t>(area.width());
    size_t const row_bytes = image_row_bytes(w, Bits);
    Rect const vis = area.intersected(r.clip());
    for (int32_t y = area.top; y <= area.bottom; ++y, out += row_bytes) {
        // Pixels are ORed in below, so the row must start at 0. This also supplies the zeros for
        // clipped pixels and for the unused bits at the row's end.
        std::memset(out, 0, row_bytes);
        // A hidden row is still stored: the loop header moves `out` on after continue, so later
        // rows keep their place.
        if (vis.empty() || y < vis.top || y > vis.bottom) continue;
        uint8_t const* src = r.framebuffer().row(y);
        for (int32_t x = vis.left; x <= vis.right; ++x) {
            // Counted from area.left and not from vis.left: with area.left = -2, screen column 0
            // goes to column 2, the high half of byte 1.
            uint32_t const c = static_cast<uint32_t>(x - area.left);
            if constexpr (Bits == 4)
                out[c >> 1] |= static_cast<uint8_t>((src[x] & 0x0F) << ((c & 1) ? 0 : 4));
            else
                out[c >> 3] |= static_cast<uint8_t>((src[x] & 1) << (7 - (c & 7)));
        }
    }
}

}  // namespace

// Rounds up to whole bytes: width 5 takes 3 bytes at 4 bits and 1 byte at 1 bit. Each depth other
// than 1 is treated as 4.
size_t image_row_bytes(uint32_t width, int bits_per_pixel) {
    return bits_per_pixel == 1 ? (size_t{width} + 7) / 8 : (size_t{width} + 1) / 2;
}

size_t image_size(uint32_t width, uint32_t height, int bits_per_pixel) {
    return image_header_bytes + image_row_bytes(width, bits_per_pixel) * height;
}

ImageSize image_header(std::span<uint8_t const> block) {
    if (block.size() < image_header_bytes) return {};
    return {uint32_t(block[0]) | uint32_t(block[1]) << 8, uint32_t(block[2]) | uint32_t(block[3]) << 8};
}

void get_image(Raster const& r, Rect area, int bits_per_pixel, std::span<uint8_t> out) {
    uint32_t const w = static_cast<uint32_t>(area.width()), h = static_cast<uint32_t>(area.height());
    // Low byte first: 320 is stored as 0x40, 0x01. The field has 16 bits, so a width above 65535
    // would lose its upper part and no longer match the rows.
    out[0] = static_cast<uint8_t>(w), out[1] = static_cast<uint8_t>(w >> 8);
    out[2] = static_cast<uint8_t>(h), out[3] = static_cast<uint8_t>(h >> 8);
    // The header is already written, so an empty area still gives a valid block of 4 bytes.
    if (w == 0 || h == 0) return;
    if (bits_per_pixel == 1)
        get_rows<1>(r, area, out.data() + image_header_bytes);
    else
        get_rows<4>(r, area, out.data() + image_header_bytes);
}

bool put_image(Raster& r, Point at, std::span<uint8_t const> block, int bits_per_pixel, WriteMode mode) {
    ImageSize const s = image_header(block);
    // Checked before drawing, since the rows are read by the header's size alone. A longer block
    // is accepted and its extra bytes are ignored.
    if (block.size() < image_header_bytes || block.size() < image_size(s.width, s.height, bits_per_pixel))
        return false;
    if (s.width == 0 || s.height == 0) return true;
    uint8_t const* data = block.data() + image_header_bytes;
    if (bits_per_pixel == 1)
        put_any<1>(r, at, data, s.width, s.height, mode);
    else
        put_any<4>(r, at, data, s.width, s.height, mode);
    return true;
}

// Copy mode ignores what the buffer held, so put_row can fill it as if it were a screen row. Each
// byte ends up as a bare colour number, 0 to 15 or 0 to 1.
void unpack_image(std::span<uint8_t const> block, int bits_per_pixel, std::vector<uint8_t>& pixels) {
    ImageSize const s = image_header(block);
    pixels.resize(size_t{s.width} * s.height);
    size_t const row_bytes = image_row_bytes(s.width, bits_per_pixel);
    uint8_t const* src = block.data() + image_header_bytes;
    uint8_t* out = pixels.data();
    for (uint32_t y = 0; y < s.height; ++y, src += row_bytes, out += s.width) {
        if (bits_per_pixel == 1)
            put_row<1, WriteMode::copy>(out, src, 0, s.width - 1);
        else
            put_row<4, WriteMode::copy>(out, src, 0, s.width - 1);
    }
}

namespace {

// The byte-per-pixel counterpart of put_row. __restrict promises that dst and src do not overlap,
// so the pixels must not lie in the framebuffer being drawn to.
template <WriteMode M>
void combine_bytes(uint8_t* __restrict dst, uint8_t const* __restrict src, size_t n, uint8_t mask) {
    size_t i = 0;
    if constexpr (M == WriteMode::copy) {
        std::memcpy(dst, src, n);
        return;
    }
#if defined(__SSE2__)
    __m128i const m = _mm_set1_epi8(static_cast<char>(mask));
    auto one = [&](size_t at) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + at);
        __m128i v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(src + at));
        if constexpr (M == WriteMode::inverted) v = _mm_andnot_si128(v, m);
        if constexpr (M == WriteMode::and_) v = _mm_and_si128(_mm_loadu_si128(d), v);
        if constexpr (M == WriteMode::or_) v = _mm_or_si128(_mm_loadu_si128(d), v);
        if constexpr (M == WriteMode::xor_) v = _mm_xor_si128(_mm_loadu_si128(d), v);
        _mm_storeu_si128(d, v);
    };
    // Four registers a turn, then one, then single bytes: n = 100 is done as 64 + 16 + 16 + 4.
    for (; i + 64 <= n; i += 64) one(i), one(i + 16), one(i + 32), one(i + 48);
    for (; i + 16 <= n; i += 16) one(i);
#endif
    for (; i < n; ++i) dst[i] = combine<M>(dst[i], src[i], mask);
}

template <WriteMode M>
void put_pixel_rows(Raster& r, Point at, uint8_t const* pixels, uint32_t w, uint32_t h, uint8_t mask) {
    Rect const vis = Rect{at.x, at.y, static_cast<int32_t>(at.x + int64_t{w} - 1),
                          static_cast<int32_t>(at.y + int64_t{h} - 1)}
                         .intersected(r.clip());
    if (vis.empty()) return;
    size_t const n = static_cast<size_t>(vis.right - vis.left + 1);
    for (int32_t y = vis.top; y <= vis.bottom; ++y) {
        // Rows here are w bytes apart with no packing. For an image 10 wide at (-3, -2), clipped
        // at (0, 0), the first byte read is 2 * 10 + 3 = 23.
        uint8_t const* src = pixels + static_cast<size_t>(y - at.y) * w + (vis.left - at.x);
        combine_bytes<M>(r.framebuffer().row(y) + vis.left, src, n, mask);
    }
    r.framebuffer().mark_changed();
}

}  // namespace

// `mask` affects the inverted mode only. The other modes use the source bytes as they are, so
// copy, or and xor carry bits above the pixel size to the screen.
void put_pixels(Raster& r, Point at, uint8_t const* pixels, uint32_t w, uint32_t h, WriteMode mode, uint8_t mask) {
    switch (mode) {
    case WriteMode::copy: return put_pixel_rows<WriteMode::copy>(r, at, pixels, w, h, mask);
    case WriteMode::inverted: return put_pixel_rows<WriteMode::inverted>(r, at, pixels, w, h, mask);
    case WriteMode::and_: return put_pixel_rows<WriteMode::and_>(r, at, pixels, w, h, mask);
    case WriteMode::or_: return put_pixel_rows<WriteMode::or_>(r, at, pixels, w, h, mask);
    case WriteMode::xor_: return put_pixel_rows<WriteMode::xor_>(r, at, pixels, w, h, mask);
    }
}
