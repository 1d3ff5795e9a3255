// kqasm: listing -> program file. One pass over the lines writes the code and fills the
// constant and literal pools in order of first use; jump targets naming labels are patched
// when all lines are read, and the DATA statements are chained last.
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "tools/lib/image_builder.h"
#include "tools/lib/kqasm.h"
#include "tools/lib/listing_cursor.h"
#include "tools/lib/operators.h"
#include "tools/lib/tables.h"

namespace kqasm {

namespace {

using kqimage::ProgramImage;

// Bounds the recursion through operand(): each level of subscripts or arguments adds one, so
// depths 0 to 64 pass and 65 is refused.
constexpr int max_nesting = 64;
constexpr std::size_t max_code = 32767; // longer code reads as a negative length

// The values index m_highest and m_vars, so their order has to match the names read by .vars and
// the header fields listed in finish().
enum VarKind { var_int, var_long, var_single, var_string };

// A two-byte jump target written as zeros until all labels are known. finish() fills the bytes at
// offset at; line and column say where the label was used, for the error if it is never defined.
struct Fixup {
    std::size_t at;
    std::string label;
    int line, column;
};

// Offsets of one DATA statement, kept for the chaining in finish(): the statement byte and the
// first of the two link bytes. A link given in the listing is left as it is.
struct DataStatement {
    std::size_t opcode_at;
    std::size_t link_at;
    bool explicit_link;
};

// The first entry of each value in a pool, as a linear search from entry 0 would find it.
// Entries are only ever appended, so the index grows along with the pool.
template <class Key> class PoolIndex {
  public:
    // Indexes the entries added since the last call, then looks up the key. An entry is read only
    // once, so key_of must go on giving the same key for it while the index is in use.
    template <class Entry, class KeyOf>
    std::optional<uint16_t> find(std::vector<Entry> const& pool, Key const& key, KeyOf key_of) {
        // emplace() leaves an existing key alone, so the lowest index wins: if entries 0 and 2
        // both hold 5, a search for 5 gives 0.
        for (; m_indexed < pool.size(); ++m_indexed)
            m_first.emplace(key_of(pool[m_indexed]), static_cast<uint16_t>(m_indexed));
        auto it = m_first.find(key);
        if (it == m_first.end()) return std::nullopt;
        return it->second;
    }

  private:
    std::map<Key, uint16_t> m_first;
    std::size_t m_indexed = 0;
};

// Holds the state of one assembly, so an object serves for a single run(). The operand methods
// append to m_img.code while they read, which makes the order of calls the order of bytes. Counts
// and skipped words that come too late for this are written as zeros and patched afterwards, by
// offset and not by pointer, because the vector may move when it grows.
class Assembler {
  public:
    std::vector<uint8_t> run(std::string const& listing);

  private:
    void line(Cursor& c);
    void directive(Cursor& c);
    bool header_directive(Cursor& c, std::string const& word);
    bool pool_directive(Cursor& c, std::string const& word);
    bool code_directive(Cursor& c, std::string const& word);
    void statement(Cursor& c, StatementInfo const& info);
    void item(Cursor& c, char letter);
    void block(Cursor& c);
    void record(Cursor& c);
    void operand(Cursor& c, bool int_mode, int depth);
    void constant(Cursor& c, std::size_t start);
    void variable(Cursor& c, std::size_t start, bool int_mode, int depth);
    void function(Cursor& c, std::size_t start, bool int_mode, int depth);
    void raw_operand(Cursor& c);
    void jump(Cursor& c);
    void target_word(Cursor& c);
    void data(Cursor& c);
    void dim(Cursor& c);
    void byte_list(Cursor& c, std::vector<uint8_t>& out);
    void slot_directive(Cursor& c, std::vector<std::string>& slots, std::size_t width);
    void finish();

    uint16_t int_constant(Cursor& c, std::size_t start, long long value);
    uint16_t long_constant(Cursor& c, std::size_t start, long long value);
    uint16_t single_constant(Cursor& c, std::size_t start, std::string_view text);
    uint16_t literal(Cursor& c, std::size_t start, std::string const& text);

    void emit(uint8_t b) { m_img.code.push_back(b); }
    // The high byte goes first: 258 is written as 1, 2.
    void emit_word(uint16_t w) {
        emit(static_cast<uint8_t>(w >> 8));
        emit(static_cast<uint8_t>(w));
    }
    void emit_operand(uint8_t tag, uint16_t index) {
        emit(tag);
        emit_word(index);
    }
    // Keeps the highest number, not how many variables there are: %1 and %5 leave 5. Array
    // elements and raw @tag:index operands do not pass through here.
    void note_variable(VarKind kind, long long n) {
        if (n > m_highest[kind]) m_highest[kind] = n;
    }

