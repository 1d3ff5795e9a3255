#pragma once
// LOADBITMAP's drawing (`bringpixeldatain`): which rows and columns of the file are taken,
// how they are stretched or thinned, and where each output row lands on the target. The
// rows go to a sink already clipped to the target; the sink decides what a pixel value
// becomes (colour numbers on a framebuffer, or the file's own RGB in tests).
//
// Coordinate spaces: "source" columns and rows are the file's, rows counted from the top;
// "output" columns and rows count the stretched or thinned image; "target" positions are
// pixels of the drawing target.
#include <cstdint>
#include <functional>
#include <span>

#include "core/bitmaps/bmp_colours.h"
#include "core/bitmaps/bmp_reader.h"

namespace bmp {

// The statement's operands that shape the drawing.
struct LoadRequest {
    int displayx = 0, displayy = 0;  // displayxstart, displayystart
    int xstart = 0, ystart = 0;      // bitmapxstart, bitmapystart
    int xlen = 0, ylen = 0;
    int colorconvert = 0;
    int xskip = 0, yskip = 0;
};

// Where the two builds differ in the drawing itself.
struct LoadRules {
    // DOS: a rectangle reaching past the right or bottom edge of the image is cut at it
    // (Windows only cuts lengths larger than the image).
    bool clip_start_plus_length = true;
    // DOS: thinning by an odd factor yields one column fewer.
    bool odd_thinning_one_less = true;
    // Rows added to every target row (DOS: the pixel rows of the menu bar).
    int y_offset = 0;
    // Windows in a mode of at most 256 colours: a file without a colour table is refused.
    bool refuse_without_table = false;
    // Called before every row is read, so that a stop (Ctrl-Break, SIGTERM, the time limit)
    // ends even the load of a huge file at once; it ends the load by throwing.
    std::function<void()> row_check;
};

// A target of `width` x `height` pixels that receives visible pieces of output rows:
// pixels[i] goes to (x + i, y). Every piece lies wholly inside the target.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void put_row(int x, int y, std::span<uint32_t const> pixels) = 0;
    int width = 0, height = 0;
};

// Draws the file whose headers were read (the cursor at the pixel data) and returns 0 or
// the error that stopped it; rows drawn before an error stay drawn.
[[nodiscard]] Error draw_bitmap(BmpInput& in, Header const& header, LoadRequest const& request,
                                LoadRules const& rules, RowSink& sink);

// The whole of LOADBITMAP after the file is open: headers, then drawing.
[[nodiscard]] Error load_bitmap(BmpInput& in, LoadRequest const& request, LoadRules const& rules, RowSink& sink,
                                Header* header_out = nullptr);

// A sink that matches each pixel to a colour number of the mode and writes it into a
// framebuffer. The matcher is made from the header, so it is built by `load_onto`.
class FramebufferSink : public RowSink {
public:
    FramebufferSink(Framebuffer& fb, ColourMatcher matcher);
    void put_row(int x, int y, std::span<uint32_t const> pixels) override;

private:
    Framebuffer& m_fb;
    ColourMatcher m_matcher;
};

// LOADBITMAP onto a framebuffer with the colours of the current mode.
[[nodiscard]] Error load_onto(BmpInput& in, LoadRequest const& request, LoadRules const& rules,
                              ModeColours const& mode, Framebuffer& fb);

}  // namespace bmp
