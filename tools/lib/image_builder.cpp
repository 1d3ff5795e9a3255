/*
 * Converts between a ProgramImage and the bytes of a program file, in both directions. build()
 * appends the fields to one growing byte vector, and parse_image() moves a Reader over the file in
 * the same field order, so a layout change has to be made in both. Where a stored count disagrees
 * with the data found, the parser keeps the raw field in an optional override that build() writes
 * back, so odd files survive the round trip. The slot functions at the end turn the text of a
 * constant into its value.
 */
#include "tools/lib/image_builder.h"

#include <algorithm>
#include <cstdlib>

#include "core/store/conversions.h"

namespace kqimage {

namespace {

// High byte first: 0x00500019 becomes 00 50 00 19.
void put_field(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_bytes(std::vector<uint8_t>& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
}

// An override in count changes only the number written; the slots themselves all follow, each
// brought to exactly width bytes.
void put_slots(std::vector<uint8_t>& out, std::vector<std::string> const& slots, std::size_t width,
               std::optional<uint32_t> count) {
    put_field(out, count ? *count : static_cast<uint32_t>(slots.size()));
    for (auto const& s : slots)
        put_bytes(out, slot_bytes(s, width));
}

// A front-to-back reader over the file that never reads past its end: missing bytes read
// as zero and the first field that runs short is remembered.
class Reader {
  public:
    Reader(std::vector<uint8_t> const& bytes, ParsedImage& out) : m_bytes(bytes), m_out(out) {}

    std::size_t left() const { return m_bytes.size() - m_pos; }

    // A file that ends after the bytes 12 34 gives 0x12340000, since the missing low bytes are
    // shifted in as zeros.
    uint32_t field(char const* what) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte(what);
        return v;
    }

    // Up to n bytes (fewer when the file ends; the shortfall is recorded).
    std::vector<uint8_t> bytes(std::size_t n, char const* what) {
        // Clamping first means a large count in a short file cannot ask for more than is left.
        std::size_t take = std::min(n, left());
        std::vector<uint8_t> v(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                               m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + take));
        m_pos += take;
        if (take < n) short_read(what);
        return v;
    }

    std::vector<uint8_t> rest() { return bytes(left(), ""); }

  private:
    uint8_t byte(char const* what) {
        if (m_pos < m_bytes.size()) return m_bytes[m_pos++];
        short_read(what);
        return 0;
    }
    void short_read(char const* what) {
        if (!m_out.complete) return;
        m_out.complete = false;
        m_out.problem = std::string("the file ends inside ") + what;
    }

    std::vector<uint8_t> const& m_bytes;
    ParsedImage& m_out;
    std::size_t m_pos = 0;
};

// Reads count slots; a slot cut by the end of the file keeps the bytes that are there.
std::vector<std::string> read_slots(Reader& r, uint16_t count, std::size_t width, char const* what) {
    std::vector<std::string> slots;
    for (uint16_t i = 0; i < count && r.left() > 0; ++i) {
        auto b = r.bytes(width, what);
        slots.emplace_back(b.begin(), b.end());
    }
    // The loop ended because nothing was left, so this takes no byte. With count 4, width 10 and
    // 20 bytes left, two slots are read and the shortfall is noted here.
    if (count > slots.size()) (void)r.bytes(1, what); // records the shortfall
    return slots;
}

// Compares the whole 32-bit field, so a set high half is kept too: 0x00010002 with two slots read
// yields an override, a plain 2 yields none.
std::optional<uint32_t> override_if_different(uint32_t field, std::size_t actual) {
    if (field == actual) return std::nullopt;
    return field;
}

} // namespace

std::string slot_bytes(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

void ProgramImage::set_title(std::string_view text) {
    // Clears what a longer earlier title would leave behind.
    title.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), title_width), title.begin());
}

// The number returned is the zero-based index. Equal texts are not merged, so adding the same one
// twice gives two entries; the other appenders work alike.
uint16_t ProgramImage::add_int(std::string_view slot_text) {
    int_slots.emplace_back(slot_text);
    return static_cast<uint16_t>(int_slots.size() - 1);
}

