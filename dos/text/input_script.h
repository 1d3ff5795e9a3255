#pragma once
// The scripted input of a run (--keys): keys, mouse events and pauses in one ordered queue.
//
// How the run-time takes from it:
// - While the program has not switched the mouse on, a key read applies every mouse event
//   at the front (so nothing can stall), then takes the key.
// - Once the mouse is on, every poll of the mouse (the click check of INKEY$ and of each
//   round of the INPUT key reader, each round of the menu and dialog loops, MOUSEX, MOUSEY,
//   MOUSEB) takes at most one mouse event from the front, and a key behind mouse events
//   waits until polls have taken them. A press and its release are never seen by one poll.
// - A pause at the front holds the whole queue for its time, measured from when it came to
//   the front.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "core/gui/mouse_driver.h"
#include "dos/text/key_buffer.h"

class InputScript {
public:
    // Parses a --keys text: the key tokens of parse_keys, plus {Move:X,Y} {Press:X,Y}
    // {Release:X,Y} {Click:X,Y} {RightClick:X,Y} {DoubleClick:X,Y} and {Wait:MS}. Throws
    // OptionsError for a bad token.
    static InputScript parse(std::string const& text);

    void add_key(uint16_t key) { m_items.push_back({Item::key, key, {}, 0}); }
    void add_mouse(MouseEvent e) { m_items.push_back({Item::mouse, 0, e, 0}); }
    void add_wait(int ms) { m_items.push_back({Item::wait, 0, {}, ms}); }

    [[nodiscard]] bool empty() { return settle(), m_items.empty(); }
    // The script moves or clicks the mouse somewhere: it is a mouse of its own.
    [[nodiscard]] bool drives_mouse() const {
        for (Item const& item : m_items)
            if (item.kind == Item::mouse) return true;
        return false;
    }
    // A pause is holding the queue: nothing can be taken now.
    [[nodiscard]] bool held() { return settle(), !m_items.empty() && m_items.front().kind == Item::wait; }
    [[nodiscard]] bool mouse_at_front() { return settle(), !m_items.empty() && m_items.front().kind == Item::mouse; }
    // Milliseconds until the pause at the front ends (0 when none holds the queue).
    [[nodiscard]] int hold_left_ms();

    // A poll: takes the mouse event at the front, when there is one and the keys taken
    // before it have all been read from the BIOS buffer. True when one was applied.
    bool poll_mouse(KeyBuffer const& keys, MouseDriver& mouse);
    // Applies every mouse event at the front (a key read while nothing polls the mouse).
    void apply_leading_mouse(MouseDriver& mouse);
    // Moves the keys at the front into the BIOS buffer while it has room, up to the next
    // mouse event or pause.
    void feed_keys(KeyBuffer& keys);

private:
    struct Item {
        enum Kind : uint8_t { key, mouse, wait } kind;
        uint16_t word;
        MouseEvent event;
        int ms;
    };
    // Starts the clock of a pause that has come to the front; drops it when it has run out.
    void settle();

    std::deque<Item> m_items;
    bool m_hold_started = false;
    std::chrono::steady_clock::time_point m_hold_until{};
};
