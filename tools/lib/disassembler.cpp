// kqdis: program file -> listing. The file is read as the loader reads it; the code is
// decoded statement by statement as the interpreter would read it. Whatever cannot be read
// as a statement is shown as raw bytes, and every form printed here assembles back to the
// very bytes it came from (the constant and literal pools are printed explicitly, operands
// that the by-value forms would not find again are printed as @tag:index).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "tools/lib/image_builder.h"
#include "tools/lib/kqasm.h"
#include "tools/lib/operators.h"
#include "tools/lib/tables.h"
#include "tools/lib/text_escape.h"

namespace kqasm {

namespace {

using kqimage::ProgramImage;

// Deepest operand nesting accepted: the outermost operand is depth 0, so depth 64 is still read
// and 65 makes the decode fail. Without the bound, a long run of bytes that look like nested
// argument lists could recurse as deep as the code is long.
constexpr int max_nesting = 64;

// Thrown from any depth of the readers to say that the bytes are not a statement. It carries no
// position, and m_pos is left wherever reading stopped, so the two scan loops that catch it set
// m_pos again from the start they saved.
struct DecodeFail {};

// The parts of one decoded statement line; jump targets and DATA links are kept as numbers
// until the labels are known.
struct Item {
    std::string text;       // the operand text (T: empty; D: the quoted text)
    bool is_target = false; // T item, or the link of a D item
    uint16_t target = 0;
    uint16_t skip = 0;
    bool is_data = false;
    bool explicit_link = false; // a DATA link other than the automatic chain's
};

// One listing line covering code bytes start up to but not including end. A raw line has only the
// range; its mnemonic and items stay empty and its bytes are read from the code again when
// printed.
struct Line {
    std::size_t start = 0, end = 0;
    bool raw = false;
    std::string mnemonic;
    std::vector<Item> items;
};

// Taking a long long means that a uint8_t is widened and printed as its value, not as a character.
std::string number(long long v) {
    return std::to_string(v);
}

// Four digits is a minimum width, not a limit: offset 12 gives L0012 and offset 12345 gives
// L12345. Definitions and references both go through here, so the two spellings always agree.
std::string label_name(std::size_t offset) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "L%04zu", offset);
    return buf;
}

// A listing line with the code offset in a comment, in a column of its own.
std::string with_offset(std::string s, std::size_t offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " ; %04zu\n", offset);
    // Padding only ever lengthens the line; text of 50 characters or more is kept whole and its
    // comment simply starts further right.
    if (s.size() < 50) s.resize(50, ' ');
    return s + buf;
}