    ProgramImage m_img;
    // Maps each label to the code offset at which it was defined.
    std::map<std::string, std::size_t> m_labels;
    std::vector<Fixup> m_fixups;
    std::vector<DataStatement> m_data;
    // Highest scalar number per VarKind; 0 also stands for a kind that was not used.
    std::array<long long, 4> m_highest{0, 0, 0, 0};
    // Values given by .vars, which take the place of those in m_highest.
    std::array<std::optional<uint32_t>, 4> m_vars;
    std::optional<uint32_t> m_firstdata;
    PoolIndex<long long> m_ints, m_longs;
    PoolIndex<uint32_t> m_singles;
    PoolIndex<std::optional<std::string>> m_literals;
    // Size of the literal text at the last lookup, by which literal() notices that text was added.
    std::size_t m_literal_text_indexed = 0;
    bool m_descriptors_past_text = false;
    // The first line after which the code was longer than max_code, or 0. The error waits for
    // finish(), because a .count directive further down may still set the code length explicitly.
    int m_long_code_line = 0;
};

std::vector<uint8_t> Assembler::run(std::string const& listing) {
    int number = 0;
    std::size_t begin = 0;
    // With <= the text after the last line break counts as a line even if it is empty: "a\n" has
    // size 2 and yields "a" and an empty line, then begin is 3 and the loop ends.
    while (begin <= listing.size()) {
        std::size_t end = listing.find('\n', begin);
        if (end == std::string::npos) end = listing.size();
        std::string_view text(listing.data() + begin, end - begin);
        // Accepts listings with CRLF line ends.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        Cursor c(text, ++number);
        line(c);
        if (m_img.code.size() > max_code && m_long_code_line == 0) m_long_code_line = number;
        begin = end + 1;
    }
    finish();
    return m_img.build();
}

// Reads an optional label, then at most one statement or directive. The first word may be a label
// or a statement, and only the ':' after it tells which.
void Assembler::line(Cursor& c) {
    if (c.at_end()) return;
    if (c.peek() == '.') return directive(c);
    std::size_t start = c.pos();
    std::string word = c.name();
    if (word.empty()) c.fail("expected a label, a statement or a directive");
    if (c.peek() == ':') {
        c.advance();
        // A label stands for the offset of the next byte to be written. Several labels may share
        // an offset, but a name can be defined only once.
        if (!m_labels.emplace(word, m_img.code.size()).second)
            c.fail_at(start, "label '" + word + "' is defined twice");
        if (c.at_end()) return;
        if (c.peek() == '.') return directive(c);
        start = c.pos();
        word = c.name();
        if (word.empty()) c.fail("expected a statement after the label");
    }
    StatementInfo const* info = statement_by_name(word);
    if (!info) c.fail_at(start, "unknown statement '" + word + "'");
    // Checked before statement() writes anything, since a statement byte without its operands
    // would be useless.
    if (!layout_known(info->layout))
        c.fail_at(start,
                  "the operands of " + word + " are not known to kqasm; write the statement with .bytes");
    statement(c, *info);
}

// Writes the statement byte, then one operand for each letter of the layout. The commas exist only
// in the listing.
void Assembler::statement(Cursor& c, StatementInfo const& info) {
    emit(info.code);
    bool first = true;
    for (char letter : info.layout) {
        if (!first) c.expect(',', "',' and the next operand of " + std::string(info.mnemonic));
        first = false;
        item(c, letter);
        if (letter == 'M') break; // DIM takes the rest of the line
    }
    if (!c.at_end()) c.fail("unexpected text after the operands of " + std::string(info.mnemonic));
}

void Assembler::item(Cursor& c, char letter) {
    switch (letter) {
    case 'E': return block(c);
    case 'T': return jump(c);
    case 'O': return operand(c, false, 0);
    case 'b': return emit(static_cast<uint8_t>(c.number(0, 255, "a byte")));
    // Signed and unsigned spellings are both accepted: -1 and 65535 give the same bytes 255, 255.
    case 'w': return emit_word(static_cast<uint16_t>(c.number(-32768, 65535, "a word")));
    case 'D': return data(c);
    case 'M': return dim(c);
    default: c.fail(std::string("layout letter '") + letter + "' is not known to kqasm");
    }
}

// { [lead=N] (record) ... : result } or a bare operand (lead 0, no records).
void Assembler::block(Cursor& c) {
    if (!c.accept('{')) {
        // A bare operand gets the same bytes as the form { : operand }: lead 0, no records, and
        // 254 in front of the result.
        emit(0);
        emit(254);
        return operand(c, false, 0);
    }
    uint8_t lead = 0;
    if (c.accept_key("lead")) lead = static_cast<uint8_t>(c.number(0, 255, "the lead byte"));
    emit(lead);
    // Takes any number of records, none included. The 254 written after them stands where the next
    // operator code would be, which is how the end of the records can be recognised.
    for (;;) {
        c.skip_space();
        if (c.peek() == '(') {
            record(c);
        } else if (c.peek() == ':') {
            break;
        } else {
            c.fail("expected a record '(' or ':' and the result operand");
        }
    }
    c.advance();
    emit(254);
    operand(c, false, 0);
    c.expect('}', "'}' after the result operand");
}

// (operator mode slot left right)
void Assembler::record(Cursor& c) {
    c.expect('(', "'('");
    c.skip_space();
    std::size_t start = c.pos();
    // Operator symbols are tried first; a number is then taken as the code itself.
    std::optional<uint8_t> code = operator_code_at(c);
    if (!code) {
        if (!c.number_follows())
            c.fail_at(start, "expected an operator (+ - * / \\ ^ < = > <= >= <> OR AND or a code)");
        code = static_cast<uint8_t>(c.number(0, 255, "an operator code"));
        if (*code == 254) c.fail_at(start, "254 ends an expression and cannot be an operator");
    }
    emit(*code);
    uint8_t mode;
    // Only mode 1, written as i or as the number, turns on the integer-mode checks for both
    // operands. Other mode bytes are treated like f.
    if (c.accept_word("i")) {
        mode = 1;
    } else if (c.accept_word("f")) {
        mode = 0;
    } else {
        mode = static_cast<uint8_t>(c.number(0, 255, "the mode (i, f or a byte)"));
    }
    emit(mode);
    emit(static_cast<uint8_t>(c.number(0, 255, "the result slot")));
    operand(c, mode == 1, 0);
    operand(c, mode == 1, 0);
    c.expect(')', "')' after the right operand");
}

// Chooses the form by the first character and appends the operand's bytes. int_mode does not
// change those bytes; it only rules out array elements other than % ones and functions with
// arguments. depth counts the subscript and argument lists around the operand.
void Assembler::operand(Cursor& c, bool int_mode, int depth) {
    if (depth > max_nesting) c.fail("operands nested too deeply");
    c.skip_space();
    std::size_t start = c.pos();
    char ch = c.peek();
    if (ch == '"') {
        std::string text = c.quoted();
        return emit_operand(31, literal(c, start, text));
    }
    if (ch == '#') return constant(c, start);
    if (ch == '@') return raw_operand(c);
    if (ch == '%' || ch == '!' || ch == '&' || ch == '$') return variable(c, start, int_mode, depth);
    // Has to come before the test for a name, because a temporary such as t%3 also starts with a
    // letter.
    if ((ch == 't' || ch == 'T') && (c.peek(1) == '%' || c.peek(1) == '#' || c.peek(1) == '$')) {
        char kind = c.peek(1);
        c.advance(2);
        uint16_t n = static_cast<uint16_t>(c.number(0, 65535, "a temporary number"));
        return emit_operand(kind == '%' ? 34 : kind == '#' ? 32 : 33, n);
    }
    if (is_name_start(ch)) return function(c, start, int_mode, depth);
    c.fail("expected an operand");
}

void Assembler::constant(Cursor& c, std::size_t start) {
    c.advance(); // '#'
    if (c.peek() == '&') {
        c.advance();
        // Both bounds are 15 characters long when written out, the minus sign included.
        long long v = c.number(-99999999999999, 999999999999999, "a long constant");
        return emit_operand(12, long_constant(c, start, v));
    }
    if (c.peek() == '!') {
        c.advance();
        std::string_view text = c.token();
        return emit_operand(1, single_constant(c, start, text));
    }
    // Both bounds are ten characters long, the minus sign included.
    long long v = c.number(-999999999, 9999999999, "an integer constant");
    emit_operand(8, int_constant(c, start, v));
}

void Assembler::variable(Cursor& c, std::size_t start, bool int_mode, int depth) {
    char prefix = c.peek();
    c.advance();
    // The letter marks an array only with a digit right behind it, as in %a0.
    bool array = (c.peek() == 'a' || c.peek() == 'A') && c.peek(1) >= '0' && c.peek(1) <= '9';
    if (!array) {
        long long n = c.number(0, 65535, "a variable number");
        switch (prefix) {
        case '%': note_variable(var_int, n); return emit_operand(6, static_cast<uint16_t>(n));
        case '&': note_variable(var_long, n); return emit_operand(10, static_cast<uint16_t>(n));
        case '!': note_variable(var_single, n); return emit_operand(3, static_cast<uint16_t>(n));
        default: note_variable(var_string, n); return emit_operand(2, static_cast<uint16_t>(n));
        }
    }
    c.advance(); // 'a'
    uint8_t tag = prefix == '%' ? 7 : prefix == '&' ? 11 : prefix == '!' ? 4 : 5;
    if (int_mode && tag != 7)
        c.fail_at(start, "an integer-mode record reads this element without its subscripts; write @" +
                             std::to_string(tag) + ":slot or use mode f");
    uint16_t slot = static_cast<uint16_t>(c.number(0, 65535, "an array slot"));
    emit_operand(tag, slot);
    // The count byte precedes the subscripts, so its place is held by 0 until they are read.
    // %a0(%1) becomes 7, 0, 0, 1, 6, 0, 1: tag, slot, count, then the subscript with its own tag
    // and number.
    std::size_t count_at = m_img.code.size();
    emit(0);
    if (c.peek() != '(') c.fail("an array element needs its subscripts in parentheses, e.g. %a0(%1)");
    c.advance();
    int count = 0;
    if (!c.accept(')')) {
        do {
            // Subscripts are read with integer mode off, whatever the mode of the element itself.
            operand(c, false, depth + 1);
            ++count;
        } while (c.accept(','));
        c.expect(')', "')' after the subscripts");
    }
    if (count > 255) c.fail_at(start, "more than 255 subscripts");
    m_img.code[count_at] = static_cast<uint8_t>(count);
}

// Writes tag 253 and the function's code, then the arguments one after another. Unlike for
// subscripts no count is written, so a wrong number of arguments is refused wherever the table
// knows the layout.
void Assembler::function(Cursor& c, std::size_t start, bool int_mode, int depth) {
    std::string word = c.name();
    FunctionInfo const* f = function_by_name(word);
    if (!f) c.fail_at(start, "unknown function or operand '" + word + "'");
    emit_operand(253, f->code);
    int count = 0;
    if (c.peek() == '(') {
        c.advance();
        if (!c.accept(')')) {
            // Empty parentheses are fine in integer mode too, as they add no bytes.
            if (int_mode)
                c.fail_at(start,
                          "an integer-mode record reads this function without its arguments; write @253:" +
                              std::to_string(f->code) + " or use mode f");
            do {
                operand(c, false, depth + 1);
                ++count;
            } while (c.accept(','));
            c.expect(')', "')' after the arguments");
        }
    }
    if (layout_known(f->args) && count != static_cast<int>(f->args.size()))
        c.fail_at(start, word + " takes " + std::to_string(f->args.size()) + " argument(s), not " +
                             std::to_string(count));
}

// @tag:index, exactly three bytes.
void Assembler::raw_operand(Cursor& c) {
    c.advance();
    uint8_t tag = static_cast<uint8_t>(c.number(0, 255, "the tag"));
    if (c.peek() != ':') c.fail("expected ':' and the index after the tag");
    c.advance();
    uint16_t index = static_cast<uint16_t>(c.number(-32768, 65535, "the index"));
    emit_operand(tag, index);
}

// target [skip=N]: 2 skipped bytes, then the target.
void Assembler::jump(Cursor& c) {
    // The skipped word comes before the target in the code but after it in the listing, so it is
    // written as 0 and patched if skip= follows.
    std::size_t skip_at = m_img.code.size();
    emit_word(0);
    target_word(c);
    if (c.accept_key("skip")) {
        uint16_t skip = static_cast<uint16_t>(c.number(-32768, 65535, "the skipped word"));
        m_img.code[skip_at] = static_cast<uint8_t>(skip >> 8);
        m_img.code[skip_at + 1] = static_cast<uint8_t>(skip);
    }
}

// Writes two bytes either way: a number directly, a label as zeros plus a Fixup, even when the
// label is already defined. The stored column counts from 1, hence the + 1.
void Assembler::target_word(Cursor& c) {
    c.skip_space();
    if (c.number_follows()) return emit_word(static_cast<uint16_t>(c.number(0, 65535, "a code offset")));
    std::size_t start = c.pos();
    std::string label = c.name();
    if (label.empty()) c.fail("expected a label or a code offset");
    m_fixups.push_back({m_img.code.size(), label, c.line(), static_cast<int>(start) + 1});
    emit_word(0);
}

// DATA "text" [skip=N] [link=target]: the text, a zero byte, 2 skipped bytes, the link.
void Assembler::data(Cursor& c) {
    c.skip_space();
    std::size_t start = c.pos();
    // statement() has just written the statement byte, so it is the last one in the code. This
    // holds only while D is the first letter of its layout.
    std::size_t opcode_at = m_img.code.size() - 1;
    std::string text = c.quoted();
    if (text.find('\0') != std::string::npos)
        c.fail_at(start, "DATA text cannot hold a zero byte (it ends the text)");
    for (char ch : text)
        emit(static_cast<uint8_t>(ch));
    emit(0);
    std::size_t skip_at = m_img.code.size();
    emit_word(0);
    // The link bytes come next. skip= only patches bytes already written, so link_at is right in
    // whichever order the two keys appear.
    DataStatement d{opcode_at, m_img.code.size(), false};
    bool have_skip = false;
    // Each key is accepted once; a second one ends the loop and is left for statement() to reject.
    for (;;) {
        if (!have_skip && c.accept_key("skip")) {
            auto skip = static_cast<uint16_t>(c.number(-32768, 65535, "the skipped word"));
            m_img.code[skip_at] = static_cast<uint8_t>(skip >> 8);
            m_img.code[skip_at + 1] = static_cast<uint8_t>(skip);
            have_skip = true;
        } else if (!d.explicit_link && c.accept_key("link")) {
            target_word(c);
            d.explicit_link = true;
        } else {
            break;
        }
    }
    if (!d.explicit_link) emit_word(0); // filled in when the DATA statements are chained
    // Listing order is kept, since it becomes the order of the chain.
    m_data.push_back(d);
}

// DIM %aN, block, block ... : element tag from the prefix, slot, count, one block per dimension.
void Assembler::dim(Cursor& c) {
    c.skip_space();
    std::size_t start = c.pos();
    uint8_t tag;
    uint16_t slot;
    char prefix = c.peek();
    // The @tag:slot form can write any tag byte, while a prefix leads to one of the four array
    // tags.
    if (prefix == '@') {
        c.advance();
        tag = static_cast<uint8_t>(c.number(0, 255, "the element tag"));
        if (c.peek() != ':') c.fail("expected ':' and the slot after the tag");
        c.advance();
        slot = static_cast<uint16_t>(c.number(0, 65535, "the array slot"));
    } else {
        bool ok = (prefix == '%' || prefix == '!' || prefix == '&' || prefix == '$') &&
                  (c.peek(1) == 'a' || c.peek(1) == 'A');
        if (!ok) c.fail("expected an array such as %a0, !a1, &a2 or $a3");
        c.advance(2);
        tag = prefix == '%' ? 7 : prefix == '&' ? 11 : prefix == '!' ? 4 : 5;
        slot = static_cast<uint16_t>(c.number(0, 65535, "the array slot"));
    }
    emit(tag);
    emit_word(slot);
    // The number of dimensions is patched in after the blocks, which differ in length.
    std::size_t count_at = m_img.code.size();
    emit(0);
    int count = 0;
    while (c.accept(',')) {
        block(c);
        ++count;
    }
    if (count > 255) c.fail_at(start, "more than 255 dimensions");
    m_img.code[count_at] = static_cast<uint8_t>(count);
}

// Returns the index of a slot with this value and adds one only if there is none. Slots are
// compared as numbers, not as text, so one written earlier by .iconst is reused if it reads as the
// same value.
uint16_t Assembler::int_constant(Cursor& c, std::size_t start, long long value) {
    auto& slots = m_img.int_slots;
    if (auto found = m_ints.find(slots, value, [](std::string const& s) {
            return kqimage::slot_atol(s, kqimage::int_slot_width);
        }))
        return *found;
    // An operand has 16 bits for the index, so only slots 0 to 65535 can be reached.
    if (slots.size() >= 65536) c.fail_at(start, "more than 65536 integer constants");
    return m_img.add_int(std::to_string(value));
}

// Works like int_constant() on a pool of its own; a number used in both forms takes a slot in
// each.
uint16_t Assembler::long_constant(Cursor& c, std::size_t start, long long value) {
    auto& slots = m_img.long_slots;
    if (auto found = m_longs.find(slots, value, [](std::string const& s) {
            return kqimage::slot_atol(s, kqimage::long_slot_width);
        }))
        return *found;
    if (slots.size() >= 65536) c.fail_at(start, "more than 65536 long constants");
    return m_img.add_long(std::to_string(value));
}

// The slot keeps the text as written when it fits; otherwise the shortest text that gives
// the same single.
uint16_t Assembler::single_constant(Cursor& c, std::size_t start, std::string_view text) {
    std::string s(text);
    if (!kqimage::is_decimal_number(s))
        c.fail_at(start, "bad single constant '" + s + "' (sign, digits, a point and an exponent)");
    double d = kqimage::slot_atof(s, s.size());
    // The key is the bit pattern, so 0 and -0 are kept apart, while 1 and 1.0 share the slot of
    // whichever came first, in its spelling.
    uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(d));
    auto& slots = m_img.single_slots;
    if (auto found = m_singles.find(slots, bits, [](std::string const& slot) {
            return std::bit_cast<uint32_t>(kqimage::single_constant_value(slot));
        }))
        return *found;
    if (slots.size() >= 65536) c.fail_at(start, "more than 65536 single constants");
    if (s.size() > kqimage::single_slot_width) {
        float f = static_cast<float>(d);
        // Nine significant digits are enough to restore any finite single, and fewer are tried
        // first. 0.10000000000000 is too long for a slot, but six digits already give 0.1, which
        // reads back as the same single.
        for (int digits = 6; digits <= 9; ++digits) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
            s = buf;
            if (static_cast<float>(kqimage::slot_atof(buf, sizeof buf)) == f) break;
        }
        // Even the shortened text can be too long: -1.23456789e-10 takes 15 characters. It is
        // refused, not cut.
        if (s.size() > kqimage::single_slot_width)
            c.fail_at(start, "single constant does not fit its 13-character slot");
    }
    return m_img.add_single(s);
}

