#pragma once
// The mouse as the DOS mouse driver (interrupt 33h) shows it: a position in driver
// coordinates (the virtual 640 x 200 screen in text mode, pixels in graphics), the button
// bits, and the pointer's hide counter. Presenters and the scripted mouse feed it events;
// the run-time reads it where the DOS build called the driver.
#include <algorithm>
#include <cstdint>

#include "core/platform/input_queue.h"

class MouseDriver {
public:
    // Whether a driver is installed (--no-mouse: none).
    void set_installed(bool on) { m_installed = on; }
    [[nodiscard]] bool installed() const { return m_installed; }

    // Function 0: the pointer to the centre of the screen, hidden, buttons as they are.
    // Returns whether a driver answered.
    bool reset(int width, int height) {
        if (!m_installed) return false;
        m_width = std::max(width, 1);
        m_height = std::max(height, 1);
        m_x = static_cast<int16_t>(m_width / 2);
        m_y = static_cast<int16_t>(m_height / 2);
        m_hide = -1;
        return true;
    }
    // Functions 1 and 2: the pointer is shown while the counter is 0.
    void show() {
        if (m_hide < 0) ++m_hide;
    }
    void hide() { --m_hide; }
    [[nodiscard]] bool visible() const { return m_installed && m_hide == 0; }

    // A mouse event: the position (driver coordinates) and the buttons held.
    void apply(MouseEvent const& e) {
        m_x = static_cast<int16_t>(std::clamp(e.x, 0, m_width - 1));
        m_y = static_cast<int16_t>(std::clamp(e.y, 0, m_height - 1));
        m_buttons = e.buttons;
    }

    // Function 3.
    [[nodiscard]] int16_t x() const { return m_x; }
    [[nodiscard]] int16_t y() const { return m_y; }
    [[nodiscard]] uint16_t buttons() const { return m_buttons; }
    [[nodiscard]] int button_count() const { return 2; }

private:
    bool m_installed = true;
    int m_width = 640, m_height = 200;
    int16_t m_x = 320, m_y = 100;
    uint16_t m_buttons = 0;
    int m_hide = -1;
};
