#pragma once
// Everything the user does reaches the run-time through one ordered queue: keys, mouse moves
// and button changes, and commands (a menu item or a control chosen in a window). Presenters
// (present/presenter.h: poll_input, wait_input) add events; the flavour takes them in order
// and turns them into its own forms (BIOS key words, the Windows key ring, the mouse state).
#include <cstdint>
#include <deque>
#include <optional>

// Keys that type no character. The flavour maps them to its own codes.
enum class NamedKey : uint8_t {
    none, enter, esc, tab, backspace, left, right, up, down, home, end, pgup, pgdn, ins, del, center,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

namespace key_mod {
inline constexpr uint8_t shift = 1, ctrl = 2, alt = 4;
}

struct KeyEvent {
    NamedKey key = NamedKey::none;  // none: a character key
    uint8_t ch = 0;                 // the character in code page 437 (key == none)
    uint8_t mods = 0;               // key_mod bits
};

// A mouse position in the mouse driver's coordinates (pixels of the graphics screen; on a
// text screen the driver's virtual 640x200 screen, 8 units per cell) and the buttons held:
// 1 left, 2 right, 4 middle.
struct MouseEvent {
    int x = 0, y = 0;
    uint8_t buttons = 0;
};

// A menu item or a control chosen: its identifier.
struct CommandEvent {
    int id = 0;
};

struct InputEvent {
    enum class Kind : uint8_t { key, mouse, command };
    Kind kind = Kind::key;
    KeyEvent key{};
    MouseEvent mouse{};
    CommandEvent command{};

    [[nodiscard]] static InputEvent of(KeyEvent k) { return {Kind::key, k, {}, {}}; }
    [[nodiscard]] static InputEvent of(MouseEvent m) { return {Kind::mouse, {}, m, {}}; }
    [[nodiscard]] static InputEvent of(CommandEvent c) { return {Kind::command, {}, {}, c}; }
};

class InputQueue {
public:
    void push(InputEvent const& e) { m_events.push_back(e); }
    [[nodiscard]] bool empty() const { return m_events.empty(); }
    [[nodiscard]] std::size_t size() const { return m_events.size(); }
    [[nodiscard]] InputEvent const* peek() const { return m_events.empty() ? nullptr : &m_events.front(); }
    std::optional<InputEvent> pop() {
        if (m_events.empty()) return std::nullopt;
        InputEvent e = m_events.front();
        m_events.pop_front();
        return e;
    }
    void clear() { m_events.clear(); }

private:
    std::deque<InputEvent> m_events;
};
