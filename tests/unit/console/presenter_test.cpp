// Code page 437, key names, the UTF-8 key decoder, the screen dumps and the presenters that
// need no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dos/options.h"
#include "present/cp437.h"
#include "present/key_queue.h"
#include "present/presenter.h"
#include "present/screen_dump.h"
#include "dos/text/bios_keys.h"
#include "dos/text/dos_text.h"

namespace {

// Presenters and scripts give key events; the DOS flavour reads them as BIOS key words.
std::vector<uint16_t> words(std::vector<KeyEvent> const& keys) {
    // Events whose word is 0 have no BIOS form and are dropped, so an expected list names just the
    // keys a DOS program could read.
    std::vector<uint16_t> out;
    for (KeyEvent const& k : keys)
        if (uint16_t w = bios_key::word_of(k); w != 0) out.push_back(w);
    return out;
}

// Empties the queue as it reads, and events of other kinds are thrown away. A second call sees
// what arrived after the first.
std::vector<uint16_t> words(InputQueue& events) {
    std::vector<KeyEvent> keys;
    while (auto e = events.pop())
        if (e->kind == InputEvent::Kind::key) keys.push_back(e->key);
    return words(keys);
}

TEST(Cp437, GlyphsOfKnownBytes) {
    struct Case {
        uint8_t b;
        char32_t u;
    };
    Case const cases[] = {{0x41, U'A'},      {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x7F, U'\u2302'},
                          {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
                          {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
                          {0xFF, U'\u00A0'}, {0x00, U' '}};
    for (auto const& c : cases) EXPECT_EQ(cp437::to_unicode(c.b), c.u) << int(c.b);
}

TEST(Cp437, EveryGlyphMapsBack) {
    for (int b = 1; b < 256; ++b) {
        // Byte 0 is shown as a blank too, so a blank does not lead back to one byte. That is why 0
        // and 32 are left out.
        if (b == 32) continue;
        EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(static_cast<uint8_t>(b))), b) << b;
    }
    EXPECT_EQ(cp437::from_unicode(U'\u20AC'), -1) << "no euro sign in code page 437";
    // Greek beta and the German sharp s share byte 0xE1. The way back to Unicode gives the sharp
    // s, so this mapping holds in one direction only.
    EXPECT_EQ(cp437::from_unicode(U'\u03B2'), 0xE1);
}

TEST(Cp437, Utf8RoundTrip) {
    std::string s;
    for (int b = 0; b < 256; ++b) cp437::append_utf8(s, static_cast<uint8_t>(b));
    char const* p = s.data();
    char const* end = p + s.size();
    for (int b = 0; b < 256; ++b) {
        char32_t u;
        // The result is the number of bytes used, which moves p on to the next character. A 0 here
        // would keep p in place, hence the ASSERT before the step.
        int used = cp437::decode_utf8(p, end, &u);
        ASSERT_GT(used, 0);
        EXPECT_EQ(u, cp437::to_unicode(static_cast<uint8_t>(b)));
        p += used;
    }
    EXPECT_EQ(p, end);
    char32_t u;
    char const bad[] = "\xC3";
    // The end is set before the string's terminating zero. With that byte included the sequence
    // would be broken rather than incomplete.
    EXPECT_EQ(cp437::decode_utf8(bad, bad + 1, &u), 0) << "incomplete: wait for more";
    char const stray[] = "\x80x";
    // A stray continuation byte uses up one byte and yields the replacement character, so a
    // decoding loop gets past bad input.
    EXPECT_EQ(cp437::decode_utf8(stray, stray + 2, &u), 1);
    EXPECT_EQ(u, U'\uFFFD');
}

TEST(KeyNames, ParseTable) {
    struct Case {
        char const* text;
        std::vector<uint16_t> keys;
    };
    Case const cases[] = {
        {"a", {0x1E61}},
        {"A1", {0x1E41, 0x0231}},
        {"{Enter}", {0x1C0D}},
        {"{enter}{ESC}{Tab}{Backspace}", {0x1C0D, 0x011B, 0x0F09, 0x0E08}},
        {"{Left}{Right}{Up}{Down}", {0x4B00, 0x4D00, 0x4800, 0x5000}},
        {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
        {"{F1}{F10}{F11}{F12}", {0x3B00, 0x4400, 0x8500, 0x8600}},
        {"{{x}", {0x1A7B, 0x2D78, 0x1B7D}},
        {"\u00e9\u2554", {0x0082, 0x00C9}},
        {"a\nb", {0x1E61, 0x1C0D, 0x3062}},
        {"\u20ac", {}},
    };
    // Names ignore case, a doubled opening brace stands for one brace, and a closing brace outside
    // a name stands for itself: "{{x}" types {, x and }. Characters beyond ASCII carry their code
    // page byte with scan code 0, and the euro sign, which has no byte, leaves no word.
    for (auto const& c : cases) EXPECT_EQ(words(parse_keys(c.text)), c.keys) << c.text;
}

TEST(KeyNames, BadNamesAreErrors) {
    for (char const* bad : {"{F0}", "{F13}", "{Nope}", "abc{Enter", "{}"}) {
        EXPECT_THROW((void)parse_keys(bad), OptionsError) << bad;
    }
}

TEST(Utf8KeyDecoder, LineEndsAndSplitSequences) {
    Utf8KeyDecoder d;
    KeyQueue q;
    // Return plus line feed counts as one Enter, while a lone return and a lone line feed count as
    // one each, so these 8 bytes hold four Enters.
    d.put("a\r\nb\rc\n\n", 8, q);
    d.put("\xC3", 1, q);  // the first half of e-acute
    // The decoder has to keep the first half between calls: 0xC3 and 0xA9 together become the
    // single key 0x82. Byte 0x7F arrives as Backspace.
    d.put("\xA9\x7F\t", 3, q);
    std::vector<uint16_t> want{0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x2E63, 0x1C0D, 0x1C0D, 0x0082, 0x0E08, 0x0F09};
    EXPECT_EQ(words(q.take_all()), want);
}

TEST(ScreenDump, RowsWithoutTrailingBlanks) {
    TextScreen s;
    s.put(0, 0, 'H', 7);
    s.put(0, 1, 0xC4, 7);
    s.put(2, 79, 'z', 0x1E);
    std::string text = screen_text(s);
    // Row 1 is blank but keeps its line end, and leading blanks stay, so z still stands in column
    // 79. Rows 3 to 24 add 22 empty lines.
    std::string want = "H\u2500\n\n" + std::string(79, ' ') + "z\n";
    for (int r = 3; r < 25; ++r) want += "\n";
    EXPECT_EQ(text, want);
    std::string attrs = attribute_text(s);
    // Each row is 80 cells of two hex digits plus a line end, 161 characters. Cell (2, 79)
    // therefore starts at 2 * 161 + 158.
    ASSERT_EQ(attrs.size(), 25u * 161u);
    EXPECT_EQ(attrs.substr(0, 4), "0707");
    EXPECT_EQ(attrs.substr(2 * 161 + 158, 2), "1E");
}

TEST(Presenters, HeadlessFeedsKeysAsAsked) {
    auto p = make_headless_presenter("ab{F1}");
    TextScreen screen;
    InputQueue events;
    p->poll_input(screen, events);
    EXPECT_EQ(words(events), (std::vector<uint16_t>{0x1E61, 0x3062, 0x3B00}));
    EXPECT_FALSE(p->wait_input(screen, events, 10)) << "no key can come any more";
}

TEST(Presenters, HeadlessNeverOverfillsTheBuffer) {
    // The presenter reports every key at once; the DOS text back end takes into its BIOS
    // buffer what fits, and the rest waits in the queue, in order.
    auto p = make_headless_presenter(std::string(20, 'x') + std::string(20, 'y'));
    DosText text;
    // The back end gets a plain pointer, so the presenter has to live longer. It is declared first
    // and so destroyed last.
    text.set_presenter(p.get());
    std::string got;
    while (p->wait_input(text.screen, text.events(), 0)) {
        // Moves over no more than the 15 keys the buffer holds, so the 40 keys need several
        // rounds. With x before y, a round that took keys out of order would show in the result.
        text.take_keys();
        EXPECT_LE(text.keys.count(), 15);
        while (uint16_t k = text.keys.pop()) got += static_cast<char>(k & 0xFF);
    }
    EXPECT_EQ(got, std::string(20, 'x') + std::string(20, 'y'));
}

TEST(Presenters, StreamWritesTextAndReadsKeys) {
    int out_pipe[2], in_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(in_pipe), 0);
    auto p = make_stdio_presenter("", in_pipe[0], out_pipe[1]);
    // Codes 29 and 7 write nothing, 13 and 10 each write a line end, and 0xC9 goes out as three
    // bytes of UTF-8.
    for (uint8_t ch : {uint8_t('o'), uint8_t('k'), uint8_t(29), uint8_t(7), uint8_t(13), uint8_t(0xC9), uint8_t(10)})
        p->character(ch);
    p->bell();  // the text screen rings it for character 7, which itself is no glyph
    // The read below blocks on an empty pipe, so the text must have left the presenter first.
    p->flush();
    char buf[64];
    ssize_t n = read(out_pipe[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "ok\n\u2554\n\a");

    TextScreen screen;
    InputQueue events;
    ASSERT_EQ(write(in_pipe[1], "hi\n", 3), 3);
    EXPECT_TRUE(p->wait_input(screen, events, 1000));
    EXPECT_EQ(words(events), (std::vector<uint16_t>{0x2368, 0x1769, 0x1C0D}));
    // A pipe reports its end once the write side is closed. While it stays open, the wait could
    // just run out of time.
    close(in_pipe[1]);
    EXPECT_FALSE(p->wait_input(screen, events, 1000)) << "end of input";
    close(in_pipe[0]);
    close(out_pipe[0]);
    close(out_pipe[1]);
}

TEST(BiosKeys, KeyEventsWithModifiers) {
    using namespace key_mod;
    struct Case {
        KeyEvent key;
        uint16_t word;
    } const cases[] = {
        {{NamedKey::f1, 0, shift}, 0x5400},         {{NamedKey::f1, 0, ctrl}, 0x5E00},
        {{NamedKey::f1, 0, alt}, 0x6800},           {{NamedKey::f10, 0, alt | ctrl}, 0x7100},
        {{NamedKey::f11, 0, shift}, 0x8700},        {{NamedKey::f12, 0, alt}, 0x8C00},
        {{NamedKey::left, 0, ctrl}, 0x7300},        {{NamedKey::up, 0, ctrl}, 0x8D00},
        {{NamedKey::pgup, 0, ctrl}, 0x8400},        {{NamedKey::left, 0, shift}, 0x4B00},
        {{NamedKey::ins, 0, ctrl}, 0x5200},         {{NamedKey::center, 0, 0}, 0x4C00},
        {{NamedKey::tab, 0, shift}, 0x0F00},        {{NamedKey::tab, 0, 0}, 0x0F09},
        {{NamedKey::enter, 13, ctrl}, 0x1C0D},      {{NamedKey::none, 'x', alt}, 0x2D00},
        {{NamedKey::none, 'X', alt}, 0x2D00},       {{NamedKey::none, '-', alt}, 0},
        {{NamedKey::none, 3, 0}, 0x2E03},           {{NamedKey::none, 0x82, 0}, 0x0082},
    };
    // Alt wins over Ctrl, as F10 with both gives the Alt word 0x7100. Shift+Left and Ctrl+Ins fall
    // back to the plain key's word, and Alt with '-' has none and gives 0.
    for (Case const& c : cases)
        EXPECT_EQ(bios_key::word_of(c.key), c.word) << int(c.key.key) << " " << int(c.key.ch) << " " << int(c.key.mods);
}

TEST(BiosKeys, AltForms) {
    EXPECT_EQ(bios_key::alt_of('x'), 0x2D00);
    EXPECT_EQ(bios_key::alt_of('X'), 0x2D00);
    EXPECT_EQ(bios_key::alt_of('1'), 0x7800);
    EXPECT_EQ(bios_key::alt_of('0'), 0x8100);
    EXPECT_EQ(bios_key::alt_of('-'), 0);
    // A key without a character is 1000 plus its scan code: 0x3B is 59, which makes 1059. Other
    // keys give their character code.
    EXPECT_EQ(bios_key::value_of(0x3B00), 1059);
    EXPECT_EQ(bios_key::value_of(0x1E61), 'a');
}

}  // namespace