uint16_t ProgramImage::add_long(std::string_view slot_text) {
    long_slots.emplace_back(slot_text);
    return static_cast<uint16_t>(long_slots.size() - 1);
}

uint16_t ProgramImage::add_single(std::string_view slot_text) {
    single_slots.emplace_back(slot_text);
    return static_cast<uint16_t>(single_slots.size() - 1);
}

uint16_t ProgramImage::add_literal(std::string_view text) {
    LiteralDescriptor d;
    // Taken before the text is appended, so it is where the new text starts: after HELLO, adding
    // AB gives offset 5 and length 2.
    d.offset = static_cast<uint16_t>(literal_text.size());
    d.length = static_cast<uint16_t>(text.size());
    literal_text.insert(literal_text.end(), text.begin(), text.end());
    literals.push_back(d);
    return static_cast<uint16_t>(literals.size() - 1);
}

std::vector<uint8_t> ProgramImage::build() const {
    std::vector<uint8_t> out(prefix.begin(), prefix.end());
    for (uint32_t f : {cell, leftcol, toprow, rightcol, bottomrow})
        put_field(out, f);
    out.insert(out.end(), title.begin(), title.end());
    for (uint32_t f : {endcomint, endcomlong, endcomfloat, endcomarray, endcomstring, nint, nlong, nsingle,
                       reserved, nstring})
        put_field(out, f);
    put_slots(out, int_slots, int_slot_width, int_count);
    put_slots(out, long_slots, long_slot_width, long_count);
    put_slots(out, single_slots, single_slot_width, single_count);

    put_field(out, literal_text_length ? *literal_text_length : static_cast<uint32_t>(literal_text.size()));
    out.insert(out.end(), literal_text.begin(), literal_text.end());
    // LP counts bytes, not descriptors: two descriptors and one extra byte give 13.
    uint32_t lp = static_cast<uint32_t>(literals.size() * descriptor_size + descriptor_extra.size());
    put_field(out, descriptor_length ? *descriptor_length : lp);
    for (auto const& d : literals) {
        out.push_back(d.byte0);
        out.push_back(static_cast<uint8_t>(d.offset >> 8));
        out.push_back(static_cast<uint8_t>(d.offset));
        out.push_back(d.byte3);
        out.push_back(static_cast<uint8_t>(d.length >> 8));
        out.push_back(static_cast<uint8_t>(d.length));
    }
    out.insert(out.end(), descriptor_extra.begin(), descriptor_extra.end());

    put_field(out, firstdata);
    put_field(out, code_length ? *code_length : static_cast<uint32_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), tail.begin(), tail.end());
    if (truncate_at && *truncate_at < out.size()) out.resize(*truncate_at);
    return out;
}

