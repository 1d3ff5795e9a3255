/*
 * Lends out the frame's own pixels beside a cached table of packed palette colours.
 */
#include "present/framebuffer_source.h"

IndexedPixels FramebufferSource::view() const {
    // The count starts at all ones, so the first view converts.
    if (m_rgb_of != m_palette.changes()) {
        for (int n = 0; n < Palette::size; ++n) {
            Rgb c = m_palette[static_cast<uint8_t>(n)];
            m_rgb[n] = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
        }
        m_rgb_of = m_palette.changes();
    }
    return {m_frame.data(), m_frame.width(), m_frame.height(), m_frame.pitch(), m_rgb.data()};
}
