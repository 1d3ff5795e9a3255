#pragma once
// The graphics screen of the core (a framebuffer of colour numbers and its palette) as the
// presenters read it.
#include <array>

#include "core/graphics/framebuffer.h"
#include "present/presenter.h"

class FramebufferSource : public GraphicsSource {
public:
    FramebufferSource(Framebuffer const& frame, Palette const& palette) : m_frame(frame), m_palette(palette) {}

    [[nodiscard]] uint64_t changes() const override { return m_frame.changes() + m_palette.changes(); }
    // The palette is converted again only after it changed.
    [[nodiscard]] IndexedPixels view() const override;

private:
    Framebuffer const& m_frame;
    Palette const& m_palette;
    mutable std::array<uint32_t, Palette::size> m_rgb{};
    mutable uint64_t m_rgb_of = ~uint64_t{0};
};