ParsedImage parse_image(std::vector<uint8_t> const& bytes) {
    ParsedImage p;
    p.file_size = bytes.size();
    ProgramImage& im = p.image;
    Reader r(bytes, p);

    im.prefix = r.bytes(prefix_size, "the prefix");
    // A file shorter than the prefix still gets a full one, so that build() puts the later fields
    // in place and truncate_at cuts the added zeros off again.
    im.prefix.resize(prefix_size, 0);
    im.cell = r.field("the cell size field");
    im.leftcol = r.field("the window fields");
    im.toprow = r.field("the window fields");
    im.rightcol = r.field("the window fields");
    im.bottomrow = r.field("the window fields");
    auto title = r.bytes(title_width, "the title");
    std::copy(title.begin(), title.end(), im.title.begin());
    im.endcomint = r.field("the COMMON boundaries");
    im.endcomlong = r.field("the COMMON boundaries");
    im.endcomfloat = r.field("the COMMON boundaries");
    im.endcomarray = r.field("the COMMON boundaries");
    im.endcomstring = r.field("the COMMON boundaries");
    im.nint = r.field("the variable counts");
    im.nlong = r.field("the variable counts");
    im.nsingle = r.field("the variable counts");
    im.reserved = r.field("the variable counts");
    im.nstring = r.field("the variable counts");

    // The low 16 bits say how many slots to read, while the comparison for the override uses the
    // full field. The longs, singles, literal text and descriptors follow the same pattern.
    uint32_t ci = r.field("the integer constant count");
    im.int_slots = read_slots(r, field_unsigned(ci), int_slot_width, "the integer constants");
    im.int_count = override_if_different(ci, im.int_slots.size());
    uint32_t cl = r.field("the long constant count");
    im.long_slots = read_slots(r, field_unsigned(cl), long_slot_width, "the long constants");
    im.long_count = override_if_different(cl, im.long_slots.size());
    uint32_t cf = r.field("the single constant count");
    im.single_slots = read_slots(r, field_unsigned(cf), single_slot_width, "the single constants");
    im.single_count = override_if_different(cf, im.single_slots.size());

    // LT is used as an unsigned 16-bit count: the DOS read and allocation take it so.
    uint32_t lt = r.field("the literal text length");
    im.literal_text = r.bytes(field_unsigned(lt), "the literal text");
    im.literal_text_length = override_if_different(lt, im.literal_text.size());

    uint32_t lp = r.field("the literal descriptor length");
    auto table = r.bytes(field_unsigned(lp), "the literal descriptors");
    // Rounds down to whole descriptors: of 13 bytes 12 are decoded, and the odd one goes to
    // descriptor_extra so that build() writes it back and counts it.
    std::size_t whole = table.size() / descriptor_size * descriptor_size;
    for (std::size_t i = 0; i < whole; i += descriptor_size) {
        LiteralDescriptor d;
        d.byte0 = table[i];
        d.offset = static_cast<uint16_t>(table[i + 1] << 8 | table[i + 2]);
        d.byte3 = table[i + 3];
        d.length = static_cast<uint16_t>(table[i + 4] << 8 | table[i + 5]);
        im.literals.push_back(d);
    }
    im.descriptor_extra.assign(table.begin() + static_cast<std::ptrdiff_t>(whole), table.end());
    im.descriptor_length = override_if_different(lp, table.size());

    im.firstdata = r.field("the first DATA offset");
    uint32_t lc = r.field("the code length");
    // Unlike the other lengths, this one is signed: 0x8000 reads as -32768, so no code is taken.
    // The bytes that follow end up in tail, and code_length keeps the field for build().
    int lc_value = field_signed(lc);
    p.code_length_negative = lc_value < 0;
    im.code = r.bytes(lc_value > 0 ? static_cast<std::size_t>(lc_value) : 0, "the code");
    im.code_length = override_if_different(lc, im.code.size());
    im.tail = r.rest();
    // build() writes missing fields as zeros and pads a cut slot; cutting at the original size
    // removes both.
    if (!p.complete) im.truncate_at = bytes.size();
    return p;
}

long long slot_atol(std::string_view slot, std::size_t width) {
    // atoll needs a terminating zero, which a view does not promise, hence the copy.
    std::string s(slot.substr(0, width));
    return std::atoll(s.c_str()); // stops at the first zero byte, as the loader's cut slot does
}

double slot_atof(std::string_view slot, std::size_t width) {
    std::string_view s = slot.substr(0, width);
    return dos_atof(reinterpret_cast<uint8_t const*>(s.data()), s.size());
}

bool is_decimal_number(std::string_view s) {
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while a lone
    // point fails.
    std::size_t i = 0, digits = 0;
    auto digit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (; digit(); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; digit(); ++i)
            ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark needs at least one digit: "1e5" passes, "1e" and "1e+" do not.
        if (!digit()) return false;
        while (digit())
            ++i;
    }
    // Anything left over fails the text, even a trailing blank, so a padded slot does not pass.
    return i == s.size();
}

// Keeps the low 16 bits as a signed value: 40000 gives -25536 and 70000 gives 4464.
int16_t int_constant_value(std::string_view slot) {
    return static_cast<int16_t>(static_cast<uint16_t>(slot_atol(slot, int_slot_width)));
}

// Keeps the low 32 bits as a signed value: 3000000000 gives -1294967296.
int32_t long_constant_value(std::string_view slot) {
    return static_cast<int32_t>(static_cast<uint32_t>(slot_atol(slot, long_slot_width)));
}

// The text is read as a double and only then rounded to float; characters past the 13th do not
// count.
float single_constant_value(std::string_view slot) {
    return static_cast<float>(slot_atof(slot, single_slot_width));
}

} // namespace kqimage
