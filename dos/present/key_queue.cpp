/*
 * Turns text into BIOS key words, both for the --keys text and for raw UTF-8 bytes arriving in
 * pieces. parse_keys cuts its text at the braces, sends the plain stretches through a
 * Utf8KeyDecoder and looks up the names between braces, all into one queue so that the order is
 * kept. The decoder carries state between calls: the bytes of an unfinished character and whether
 * the last character was a CR.
 */
#include "dos/present/key_queue.h"

#include <cctype>

#include "dos/options.h"
#include "dos/present/cp437.h"
#include "dos/text/bios_keys.h"

namespace {

struct NamedKey {
    char const* name;
    uint16_t key;
};

// Names must be lower case here, because key_by_name lowers its input before comparing. F1 to F10
// are computed there instead.
constexpr NamedKey named_keys[] = {
    {"enter", bios_key::word(bios_key::enter, 13)},
    {"esc", bios_key::word(bios_key::esc, 27)},
    {"tab", bios_key::word(bios_key::tab, 9)},
    {"backspace", bios_key::word(bios_key::backspace, 8)},
    {"left", bios_key::extended(bios_key::left)},
    {"right", bios_key::extended(bios_key::right)},
    {"up", bios_key::extended(bios_key::up)},
    {"down", bios_key::extended(bios_key::down)},
    {"home", bios_key::extended(bios_key::home)},
    {"end", bios_key::extended(bios_key::end)},
    {"pgup", bios_key::extended(bios_key::pgup)},
    {"pgdn", bios_key::extended(bios_key::pgdn)},
    {"ins", bios_key::extended(bios_key::ins)},
    {"del", bios_key::extended(bios_key::del)},
    {"f11", bios_key::extended(bios_key::f11)},
    {"f12", bios_key::extended(bios_key::f12)},
};

// Returns the key word, or -1 for an unknown name; int holds every 16-bit word as well as that
// marker.
int key_by_name(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto const& k : named_keys)
        if (name == k.name) return k.key;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
            n = n * 10 + (name[i] - '0');
        }
        // The codes of F1 to F10 are consecutive, so "f10" gives f1 + 9. "f0" falls through to -1.
        if (n >= 1 && n <= 10) return bios_key::extended(static_cast<uint8_t>(bios_key::f1 + n - 1));
    }
    return -1;
}

}  // namespace

std::vector<uint16_t> parse_keys(std::string const& text) {
    KeyQueue queue;
    Utf8KeyDecoder decoder;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t brace = text.find('{', i);
        std::size_t plain_end = brace == std::string::npos ? text.size() : brace;
        decoder.put(text.data() + i, plain_end - i, queue);
        // A character cut short by a brace or the end of the text is dropped here, so its bytes
        // cannot join those after the brace.
        decoder.finish();
        if (brace == std::string::npos) break;
        if (brace + 1 < text.size() && text[brace + 1] == '{') {
            queue.add(bios_key::for_char('{'));
            i = brace + 2;
            continue;
        }
        std::size_t close = text.find('}', brace);
        if (close == std::string::npos) throw OptionsError{"--keys: '{' without '}' (write {{ for a brace)"};
        std::string name = text.substr(brace + 1, close - brace - 1);
        int key = key_by_name(name);
        if (key < 0) throw OptionsError{"--keys: unknown key name {" + name + "}"};
        queue.add(static_cast<uint16_t>(key));
        i = close + 1;
    }
    return queue.take_all();
}

void Utf8KeyDecoder::key_for(char32_t u, KeyQueue& out) {
    bool was_cr = m_after_cr;
    m_after_cr = u == U'\r';
    switch (u) {
    case U'\n':
        // CR LF gives one Enter, from the CR; LF LF gives two.
        if (!was_cr) out.add(bios_key::word(bios_key::enter, 13));
        return;
    case U'\r': out.add(bios_key::word(bios_key::enter, 13)); return;
    case 127: out.add(bios_key::word(bios_key::backspace, 8)); return;
    default: break;
    }
    if (u < 32) {
        out.add(bios_key::for_char(static_cast<uint8_t>(u)));
        return;
    }
    int b = cp437::from_unicode(u);
    // Only positive results become keys, so an unmappable character adds nothing.
    if (b > 0) out.add(bios_key::for_char(static_cast<uint8_t>(b)));
}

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
    // Erases just the decoded bytes; an incomplete tail stays in front of what the next call
    // appends.
    m_pending.erase(0, static_cast<std::size_t>(p - m_pending.data()));
}
