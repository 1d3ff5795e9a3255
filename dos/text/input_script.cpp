/*
 * Parses a key script into a queue of key words, mouse events and waits, and plays it back in
 * order. Parsing splits the text at mouse and wait tokens and leaves the rest to parse_keys.
 * Playback consumes m_items from the front: feed_keys fills the BIOS buffer, poll_mouse and
 * apply_leading_mouse pass events to the driver, and settle removes waits that have run out. An
 * item therefore never overtakes an earlier one.
 */
#include "dos/text/input_script.h"

#include <cctype>
#include <cstdlib>

#include "dos/options.h"
#include "dos/text/bios_keys.h"
#include "present/key_queue.h"

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A decimal number of at most 6 digits; -1 when the text is none.
long number_of(std::string const& s) {
    // The length limit keeps the value at 999999 or less, so it fits the int that a wait is stored
    // in.
    if (s.empty() || s.size() > 6) return -1;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    return std::strtol(s.c_str(), nullptr, 10);
}

// Adds the events of a mouse token; false when `name` is not one. `held` is the button
// state the script has reached so far.
bool add_mouse_token(InputScript& script, std::string const& token, uint8_t& held) {
    std::size_t colon = token.find(':');
    if (colon == std::string::npos) return false;
    std::string name = lower(token.substr(0, colon));
    std::string args = token.substr(colon + 1);
    bool known = name == "move" || name == "press" || name == "release" || name == "click" || name == "rightclick" ||
                 name == "doubleclick" || name == "wait";
    // An unknown name is no error here: the token goes back to the key text, and parse_keys
    // decides about it.
    if (!known) return false;
    if (name == "wait") {
        long ms = number_of(args);
        if (ms < 0) throw OptionsError{"--keys: {Wait:MS} needs a number of milliseconds: {" + token + "}"};
        script.add_wait(static_cast<int>(ms));
        return true;
    }
    std::size_t comma = args.find(',');
    long x = comma == std::string::npos ? -1 : number_of(args.substr(0, comma));
    long y = comma == std::string::npos ? -1 : number_of(args.substr(comma + 1));
    if (x < 0 || y < 0 || x > 32767 || y > 32767)
        throw OptionsError{"--keys: a mouse token needs X,Y in driver coordinates: {" + token + "}"};
    // Each event updates held, which the caller keeps across tokens. {Press:10,20}{Move:30,20}
    // thus gives a move with button 1 still down, as in a drag.
    auto event = [&](uint8_t buttons) {
        held = buttons;
        script.add_mouse({static_cast<int>(x), static_cast<int>(y), buttons});
    };
    if (name == "move") {
        event(held);
    } else if (name == "press") {
        event(static_cast<uint8_t>(held | 1));
    } else if (name == "release") {
        event(static_cast<uint8_t>(held & ~1));
    } else {
        uint8_t button = name == "rightclick" ? 2 : 1;
        int clicks = name == "doubleclick" ? 2 : 1;
        for (int k = 0; k < clicks; ++k) {
            // A click changes only its own bit, so another held button stays down. A double click
            // adds four events, all at the same position.
            event(static_cast<uint8_t>(held | button));
            event(static_cast<uint8_t>(held & ~button));
        }
    }
    return true;
}

}  // namespace

InputScript InputScript::parse(std::string const& text) {
    InputScript script;
    std::string keys;  // key text gathered for parse_keys
    uint8_t held = 0;  // the buttons the script holds down so far
    auto flush_keys = [&] {
        for (KeyEvent const& k : parse_keys(keys))
            if (uint16_t word = bios_key::word_of(k); word != 0) script.add_key(word);
        keys.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '{') {
            keys += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            // Both braces are kept for parse_keys, and skipping them together stops the second
            // from being read as the start of a token.
            keys += "{{";
            i += 2;
            continue;
        }
        std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            keys += text.substr(i);  // parse_keys reports the unclosed brace
            break;
        }
        std::string token = text.substr(i + 1, close - i - 1);
        // Key tokens stay with the plain text for parse_keys; a mouse token ends that text.
        std::string pending = keys;
        keys.clear();
        InputScript events;
        if (add_mouse_token(events, token, held)) {
            keys = pending;
            // Keys typed before the token must be queued ahead of its events, which is why those
            // were gathered in a separate script. For ab{Move:5,6}c the order is a, b, move, c.
            flush_keys();
            for (auto& item : events.m_items) script.m_items.push_back(item);
        } else {
            keys = pending + "{" + token + "}";
        }
        i = close + 1;
    }
    flush_keys();
    return script;
}

void InputScript::settle() {
    while (!m_items.empty() && m_items.front().kind == Item::wait) {
        auto now = std::chrono::steady_clock::now();
        // The time of a wait runs from the first call that finds it at the front, not from
        // parsing. Clearing the flag on removal gives a following wait its own full time.
        if (!m_hold_started) {
            m_hold_started = true;
            m_hold_until = now + std::chrono::milliseconds(m_items.front().ms);
        }
        if (now < m_hold_until) return;
        m_items.pop_front();
        m_hold_started = false;
    }
}

int InputScript::hold_left_ms() {
    if (!held()) return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_hold_until - std::chrono::steady_clock::now());
    // The cast rounds down, so a hold with under a millisecond left would count as 0, the value
    // that means no hold.
    return static_cast<int>(std::max<int64_t>(left.count(), 1));
}

bool InputScript::poll_mouse(KeyBuffer const& keys, MouseDriver& mouse) {
    // Keys already in the buffer came earlier in the script, so the program has to read them
    // before the mouse moves on. Each call applies one event, which lets a polling program see a
    // press and its release separately.
    if (!keys.empty() || !mouse_at_front()) return false;
    mouse.apply(m_items.front().event);
    m_items.pop_front();
    return true;
}

void InputScript::apply_leading_mouse(MouseDriver& mouse) {
    while (mouse_at_front()) {
        mouse.apply(m_items.front().event);
        m_items.pop_front();
    }
}

void InputScript::feed_keys(KeyBuffer& keys) {
    settle();
    while (!m_items.empty() && m_items.front().kind == Item::key && !keys.full()) {
        keys.push(m_items.front().word);
        m_items.pop_front();
        // Settling after each key starts the clock of a wait that has just reached the front, and
        // lets a wait of 0 pass at once. The loop ends at a running wait, a mouse event or a full
        // buffer; the remaining items stay queued for a later call.
        settle();
    }
}