// Removes trailing blanks only. Leading blanks and other bytes stay, and a slot made only of
// blanks becomes an empty string.
std::string trim_slot(std::string const& slot) {
    std::string s = slot;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A text for #! that kqasm reads back as exactly this single, or empty when there is none.
std::string single_text(std::string const& slot, float value) {
    // Comparison is on the bit pattern, not with ==, so 0 and -0 count as different and a near
    // miss in the last bit is refused.
    uint32_t bits = std::bit_cast<uint32_t>(value);
    auto gives_value = [&](std::string const& s) {
        return kqimage::is_decimal_number(s) &&
               std::bit_cast<uint32_t>(static_cast<float>(kqimage::slot_atof(s, s.size()))) == bits;
    };
    // The slot's own spelling is tried first, cut at the first NUL and stripped of surrounding
    // space, so that a constant stored as 1.50 is listed that way if it reads back exactly.
    std::string s = slot.substr(0, slot.find('\0'));
    std::size_t first = s.find_first_not_of(" \t\n\v\f\r");
    s = trim_slot(first == std::string::npos ? std::string() : s.substr(first));
    if (gives_value(s)) return s;
    // Falls back to the shortest of 6 to 9 significant digits that reads back to the same bits.
    // Nine digits are enough to tell any two finite singles apart, so more would not help.
    for (int digits = 6; digits <= 9; ++digits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (gives_value(buf)) return buf;
    }
    return {};
}

// Holds the parsed file and the state of one pass over its code. The pool indexes are built in the
// constructor, decoding fills m_lines and m_labels, and the print methods append to m_out. An
// object is good for one run(), because neither m_lines nor m_out is ever cleared.
class Disassembler {
  public:
    explicit Disassembler(std::vector<uint8_t> const& bytes) : m_parsed(kqimage::parse_image(bytes)) {
        index_pools();
    }
    std::string run();

  private:
    // Decoding; every reader throws DecodeFail when the code ends.
    uint8_t byte() {
        // Every code read goes through this check or tests the bounds itself, so a statement cut
        // off by the end of the code fails as a whole instead of being listed in part.
        if (m_pos >= code().size()) throw DecodeFail{};
        return code()[m_pos++];
    }
    uint16_t word() {
        // Words are stored high byte first: bytes 1, 44 give 1 * 256 + 44 = 300. The first byte is
        // read in a statement of its own because the order of two byte() calls within one
        // expression would not be fixed.
        uint16_t hi = byte();
        return static_cast<uint16_t>(hi << 8 | byte());
    }
    std::vector<uint8_t> const& code() const { return m_parsed.image.code; }

    Line decode_statement();
    std::string block();
    std::string record();
    std::string operand(bool int_mode, int depth);
    std::string simple_operand(uint8_t tag, uint16_t index);
    std::string operand_list(uint8_t count, int depth);

    void index_pools();
    void decode_all();
    void collect_targets();
    void print_header();
    void print_pools();
    void print_code();
    void print_line(Line const& l);
    void print_raw(std::size_t start, std::size_t end);
    void print_bytes_directive(std::string const& directive, std::vector<uint8_t> const& bytes,
                               std::size_t chunk, bool with_offset);
    std::string target_text(uint16_t target) const;

    kqimage::ParsedImage m_parsed;
    std::size_t m_pos = 0;
    std::vector<Line> m_lines;
    std::set<std::size_t> m_targets;      // every jump target seen while scanning
    std::set<std::size_t> m_boundaries;   // line starts (and the end of the code)
    std::set<std::size_t> m_labels;       // targets of the decoded lines that are line starts
    std::vector<std::size_t> m_next_zero; // offset of the next zero byte at or after each offset
    std::string m_out;

    // First entry of each pool value, as kqasm's by-value lookup finds it.
    std::map<long long, std::size_t> m_first_int, m_first_long;
    std::unordered_map<uint32_t, std::size_t> m_first_single;
    std::map<std::string, std::size_t> m_first_literal;
    std::vector<std::string> m_single_texts;
};

// emplace keeps the entry already present, so among equal values the lowest index wins. With
// integer constants 5, 7, 5 the map holds 5 -> 0 and 7 -> 1; simple_operand then prints index 0 as
// #5 but index 2 as @8:2, since #5 would lead back to index 0.
void Disassembler::index_pools() {
    ProgramImage const& im = m_parsed.image;
    for (std::size_t i = 0; i < im.int_slots.size(); ++i)
        m_first_int.emplace(kqimage::slot_atol(im.int_slots[i], kqimage::int_slot_width), i);
    for (std::size_t i = 0; i < im.long_slots.size(); ++i)
        m_first_long.emplace(kqimage::slot_atol(im.long_slots[i], kqimage::long_slot_width), i);
    for (std::size_t i = 0; i < im.single_slots.size(); ++i) {
        float v = kqimage::single_constant_value(im.single_slots[i]);
        m_first_single.emplace(std::bit_cast<uint32_t>(v), i);
        // Pushed for every slot, even when the text is empty, so that m_single_texts stays
        // parallel to single_slots and can be indexed by the operand's index.
        m_single_texts.push_back(single_text(im.single_slots[i], v));
    }
    for (std::size_t i = 0; i < im.literals.size(); ++i) {
        auto const& d = im.literals[i];
        // A descriptor reaching past the literal text gets no entry. simple_operand repeats this
        // same test before calling at(), which would throw for a missing key; the two conditions
        // must stay alike. Widening the offset to size_t keeps the sum from wrapping.
        if (std::size_t{d.offset} + d.length > im.literal_text.size()) continue;
        std::string text(im.literal_text.begin() + d.offset, im.literal_text.begin() + d.offset + d.length);
        m_first_literal.emplace(text, i);
    }
}

// Turns a tag and index that have no further bytes into text. A constant is shown by value only if
// the index is in range and is the first entry with that value; in every other case the raw
// @tag:index form keeps the exact index.
std::string Disassembler::simple_operand(uint8_t tag, uint16_t index) {
    ProgramImage const& im = m_parsed.image;
    std::string raw = "@" + number(tag) + ":" + number(index);
    switch (tag) {
    case 2: return "$" + number(index);
    case 3: return "!" + number(index);
    case 6: return "%" + number(index);
    case 10: return "&" + number(index);
    case 32: return "t#" + number(index);
    case 33: return "t$" + number(index);
    case 34: return "t%" + number(index);
    case 8:
        if (index < im.int_slots.size()) {
            long long v = kqimage::slot_atol(im.int_slots[index], kqimage::int_slot_width);
            if (m_first_int.at(v) == index) return "#" + number(v);
        }
        return raw;
    case 12:
        if (index < im.long_slots.size()) {
            long long v = kqimage::slot_atol(im.long_slots[index], kqimage::long_slot_width);
            if (m_first_long.at(v) == index) return "#&" + number(v);
        }
        return raw;
    case 1:
        // An empty text means no spelling was found that reads back to the same bits, so the
        // constant can only be named by its index.
        if (index < im.single_slots.size() && !m_single_texts[index].empty()) {
            float v = kqimage::single_constant_value(im.single_slots[index]);
            if (m_first_single.at(std::bit_cast<uint32_t>(v)) == index) return "#!" + m_single_texts[index];
        }
        return raw;
    case 31:
        if (index < im.literals.size()) {
            auto const& d = im.literals[index];
            if (std::size_t{d.offset} + d.length <= im.literal_text.size()) {
                std::string text(im.literal_text.begin() + d.offset,
                                 im.literal_text.begin() + d.offset + d.length);
                if (m_first_literal.at(text) == index) return quote(text);
            }
        }
        return raw;
    default: return raw;
    }
}

// Reads count operands one after the other from the code, so the calls must run in list order.
// Elements are one level deeper than their owner and are read outside integer mode, even when the
// owner stands in an integer-mode record. A count of 0 gives "()".
std::string Disassembler::operand_list(uint8_t count, int depth) {
    std::string s = "(";
    for (int i = 0; i < count; ++i) {
        if (i) s += ", ";
        s += operand(false, depth + 1);
    }
    return s + ")";
}

// In an integer-mode record only the integer kinds are read in full: any other operand is
// its tag and index alone, and is printed raw so that kqasm writes just those 3 bytes.
std::string Disassembler::operand(bool int_mode, int depth) {
    if (depth > max_nesting) throw DecodeFail{};
    uint8_t tag = byte();
    uint16_t index = word();
    // These tags are followed by more than the 3 bytes of tag and index: the array-like ones by a
    // count byte and that many operands, 253 by its function's arguments. Missing one here would
    // leave the reader out of step with all the bytes after it.
    bool carries_extras = tag == 4 || tag == 5 || tag == 7 || tag == 11 || tag == 253;
    if (!carries_extras) return simple_operand(tag, index);
    // Returns before the count byte is read. Reading extras here would swallow bytes that belong
    // to the next operand or record.
    if (int_mode && tag != 7) return "@" + number(tag) + ":" + number(index);
    if (tag == 253) {
        // For a function, index is its code, and the number of arguments comes from the function
        // table, not from a count byte. An unknown code is printed raw with nothing further read;
        // a known function whose argument layout is not known fails the statement, since its
        // length cannot be told.
        FunctionInfo const* f = function_by_code(index);
        if (!f) return "@253:" + number(index);
        if (!layout_known(f->args)) throw DecodeFail{};
        std::string s(f->name);
        if (f->args.empty()) return s + "()";
        return s + operand_list(static_cast<uint8_t>(f->args.size()), depth);
    }
    // Indexed by tag. Only 4, 5, 7 and 11 can get here, as 253 has returned above and the other
    // tags went to simple_operand; the empty entries are just padding.
    static constexpr char const* prefix[] = {"", "", "", "", "!a", "$a", "", "%a", "", "", "", "&a"};
    std::string s = prefix[tag] + number(index);
    uint8_t count = byte();
    return s + operand_list(count, depth);
}

std::string Disassembler::record() {
    uint8_t op = byte();
    uint8_t mode = byte();
    uint8_t slot = byte();
    std::string name(operator_name(op));
    // An operator without a name is printed as its number, so an unknown code does not stop the
    // decoding.
    if (name.empty()) name = number(op);
    std::string mode_text = mode == 1 ? "i" : mode == 0 ? "f" : number(mode);
    // Only mode 1 selects integer mode; any other value, including one printed as a number, reads
    // its operands in full. The two operands are read in separate statements because their order
    // in the code matters.
    std::string left = operand(mode == 1, 0);
    std::string right = operand(mode == 1, 0);
    return "(" + name + " " + mode_text + " " + number(slot) + " " + left + " " + right + ")";
}

// Reads a lead byte, records up to the byte 254, then the result operand. Bytes 0, 254, 2, 0, 5
// have lead 0 and no records, and the operand is tag 2 with index 5, so the text is just $5. With
// lead 1 the same block becomes {lead=1 : $5}.
std::string Disassembler::block() {
    uint8_t lead = byte();
    std::vector<std::string> records;
    for (;;) {
        if (m_pos >= code().size()) throw DecodeFail{};
        // 254 is tested only where a record would start; the same value inside a record is
        // ordinary data. The check above is needed because this peek does not go through byte().
        if (code()[m_pos] == 254) break;
        records.push_back(record());
    }
    ++m_pos;
    std::string result = operand(false, 0);
    // The braces may be dropped only when both the lead and the records have nothing to show;
    // otherwise the short form would lose bytes.
    if (lead == 0 && records.empty()) return result;
    std::string s = "{";
    if (lead != 0) s += "lead=" + number(lead) + " ";
    for (auto const& r : records)
        s += r + " ";
    return s + ": " + result + "}";
}

// Reads the statement code, then one piece per letter of its table layout, advancing m_pos past
// all of it. On failure the partly built line is lost and m_pos stands somewhere inside the
// statement, so the caller must reposition. Needs m_next_zero to be filled first.
Line Disassembler::decode_statement() {
    Line l;
    l.start = m_pos;
    StatementInfo const* info = statement_by_code(byte());
    if (!info || !layout_known(info->layout)) throw DecodeFail{};
    l.mnemonic = info->mnemonic;
    for (char letter : info->layout) {
        Item it;
        switch (letter) {
        case 'E': it.text = block(); break;
        case 'O': it.text = operand(false, 0); break;
        case 'b': it.text = number(byte()); break;
        case 'w': it.text = number(word()); break;
        case 'T':
            it.is_target = true;
            // The skip word comes before the target word in the code, although the listing prints
            // the target first.
            it.skip = word();
            it.target = word();
            break;
        case 'D': {
            std::size_t zero = m_next_zero[m_pos];
            // After the terminating zero come two words, so the last byte needed is at zero + 4.
            // When no zero follows, m_next_zero gives the code size and this test fails too.
            if (zero + 4 >= code().size()) throw DecodeFail{};
            std::string text(code().begin() + static_cast<std::ptrdiff_t>(m_pos),
                             code().begin() + static_cast<std::ptrdiff_t>(zero));
            m_pos = zero + 1;
            it.is_data = true;
            it.text = quote(text);
            it.skip = word();
            it.target = word();
            break;
        }
        case 'M': {
            uint8_t tag = byte();
            uint16_t slot = word();
            uint8_t count = byte();
            static constexpr char const* prefix[] = {"", "", "", "", "!a", "$a", "", "%a", "", "", "", "&a"};
            bool named = tag == 4 || tag == 5 || tag == 7 || tag == 11;
            it.text = named ? prefix[tag] + number(slot) : "@" + number(tag) + ":" + number(slot);
            // The variable goes in before the blocks that follow it, giving items in code order.
            // This case pushes its own items, so it must continue past the common push_back below
            // or the variable would be listed twice.
            l.items.push_back(it);
            for (int i = 0; i < count; ++i)
                l.items.push_back(Item{block()});
            continue;
        }
        default: throw DecodeFail{};
        }
        l.items.push_back(it);
    }
    l.end = m_pos;
    return l;
}

// A first scan that decodes from every place where decoding fails one byte later, to learn
// the jump targets, so that raw stretches can end where the program jumps to.
void Disassembler::collect_targets() {
    m_pos = 0;
    while (m_pos < code().size()) {
        std::size_t start = m_pos;
        try {
            Line l = decode_statement();
            for (auto const& it : l.items)
                if (it.is_target && !it.is_data) m_targets.insert(it.target);
        } catch (DecodeFail const&) {
            m_pos = start + 1;
        }
    }
}

void Disassembler::decode_all() {
    // Filled from the back so that each lookup is a single step: an offset holding zero maps to
    // itself, any other to the answer of its successor. The extra entry at the end maps to the
    // code size, meaning no zero is left. It must be ready before collect_targets, which decodes
    // DATA.
    m_next_zero.assign(code().size() + 1, code().size());
    for (std::size_t i = code().size(); i-- > 0;)
        m_next_zero[i] = code()[i] == 0 ? i : m_next_zero[i + 1];
    collect_targets();
    m_pos = 0;
    while (m_pos < code().size()) {
        std::size_t start = m_pos;
        try {
            m_lines.push_back(decode_statement());
        } catch (DecodeFail const&) {
            // upper_bound gives a target strictly after start, so a raw line has at least one byte
            // and the loop always advances. If decoding fails at 20 with targets 8, 20 and 35,
            // bytes 20 to 34 become raw and decoding resumes at 35. Targets past the code are
            // clamped to its end.
            auto next = m_targets.upper_bound(start);
            std::size_t end = next == m_targets.end() ? code().size() : std::min(*next, code().size());
            Line raw;
            raw.start = start;
            raw.end = end;
            raw.raw = true;
            m_lines.push_back(raw);
            m_pos = end;
        }
        m_boundaries.insert(start);
    }
    // The end of the code counts as a boundary, so a jump to just after the last statement can
    // have a label.
    m_boundaries.insert(code().size());
    // Labels can be settled only now that all line starts are known, as a jump may go forward. A
    // target in the middle of a line gets no label and stays a number.
    for (auto const& l : m_lines)
        for (auto const& it : l.items)
            if (it.is_target && !it.is_data && m_boundaries.count(it.target)) m_labels.insert(it.target);
}

std::string Disassembler::target_text(uint16_t target) const {
    if (m_labels.count(target)) return label_name(target);
    return number(target);
}

void Disassembler::print_bytes_directive(std::string const& directive, std::vector<uint8_t> const& bytes,
                                         std::size_t chunk, bool with_offset) {
    // Writes one directive per chunk, the last possibly shorter. With offsets, chunks that are all
    // zero are left out, because each remaining line states its own place. Without offsets nothing
    // may be left out, since position follows only from the order of the lines.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        std::size_t n = std::min(chunk, bytes.size() - at);
        if (with_offset && std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n),
                                       [](uint8_t b) { return b == 0; }))
            continue;
        std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        m_out += directive + " " + (with_offset ? number(static_cast<long long>(at)) + " " : "") +
                 quote(text) + "\n";
    }
}