uint16_t Assembler::literal(Cursor& c, std::size_t start, std::string const& text) {
    auto const& buf = m_img.literal_text;
    // A descriptor that runs past the text may come to fit when text is appended: then the
    // index is built again.
    if (m_literal_text_indexed != buf.size() && m_descriptors_past_text) {
        m_literals = {};
        m_descriptors_past_text = false;
    }
    m_literal_text_indexed = buf.size();
    // Gives the text a descriptor refers to, as the key of the index. A descriptor that reaches
    // past the text gets an empty optional, which equals no requested text, and sets the flag that
    // has the index rebuilt later.
    auto text_of = [&](kqimage::LiteralDescriptor const& d) {
        if (std::size_t{d.offset} + d.length > buf.size()) {
            m_descriptors_past_text = true;
            return std::optional<std::string>();
        }
        return std::optional<std::string>(
            std::string(buf.begin() + d.offset, buf.begin() + d.offset + d.length));
    };
    if (auto found = m_literals.find(m_img.literals, std::optional<std::string>(text), text_of))
        return *found;
    // A descriptor has two words and two single bytes, six bytes in all: 10922 of them take 65532
    // bytes, and one more would pass 65535.
    if (m_img.literals.size() >= 10922)
        c.fail_at(start, "more literals than the 65535-byte descriptor table holds");
    if (buf.size() + text.size() > 65535) c.fail_at(start, "the literal text passes 65535 bytes");
    return m_img.add_literal(text);
}

