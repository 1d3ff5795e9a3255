// Code page 437, key names, the UTF-8 key decoder, the screen dumps and the presenters that
// need no terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dos/options.h"
#include "dos/present/cp437.h"
#include "dos/present/key_queue.h"
#include "dos/present/presenter.h"
#include "dos/present/screen_dump.h"
#include "dos/text/bios_keys.h"

namespace {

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
        if (b == 32) continue;
        EXPECT_EQ(cp437::from_unicode(cp437::to_unicode(static_cast<uint8_t>(b))), b) << b;
    }
    EXPECT_EQ(cp437::from_unicode(U'\u20AC'), -1) << "no euro sign in code page 437";
    EXPECT_EQ(cp437::from_unicode(U'\u03B2'), 0xE1);
}

TEST(Cp437, Utf8RoundTrip) {
    std::string s;
    for (int b = 0; b < 256; ++b) cp437::append_utf8(s, static_cast<uint8_t>(b));
    char const* p = s.data();
    char const* end = p + s.size();
    for (int b = 0; b < 256; ++b) {
        char32_t u;
        int used = cp437::decode_utf8(p, end, &u);
        ASSERT_GT(used, 0);
        EXPECT_EQ(u, cp437::to_unicode(static_cast<uint8_t>(b)));
        p += used;
    }
    EXPECT_EQ(p, end);
    char32_t u;
    char const bad[] = "\xC3";
    EXPECT_EQ(cp437::decode_utf8(bad, bad + 1, &u), 0) << "incomplete: wait for more";
    char const stray[] = "\x80x";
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
    for (auto const& c : cases) EXPECT_EQ(parse_keys(c.text), c.keys) << c.text;
}

TEST(KeyNames, BadNamesAreErrors) {
    for (char const* bad : {"{F0}", "{F13}", "{Nope}", "abc{Enter", "{}"}) {
        EXPECT_THROW((void)parse_keys(bad), OptionsError) << bad;
    }
}

TEST(Utf8KeyDecoder, LineEndsAndSplitSequences) {
    Utf8KeyDecoder d;
    KeyQueue q;
    d.put("a\r\nb\rc\n\n", 8, q);
    d.put("\xC3", 1, q);  // the first half of e-acute
    d.put("\xA9\x7F\t", 3, q);
    std::vector<uint16_t> want{0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x2E63, 0x1C0D, 0x1C0D, 0x0082, 0x0E08, 0x0F09};
    EXPECT_EQ(q.take_all(), want);
}

TEST(ScreenDump, RowsWithoutTrailingBlanks) {
    TextScreen s;
    s.put(0, 0, 'H', 7);
    s.put(0, 1, 0xC4, 7);
    s.put(2, 79, 'z', 0x1E);
    std::string text = screen_text(s);
    std::string want = "H\u2500\n\n" + std::string(79, ' ') + "z\n";
    for (int r = 3; r < 25; ++r) want += "\n";
    EXPECT_EQ(text, want);
    std::string attrs = attribute_text(s);
    ASSERT_EQ(attrs.size(), 25u * 161u);
    EXPECT_EQ(attrs.substr(0, 4), "0707");
    EXPECT_EQ(attrs.substr(2 * 161 + 158, 2), "1E");
}

TEST(Presenters, HeadlessFeedsKeysAsAsked) {
    auto p = make_headless_presenter("ab{F1}");
    TextScreen screen;
    KeyBuffer keys;
    p->poll_keys(screen, keys);
    EXPECT_EQ(keys.pop(), 0x1E61);
    EXPECT_EQ(keys.pop(), 0x3062);
    EXPECT_EQ(keys.pop(), 0x3B00);
    EXPECT_FALSE(p->wait_keys(screen, keys, 10)) << "no key can come any more";
}

TEST(Presenters, HeadlessNeverOverfillsTheBuffer) {
    auto p = make_headless_presenter(std::string(40, 'x'));
    TextScreen screen;
    KeyBuffer keys;
    int got = 0;
    while (p->wait_keys(screen, keys, 0)) {
        EXPECT_LE(keys.count(), 15);
        while (keys.pop() != 0) ++got;
    }
    EXPECT_EQ(got, 40);
}

TEST(Presenters, StreamWritesTextAndReadsKeys) {
    int out_pipe[2], in_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    ASSERT_EQ(pipe(in_pipe), 0);
    auto p = make_stdio_presenter("", in_pipe[0], out_pipe[1]);
    for (uint8_t ch : {uint8_t('o'), uint8_t('k'), uint8_t(29), uint8_t(7), uint8_t(13), uint8_t(0xC9), uint8_t(10)})
        p->character(ch);
    p->flush();
    char buf[64];
    ssize_t n = read(out_pipe[0], buf, sizeof buf);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "ok\n\u2554\n");

    TextScreen screen;
    KeyBuffer keys;
    ASSERT_EQ(write(in_pipe[1], "hi\n", 3), 3);
    EXPECT_TRUE(p->wait_keys(screen, keys, 1000));
    EXPECT_EQ(keys.pop(), 0x2368);
    EXPECT_EQ(keys.pop(), 0x1769);
    EXPECT_EQ(keys.pop(), 0x1C0D);
    close(in_pipe[1]);
    EXPECT_FALSE(p->wait_keys(screen, keys, 1000)) << "end of input";
    close(in_pipe[0]);
    close(out_pipe[0]);
    close(out_pipe[1]);
}

TEST(BiosKeys, AltForms) {
    EXPECT_EQ(bios_key::alt_of('x'), 0x2D00);
    EXPECT_EQ(bios_key::alt_of('X'), 0x2D00);
    EXPECT_EQ(bios_key::alt_of('1'), 0x7800);
    EXPECT_EQ(bios_key::alt_of('0'), 0x8100);
    EXPECT_EQ(bios_key::alt_of('-'), 0);
    EXPECT_EQ(bios_key::value_of(0x3B00), 1059);
    EXPECT_EQ(bios_key::value_of(0x1E61), 'a');
}

}  // namespace