void Disassembler::print_header() {
    ProgramImage const& im = m_parsed.image;
    m_out += "; kqdis listing of a program file of " + number(static_cast<long long>(m_parsed.file_size)) +
             " bytes\n";
    if (!m_parsed.complete) m_out += "; malformed: " + m_parsed.problem + "\n";
    print_bytes_directive(".prefix", im.prefix, 32, true);
    std::string title(im.title.begin(), im.title.end());
    while (!title.empty() && title.back() == '\0')
        title.pop_back();
    m_out += ".title " + quote(title) + "\n";
    m_out += ".window " + number(im.leftcol) + " " + number(im.toprow) + " " + number(im.rightcol) + " " +
             number(im.bottomrow) + "\n";
    m_out += ".cell " + number(im.cell_width()) + " " + number(im.cell_height()) + "\n";
    m_out += ".common int=" + number(im.endcomint) + " long=" + number(im.endcomlong) +
             " single=" + number(im.endcomfloat) + " array=" + number(im.endcomarray) +
             " string=" + number(im.endcomstring) + "\n";
    m_out += ".vars int=" + number(im.nint) + " long=" + number(im.nlong) + " single=" + number(im.nsingle) +
             " string=" + number(im.nstring) + "\n";
    if (im.reserved != 0) m_out += ".reserved " + number(im.reserved) + "\n";
}

