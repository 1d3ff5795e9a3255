#pragma once
// The graphics screen as a presenter sees it: a frame of colour numbers and the palette that
// maps them to RGB (core/graphics/framebuffer.h). The core draws into the frame; the device
// is told when it changed and when to show it, and never draws a primitive itself.
class Framebuffer;
class Palette;

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;
    // The frame or the palette changed; a device that shows them redraws when it is due, so
    // that a long run of drawing is not bound by the screen.
    virtual void frame_changed(Framebuffer const&, Palette const&) {}
    // Show the frame as it is now (the program waits, or output has come to rest).
    virtual void show_frame(Framebuffer const&, Palette const&) {}
};

// No screen: frames are drawn and never shown.
class NullGraphicsDevice : public GraphicsDevice {};
