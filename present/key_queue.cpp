/*
 * Turns typed text into key events that gather in a KeyQueue. A script text is cut at its braces:
 * names are looked up, and the plain stretches between them go through the same UTF-8 decoder that
 * serves a raw byte stream. The decoder keeps state between calls, so the pieces of one stream
 * must reach the same decoder in order.
 */
#include "present/key_queue.h"

#include <cctype>

#include "core/platform/options_error.h"
#include "present/cp437.h"

namespace {

struct KeyName {
    char const* name;
    NamedKey key;
};

constexpr KeyName key_names[] = {
    {"enter", NamedKey::enter}, {"esc", NamedKey::esc},   {"tab", NamedKey::tab},   {"backspace", NamedKey::backspace},
    {"left", NamedKey::left},   {"right", NamedKey::right}, {"up", NamedKey::up},   {"down", NamedKey::down},
    {"home", NamedKey::home},   {"end", NamedKey::end},   {"pgup", NamedKey::pgup}, {"pgdn", NamedKey::pgdn},
    {"ins", NamedKey::ins},     {"del", NamedKey::del},   {"f11", NamedKey::f11},   {"f12", NamedKey::f12},
};

}  // namespace

NamedKey named_key(std::string name) {
    // The cast matters: tolower is undefined for a negative char.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto const& k : key_names)
        if (name == k.name) return k.key;
    // F11 and F12 were matched in the table. Here "f10" gives n = 10 and lands nine past f1, which
    // relies on f1 to f10 being consecutive in NamedKey; "f13" ends as none.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return NamedKey::none;
            n = n * 10 + (name[i] - '0');
        }
        if (n >= 1 && n <= 10) return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + n - 1);
    }
    return NamedKey::none;
}

KeyEvent key_of_char(uint8_t ch) {
    switch (ch) {
    case 13: return {NamedKey::enter, 13, 0};
    case 9: return {NamedKey::tab, 9, 0};
    case 27: return {NamedKey::esc, 27, 0};
    case 8: return {NamedKey::backspace, 8, 0};
    default: return {NamedKey::none, ch, 0};
    }
}

std::vector<KeyEvent> parse_keys(std::string const& text) {
    KeyQueue queue;
    Utf8KeyDecoder decoder;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t brace = text.find('{', i);
        std::size_t plain_end = brace == std::string::npos ? text.size() : brace;
        decoder.put(text.data() + i, plain_end - i, queue);
        // A character cut short by a brace must not join up with the text after it.
        decoder.finish();
        if (brace == std::string::npos) break;
        if (brace + 1 < text.size() && text[brace + 1] == '{') {
            queue.add(key_of_char('{'));
            i = brace + 2;
            continue;
        }
        std::size_t close = text.find('}', brace);
        if (close == std::string::npos) throw OptionsError{"--keys: '{' without '}' (write {{ for a brace)"};
        std::string name = text.substr(brace + 1, close - brace - 1);
        NamedKey key = named_key(name);
        if (key == NamedKey::none) throw OptionsError{"--keys: unknown key name {" + name + "}"};
        queue.add(KeyEvent{key, 0, 0});
        i = close + 1;
    }
    return queue.take_all();
}

void Utf8KeyDecoder::key_for(char32_t u, KeyQueue& out) {
    bool was_cr = m_after_cr;
    m_after_cr = u == U'\r';
    switch (u) {
    case U'\n':
        // The CR of a CR LF pair has already given Enter, even when the LF comes in a later call.
        if (!was_cr) out.add(key_of_char(13));
        return;
    case U'\r': out.add(key_of_char(13)); return;
    case 127: out.add(key_of_char(8)); return;
    default: break;
    }
    // Control codes skip the glyph lookup, where bytes 1 to 31 stand for pictures.
    if (u < 32) {
        out.add(key_of_char(static_cast<uint8_t>(u)));
        return;
    }
    int b = cp437::from_unicode(u);
    if (b > 0) out.add(key_of_char(static_cast<uint8_t>(b)));
}

// Bytes of an unfinished character stay in m_pending: for é, C3 alone yields no key, and once A9
// arrives in the next call the pair becomes byte 130.
void Utf8KeyDecoder::put(char const* bytes, std::size_t n, KeyQueue& out) {
    m_pending.append(bytes, n);
    char const* p = m_pending.data();
    char const* end = p + m_pending.size();
    while (p < end) {
        char32_t u;
        int used = cp437::decode_utf8(p, end, &u);
        if (used == 0) break;  // wait for the rest of the sequence
        p += used;
        if (u != 0) key_for(u, out);
    }
    m_pending.erase(0, static_cast<std::size_t>(p - m_pending.data()));
}