void Disassembler::print_pools() {
    ProgramImage const& im = m_parsed.image;
    // The constant directives carry the slot's own text rather than its value, so unusual
    // spellings survive; the index and value after the semicolon are only for the reader.
    m_out += "; integer constants: " + number(static_cast<long long>(im.int_slots.size())) + "\n";
    for (std::size_t i = 0; i < im.int_slots.size(); ++i)
        m_out += ".iconst " + quote(trim_slot(im.int_slots[i])) + "    ; " +
                 number(static_cast<long long>(i)) + " = " +
                 number(kqimage::int_constant_value(im.int_slots[i])) + "\n";
    m_out += "; long constants: " + number(static_cast<long long>(im.long_slots.size())) + "\n";
    for (std::size_t i = 0; i < im.long_slots.size(); ++i)
        m_out += ".lconst " + quote(trim_slot(im.long_slots[i])) + "    ; " +
                 number(static_cast<long long>(i)) + " = " +
                 number(kqimage::long_constant_value(im.long_slots[i])) + "\n";
    m_out += "; single constants: " + number(static_cast<long long>(im.single_slots.size())) + "\n";
    for (std::size_t i = 0; i < im.single_slots.size(); ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g",
                      static_cast<double>(kqimage::single_constant_value(im.single_slots[i])));
        m_out += ".fconst " + quote(trim_slot(im.single_slots[i])) + "    ; " +
                 number(static_cast<long long>(i)) + " = " + buf + "\n";
    }

    m_out += "; string literals: " + number(static_cast<long long>(im.literals.size())) + ", text of " +
             number(static_cast<long long>(im.literal_text.size())) + " bytes\n";
    // Counts the literal text already covered by .literal lines. Only a descriptor that starts
    // exactly there, has zero extra bytes and fits in the text can be written as .literal. For
    // (offset, length) pairs (0,3), (3,2), (0,3) the first two are literals, moving cursor to 3
    // and 5; the third becomes .litdesc and leaves cursor alone.
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < im.literals.size(); ++i) {
        auto const& d = im.literals[i];
        std::string comment = "    ; " + number(static_cast<long long>(i));
        if (d.offset == cursor && d.byte0 == 0 && d.byte3 == 0 &&
            cursor + d.length <= im.literal_text.size()) {
            std::string text(im.literal_text.begin() + d.offset,
                             im.literal_text.begin() + d.offset + d.length);
            m_out += ".literal " + quote(text) + comment + "\n";
            cursor += d.length;
        } else {
            m_out += ".litdesc " + number(d.offset) + " " + number(d.length) + " " + number(d.byte0) + " " +
                     number(d.byte3) + comment + "\n";
        }
    }
    // Text that no .literal line covered is written out here, including text that only .litdesc
    // entries refer to.
    if (cursor < im.literal_text.size())
        print_bytes_directive(
            ".littext",
            std::vector<uint8_t>(im.literal_text.begin() + static_cast<std::ptrdiff_t>(cursor),
                                 im.literal_text.end()),
            48, false);
    if (!im.descriptor_extra.empty()) print_bytes_directive(".litextra", im.descriptor_extra, 48, false);
}

