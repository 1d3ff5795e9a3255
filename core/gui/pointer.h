#pragma once
// The bracket around screen writes: the mouse pointer is hidden while the screen is written
// and shown again afterwards, so that the driver never draws over text being written.
#include "core/runtime.h"

class PointerHidden {
public:
    explicit PointerHidden(Runtime& rt) : m_rt(rt), m_on(rt.gui.mousestate == 1) {
        if (m_on) rt.backend->dcursoroff(rt);
    }
    ~PointerHidden() {
        if (m_on) m_rt.backend->dcursoron(m_rt);
    }
    PointerHidden(PointerHidden const&) = delete;
    PointerHidden& operator=(PointerHidden const&) = delete;

private:
    Runtime& m_rt;
    bool m_on;
};