// Reads numbers and quoted strings up to the end of the line. Commas are optional, and an empty
// list or a trailing comma is accepted.
void Assembler::byte_list(Cursor& c, std::vector<uint8_t>& out) {
    for (;;) {
        c.accept(',');
        if (c.at_end()) return;
        if (c.peek() == '"') {
            std::string s = c.quoted();
            out.insert(out.end(), s.begin(), s.end());
        } else {
            out.push_back(static_cast<uint8_t>(c.number(0, 255, "a byte")));
        }
    }
}

// key=value pairs in any order (commas between them are optional); set(k, value) stores the
// value of the k-th name.
template <std::size_t N, class Set>
void key_values(Cursor& c, std::array<char const*, N> const& names, Set set) {
    while (!c.at_end()) {
        c.accept(',');
        bool found = false;
        // set() receives the position of the name, so callers must list names and destinations in
        // the same order. If a key is repeated, set() is called again with the later value.
        for (std::size_t k = 0; k < N && !found; ++k) {
            if (!c.accept_key(names[k])) continue;
            set(k, static_cast<uint32_t>(c.number(-2147483648LL, 4294967295LL, names[k])));
            found = true;
        }
        if (!found) {
            std::string expected;
            for (auto const* n : names)
                expected += std::string(expected.empty() ? "" : " ") + n + "=";
            c.fail("expected one of " + expected);
        }
    }
}