// Splits the range into lines of at most 16 decimal bytes, each with its own offset. The inner
// bound keeps the last line from running into the next statement.
void Disassembler::print_raw(std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; at += 16) {
        std::string s = "    .bytes";
        for (std::size_t i = at; i < std::min(end, at + 16); ++i)
            s += " " + number(code()[i]);
        m_out += with_offset(s, at);
    }
}

void Disassembler::print_line(Line const& l) {
    // Labels are only made for line starts, so checking l.start is enough; a raw line can have one
    // too, and it must be written before its bytes.
    if (m_labels.count(l.start)) m_out += label_name(l.start) + ":\n";
    if (l.raw) return print_raw(l.start, l.end);
    std::string s = "    " + l.mnemonic;
    bool first = true;
    for (auto const& it : l.items) {
        s += first ? " " : ", ";
        first = false;
        if (it.is_data) {
            s += it.text;
            // A skip word or link is printed only when it differs from the default, zero or the
            // automatic chain, so that no value in the code goes unmentioned.
            if (it.skip) s += " skip=" + number(it.skip);
            if (it.explicit_link) s += " link=" + number(it.target);
        } else if (it.is_target) {
            s += target_text(it.target);
            if (it.skip) s += " skip=" + number(it.skip);
        } else {
            s += it.text;
        }
    }
    m_out += with_offset(s, l.start);
}

