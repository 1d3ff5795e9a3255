#pragma once
// The mouse pointer of the graphics screens: an arrow with its hot spot at the top left.
//
// The DOS driver drew its pointer into video memory and had to be hidden around every screen
// write, or the write would land under it and the pointer's pixels be taken for the
// program's (by GET, POINT, a bitmap store). Here the arrow is never in the framebuffer at
// all: it is composed into the image a presenter shows, over a copy of the screen. Nothing
// the program reads or writes, and no screenshot, ever sees it; hiding it around writes
// (dcursoroff / dcursoron) only decides whether the shown image has it.
#include <cstdint>
#include <vector>

#include "present/presenter.h"

class GraphicsPointer : public GraphicsSource {
public:
    explicit GraphicsPointer(GraphicsSource const& screen) : m_screen(screen) {}

    // Where the pointer is (its hot spot, in pixels) and whether it shows.
    void set(bool visible, int x, int y);
    [[nodiscard]] bool visible() const { return m_visible; }

    [[nodiscard]] uint64_t changes() const override { return m_screen.changes() + m_moves; }
    // The screen as it is while the pointer is hidden; with it, a copy with the arrow on top,
    // composed again only after the screen or the pointer changed.
    [[nodiscard]] IndexedPixels view() const override;

    // The arrow: rows of '#' (outline, colour 0), '.' (inside, colour 15) and ' ' (the
    // screen shows through), the hot spot at the first row's first character.
    static constexpr int arrow_rows = 16;
    static char const* const arrow[arrow_rows];

private:
    GraphicsSource const& m_screen;
    bool m_visible = false;
    int m_x = 0, m_y = 0;
    uint64_t m_moves = 0;
    mutable std::vector<uint8_t> m_copy;
    mutable uint64_t m_composed = ~uint64_t{0};
};