// Adds a slot even if an equal one exists, so the indexes follow the order of the directives, and
// keeps the text exactly as written.
void Assembler::slot_directive(Cursor& c, std::vector<std::string>& slots, std::size_t width) {
    c.skip_space();
    std::size_t start = c.pos();
    std::string text = c.quoted();
    if (text.size() > width) c.fail_at(start, "slot text is longer than " + std::to_string(width) + " bytes");
    if (slots.size() >= 65536) c.fail_at(start, "more than 65536 constants");
    slots.push_back(text);
}

// Accepts signed and unsigned 32-bit spellings; -1 is stored as 4294967295.
uint32_t field_value(Cursor& c, char const* what) {
    return static_cast<uint32_t>(c.number(-2147483648LL, 4294967295LL, what));
}

// Directives of the header fields and of the file around the tables.
bool Assembler::header_directive(Cursor& c, std::string const& word) {
    // A false result means the word belongs to another group. Nothing has been read or changed by
    // then, so directive() can ask the next one.
    auto is = [&](char const* w) { return word == w; };
    if (is("title")) {
        std::size_t at = c.pos();
        std::string t = c.quoted();
        if (t.size() > kqimage::title_width) c.fail_at(at, "the title holds at most 30 bytes");
        m_img.set_title(t);
    } else if (is("window")) {
        m_img.leftcol = field_value(c, "the left column");
        m_img.toprow = field_value(c, "the top row");
        m_img.rightcol = field_value(c, "the right column");
        m_img.bottomrow = field_value(c, "the bottom row");
    } else if (is("cell")) {
        auto w = static_cast<uint16_t>(c.number(0, 65535, "the cell width"));
        auto h = static_cast<uint16_t>(c.number(0, 65535, "the cell height"));
        m_img.set_cell(w, h);
    } else if (is("common")) {
        // In the same order as the names passed below.
        std::array<uint32_t*, 5> fields{&m_img.endcomint, &m_img.endcomlong, &m_img.endcomfloat,
                                        &m_img.endcomarray, &m_img.endcomstring};
        key_values(c, std::array{"int", "long", "single", "array", "string"},
                   [&](std::size_t k, uint32_t v) { *fields[k] = v; });
    } else if (is("vars")) {
        key_values(c, std::array{"int", "long", "single", "string"},
                   [&](std::size_t k, uint32_t v) { m_vars[k] = v; });
    } else if (is("reserved")) {
        m_img.reserved = field_value(c, "the reserved field");
    } else if (is("firstdata")) {
        m_firstdata = field_value(c, "the first DATA offset");
    } else if (is("count")) {
        // These stay unset unless given. Setting code also turns off the length check at the end
        // of finish().
        std::array<std::optional<uint32_t>*, 6> counts{&m_img.int_count,         &m_img.long_count,
                                                       &m_img.single_count,      &m_img.literal_text_length,
                                                       &m_img.descriptor_length, &m_img.code_length};
        key_values(c, std::array{"int", "long", "single", "littext", "litdesc", "code"},
                   [&](std::size_t k, uint32_t v) { *counts[k] = v; });
    } else if (is("truncate")) {
        m_img.truncate_at = static_cast<std::size_t>(c.number(0, 1LL << 40, "the file size"));
    } else if (is("tail")) {
        byte_list(c, m_img.tail);
    } else if (is("prefix")) {
        std::size_t at = c.pos();
        auto offset = static_cast<std::size_t>(c.number(0, kqimage::prefix_size, "the prefix offset"));
        // Collected separately, so the length is checked before any byte of the prefix is
        // replaced. Where .prefix lines overlap, the later one wins.
        std::vector<uint8_t> bytes;
        byte_list(c, bytes);
        if (offset + bytes.size() > kqimage::prefix_size) c.fail_at(at, "the prefix holds 19697 bytes");
        std::copy(bytes.begin(), bytes.end(), m_img.prefix.begin() + static_cast<std::ptrdiff_t>(offset));
    } else {
        return false;
    }
    return true;
}