void Disassembler::print_code() {
    ProgramImage const& im = m_parsed.image;
    // The automatic DATA chain: each DATA statement links to the next one, the last to 0.
    std::vector<std::size_t> data_lines;
    // Raw lines are passed over, so DATA bytes that could not be decoded take no part in the
    // chain.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i].raw && !m_lines[i].items.empty() && m_lines[i].items[0].is_data)
            data_lines.push_back(i);
    for (std::size_t k = 0; k < data_lines.size(); ++k) {
        Line& l = m_lines[data_lines[k]];
        // Links hold the start of the next DATA statement. With DATA at 10 and 40, link 40 in the
        // first and 0 in the second are automatic; any other value is marked explicit. This must
        // be done before print_line runs below.
        std::size_t next = k + 1 < data_lines.size() ? m_lines[data_lines[k + 1]].start : 0;
        Item& it = l.items[0];
        it.explicit_link = it.target != next;
    }
    // Unlike the links, the first-DATA field points one byte past the statement start, at the text
    // itself: DATA at 10 gives 11. Without DATA the expected value is 0.
    uint32_t auto_first = data_lines.empty() ? 0 : static_cast<uint32_t>(m_lines[data_lines[0]].start + 1);
    if (im.firstdata != auto_first) m_out += ".firstdata " + number(im.firstdata) + "\n";

    std::string counts;
    // Only the counts that are present in the image are written, and the .count line is left out
    // when there are none.
    auto add_count = [&](char const* key, std::optional<uint32_t> const& v) {
        if (v) counts += std::string(" ") + key + "=" + number(*v);
    };
    add_count("int", im.int_count);
    add_count("long", im.long_count);
    add_count("single", im.single_count);
    add_count("littext", im.literal_text_length);
    add_count("litdesc", im.descriptor_length);
    add_count("code", im.code_length);
    if (!counts.empty()) m_out += ".count" + counts + "\n";
    if (m_parsed.code_length_negative) m_out += "; the code length reads as negative: no code is loaded\n";

    m_out += "; code: " + number(static_cast<long long>(code().size())) + " bytes, first DATA at " +
             number(kqimage::field_signed(im.firstdata)) + "\n";
    for (auto const& l : m_lines)
        print_line(l);
    // No line starts at the end of the code, so print_line never writes this label; a jump there
    // would otherwise name a label that is not defined.
    if (m_labels.count(code().size())) m_out += label_name(code().size()) + ":\n";
    if (!im.tail.empty()) {
        m_out += "; bytes after the code, not read by the loader\n";
        print_bytes_directive(".tail", im.tail, 32, false);
    }
    if (im.truncate_at) m_out += ".truncate " + number(static_cast<long long>(*im.truncate_at)) + "\n";
}

// Decoding comes first because printing depends on the finished lines and labels. The print calls
// then fix the order of the listing: header, pools, code.
std::string Disassembler::run() {
    decode_all();
    print_header();
    print_pools();
    print_code();
    return m_out;
}

} // namespace

// Code that cannot be decoded does not raise DecodeFail to the caller: both scans catch it and the
// bytes end up as raw lines. A fresh object per call keeps listings independent.
std::string disassemble(std::vector<uint8_t> const& program_file_bytes) {
    Disassembler d(program_file_bytes);
    return d.run();
}

} // namespace kqasm