// Directives that add constant slots and literals explicitly.
bool Assembler::pool_directive(Cursor& c, std::string const& word) {
    auto is = [&](char const* w) { return word == w; };
    if (is("iconst")) {
        slot_directive(c, m_img.int_slots, kqimage::int_slot_width);
    } else if (is("lconst")) {
        slot_directive(c, m_img.long_slots, kqimage::long_slot_width);
    } else if (is("fconst")) {
        slot_directive(c, m_img.single_slots, kqimage::single_slot_width);
    } else if (is("literal")) {
        std::size_t at = c.pos();
        std::string t = c.quoted();
        // Makes the length check that literal() would make, since this path goes straight to
        // add_literal() without looking for an equal text.
        if (m_img.literal_text.size() + t.size() > 65535)
            c.fail_at(at, "the literal text passes 65535 bytes");
        m_img.add_literal(t);
    } else if (is("littext")) {
        // Adds text without a descriptor; .litdesc can then describe parts of it.
        byte_list(c, m_img.literal_text);
    } else if (is("litdesc")) {
        kqimage::LiteralDescriptor d;
        d.offset = static_cast<uint16_t>(c.number(0, 65535, "the literal offset"));
        c.accept(',');
        d.length = static_cast<uint16_t>(c.number(0, 65535, "the literal length"));
        // Bytes 0 and 3 may be left out, but only together: once the first is given, the second
        // has to follow.
        if (!c.at_end()) {
            c.accept(',');
            d.byte0 = static_cast<uint8_t>(c.number(0, 255, "descriptor byte 0"));
            c.accept(',');
            d.byte3 = static_cast<uint8_t>(c.number(0, 255, "descriptor byte 3"));
        }
        m_img.literals.push_back(d);
    } else if (is("litextra")) {
        byte_list(c, m_img.descriptor_extra);
    } else {
        return false;
    }
    return true;
}

// Raw bytes in the code.
bool Assembler::code_directive(Cursor& c, std::string const& word) {
    if (word != "bytes") return false;
    // The bytes go into the code unexamined, so DATA statements and variables written this way
    // enter neither the chain nor the variable fields of the header.
    byte_list(c, m_img.code);
    return true;
}

void Assembler::directive(Cursor& c) {
    std::size_t start = c.pos();
    c.advance();
    std::string word = c.name();
    c.skip_space();
    if (!header_directive(c, word) && !pool_directive(c, word) && !code_directive(c, word))
        c.fail_at(start, "unknown directive '." + word + "'");
    // Directives with a fixed number of values stop after the last one, so surplus text is caught
    // here.
    if (!c.at_end()) c.fail("unexpected text after ." + word);
}

// Fills in what depends on the whole listing. It must run after the last line and before build(),
// which turns the image into the file's bytes.
void Assembler::finish() {
    for (auto const& f : m_fixups) {
        auto it = m_labels.find(f.label);
        if (it == m_labels.end()) throw AsmError{f.line, f.column, "label '" + f.label + "' is not defined"};
        // The target field has 16 bits, so a larger offset would lose its upper part.
        if (it->second > 65535)
            throw AsmError{f.line, f.column, "label '" + f.label + "' lies beyond offset 65535"};
        m_img.code[f.at] = static_cast<uint8_t>(it->second >> 8);
        m_img.code[f.at + 1] = static_cast<uint8_t>(it->second);
    }
    for (std::size_t i = 0; i < m_data.size(); ++i) {
        if (m_data[i].explicit_link) continue;
        // A link holds the offset of the next DATA statement byte, or 0 at the end. DATA "A" takes
        // seven bytes (statement, text, zero, two skipped, two link), so if one at offset 0 is
        // followed directly by another, its link is 7. A statement with its own link is still
        // linked to by the one before it.
        std::size_t next = i + 1 < m_data.size() ? m_data[i + 1].opcode_at : 0;
        m_img.code[m_data[i].link_at] = static_cast<uint8_t>(next >> 8);
        m_img.code[m_data[i].link_at + 1] = static_cast<uint8_t>(next);
    }
    // An explicit .firstdata wins. Otherwise the field is one more than the offset of the first
    // DATA statement byte, where its text starts: 1 for a DATA at offset 0. That leaves 0 to mean
    // no DATA.
    m_img.firstdata = m_firstdata      ? *m_firstdata
                      : m_data.empty() ? 0
                                       : static_cast<uint32_t>(m_data[0].opcode_at + 1);
    std::array<uint32_t*, 4> fields{&m_img.nint, &m_img.nlong, &m_img.nsingle, &m_img.nstring};
    // Each field gets the value from .vars if there is one, else the highest number used.
    for (int k = 0; k < 4; ++k)
        *fields[k] = m_vars[k] ? *m_vars[k] : static_cast<uint32_t>(m_highest[k]);
    if (m_long_code_line != 0 && !m_img.code_length)
        throw AsmError{m_long_code_line, 1,
                       "the code passes 32767 bytes (the loader reads a longer code as empty)"};
}

} // namespace

// Throws AsmError at the first error. Each call has its own Assembler, so no labels or constants
// carry over.
std::vector<uint8_t> assemble(std::string const& listing) {
    Assembler a;
    return a.run(listing);
}

std::string format_error(AsmError const& e, std::string const& listing_name) {
    return listing_name + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
}

} // namespace kqasm
