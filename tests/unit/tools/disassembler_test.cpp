// kqdis: readable listings with code offsets, raw bytes for whatever is not a statement, and
// files of every shape (truncated, counts that do not fit, odd pools) printed without a
// crash and in a form that assembles back to the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tests/unit/tools/tools_support.h"
#include "tools/lib/tables.h"

namespace {

// Checks that disassembled text is readable and loses nothing. Some tests look for expected lines
// in the listing; many also pass the file to expect_round_trip, which assembles the listing again
// and demands identical bytes. Input comes from assembled listings where the syntax can express
// the case, and from a ProgramImage filled in by hand where header counts must disagree with the
// contents. The later tests widen this to truncated files and seeded random images.
std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Leading spaces are skipped, so indented statements and labels at the margin are found alike. It
// is a prefix test: text after start, such as the offset comment, does not matter. Empty and
// all-space lines give npos and are passed over.
bool has_line_starting(std::string const& listing, std::string const& start) {
    for (auto const& l : lines_of(listing)) {
        auto first = l.find_first_not_of(' ');
        if (first != std::string::npos && l.compare(first, start.size(), start) == 0) return true;
    }
    return false;
}

// FAIL and ASSERT_EQ leave only this helper, not the calling test, so a caller that loops must
// check for failure itself if it wants to stop. The listing is attached to each failure because it
// shows which construct went wrong.
void expect_round_trip(std::vector<uint8_t> const& file) {
    std::string listing = kqasm::disassemble(file);
    std::vector<uint8_t> again;
    try {
        again = kqasm::assemble(listing);
    } catch (kqasm::AsmError const& e) {
        FAIL() << "listing does not assemble: " << e.line << ":" << e.column << ": " << e.message << "\n"
               << listing;
    }
    ASSERT_EQ(again.size(), file.size()) << listing;
    // Comparing inside EXPECT_TRUE keeps the two byte vectors out of the failure message, where
    // they would bury the listing.
    EXPECT_TRUE(again == file) << listing;
}

// The long count is left out here, yet the listing must print long=0. The names start and done are
// not expected back either: jump targets return as L plus the code offset.
constexpr char const* sample = R"(.title "Sample"
.vars int=3 single=2 string=1
start:
    LET {(+ i 0 %1 #1) : t%0}, %1
    PRINT "Hello"
    PRINTSEMI MID$($1, #2, #3)
    IF {(< f 0 !2 #!10.5) : t%0}, start
    DATA "1,2,abc"
    FOR #1, #10, #1, %3, done
    NEXT
done:
    END
)";

TEST(Disassemble, ShowsHeaderPoolsAndOneStatementPerLineWithItsOffset) {
    std::string listing = kqasm::disassemble(kqasm::assemble(sample));
    EXPECT_TRUE(has_line_starting(listing, ".title \"Sample\""));
    EXPECT_TRUE(has_line_starting(listing, ".vars int=3 long=0 single=2 string=1"));
    EXPECT_TRUE(has_line_starting(listing, ".iconst \"1\""));
    EXPECT_TRUE(has_line_starting(listing, ".fconst \"10.5\""));
    EXPECT_TRUE(has_line_starting(listing, ".literal \"Hello\""));
    struct Expect {
        char const* statement;
        char const* offset;
    };
    // The offsets follow from the encoded sizes: NEXT at 0096 takes one byte, so END, the target
    // of FOR, stands at 0097 and gives the label L0097.
    std::vector<Expect> expect = {
        {"LET {(+ i 0 %1 #1) : t%0}, %1", "; 0000"},
        {"PRINT \"Hello\"", "; 0020"},
        {"PRINTSEMI MID$($1, #2, #3)", "; 0026"},
        {"IF {(< f 0 !2 #!10.5) : t%0}, L0000", "; 0041"},
        {"DATA \"1,2,abc\"", "; 0060"},
        {"FOR #1, #10, #1, %3, L0097", "; 0073"},
        {"NEXT", "; 0096"},
        {"END", "; 0097"},
    };
    auto lines = lines_of(listing);
    for (auto const& e : expect) {
        SCOPED_TRACE(e.statement);
        auto it = std::find_if(lines.begin(), lines.end(), [&](std::string const& l) {
            // Position 0 plus the four spaces pins the statement to the line start, and the space
            // after it makes sure that the last operand ended there. Without that space, %1 would
            // also match %10.
            return l.find(std::string("    ") + e.statement + " ") == 0;
        });
        ASSERT_NE(it, lines.end()) << listing;
        EXPECT_NE(it->find(e.offset), std::string::npos) << *it;
    }
    EXPECT_TRUE(has_line_starting(listing, "L0000:"));
    EXPECT_TRUE(has_line_starting(listing, "L0097:"));
}

TEST(Disassemble, UnknownOpcodesAndCutStatementsAreRawBytes) {
    // Opcode 1 is not a statement; the PRINT at the end lacks its operand.
    std::string listing =
        kqasm::disassemble(kqasm::assemble("  GOTO next\n  .bytes 1 99\nnext:\n  END\n  .bytes 200 0 254 6"));
    // GOTO fills offsets 0 to 4 and the two raw bytes 5 and 6, so next becomes L0007. The label
    // must survive although the bytes before it are no statement.
    EXPECT_TRUE(has_line_starting(listing, "GOTO L0007"));
    EXPECT_TRUE(has_line_starting(listing, ".bytes 1 99"));
    EXPECT_TRUE(has_line_starting(listing, "L0007:"));
    EXPECT_TRUE(has_line_starting(listing, ".bytes 200 0 254 6"));
    expect_round_trip(kqasm::assemble("  GOTO next\n  .bytes 1 99\nnext:\n  END\n  .bytes 200 0 254 6"));
}

// The pools hold pairs of equal entries on purpose: a value alone cannot tell which entry of a
// pair the file used, and choosing the other would change the operand's bytes. Index 9 has no
// integer constant behind it, and the added descriptor starts at 40, beyond the two characters of
// literal text.
TEST(Disassemble, OperandsTheByValueFormsWouldNotFindArePrintedRaw) {
    auto file =
        kqasm::assemble(".iconst \"5\"\n.iconst \"5\"\n.literal \"a\"\n.literal \"a\"\n.litdesc 40 2\n"
                        "  PRINT @8:1\n  PRINT @31:1\n  PRINT @31:2\n  PRINT @8:9\n"
                        "  PRINT {(+ i 0 @253:104 @4:1) : t%0}\n  PRINT @253:77\n");
    std::string listing = kqasm::disassemble(file);
    for (char const* s : {"PRINT @8:1", "PRINT @31:1", "PRINT @31:2", "PRINT @8:9",
                          "PRINT {(+ i 0 @253:104 @4:1) : t%0}", "PRINT @253:77"})
        EXPECT_TRUE(has_line_starting(listing, s)) << s << "\n" << listing;
    expect_round_trip(file);
}

// Builds one line per table entry by turning each layout letter into a sample operand. A layout of
// E then T gives the mnemonic followed by "{(+ f 1 %1 #2) : t#1}, L0000". The samples must already
// be in the form the disassembler prints, since the line is searched for unchanged.
TEST(Disassemble, EveryStatementOfTheTableComesBackAsWritten) {
    for (auto const& s : kqasm::statements()) {
        SCOPED_TRACE(std::string(s.mnemonic));
        std::string line = std::string(s.mnemonic);
        bool first = true;
        for (char letter : s.layout) {
            std::string item = letter == 'E'   ? "{(+ f 1 %1 #2) : t#1}"
                               : letter == 'T' ? "L0000"
                               : letter == 'O' ? "%3"
                               : letter == 'b' ? "7"
                               : letter == 'w' ? "513"
                               : letter == 'D' ? "\"a,b\""
                                               : "%a1, #3";
            // An empty layout never gets here, so such a statement stays a bare mnemonic with no
            // trailing space.
            line += (first ? " " : ", ") + item;
            first = false;
        }
        auto file = kqasm::assemble("L0000:\n  " + line);
        std::string listing = kqasm::disassemble(file);
        EXPECT_TRUE(has_line_starting(listing, line)) << listing;
        expect_round_trip(file);
    }
}

TEST(Disassemble, TruncatedFilesAtEveryLength) {
    auto file = kqasm::assemble(sample);
    // Only a few lengths are tried in the long prefix; past it each length is tested up to one
    // byte short of the whole file. The full length is left out because a complete file must not
    // be reported as malformed.
    std::vector<std::size_t> cuts = {0, 1, 255, 19696, 19697};
    for (std::size_t n = kqimage::prefix_size + 1; n < file.size(); ++n)
        cuts.push_back(n);
    for (std::size_t n : cuts) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        std::string listing = kqasm::disassemble(cut);
        // The notice starts with a semicolon, so the assembler takes it as a comment and the
        // listing still assembles to the cut file.
        EXPECT_NE(listing.find("; malformed: the file ends inside"), std::string::npos);
        expect_round_trip(cut);
    }
}

TEST(Disassemble, CountsThatDoNotFitAndNegativeLengths) {
    kqimage::ProgramImage im;
    im.add_int("1");
    // The low half is 1, which matches the single slot, but the high half must still come back in
    // the rebuilt file.
    im.int_count = 0x00010001; // high bytes are ignored by the loader; the low half fits
    im.add_literal("abc");
    // Offset 2 plus length 9 ends at 11, while the text is 3 characters long.
    im.literals.push_back({2, 9, 1, 2}); // runs past the text
    im.descriptor_extra = {7, 7};        // a table whose length is not a multiple of 6
    im.code = {200, 0, 254, 31, 0, 1, 0};
    im.leftcol = 0x12340005;
    im.tail = {1, 2, 3};
    expect_round_trip(im.build());

    kqimage::ProgramImage negative;
    // As a signed 16-bit number 40000 is 40000 - 65536 = -25536.
    negative.code_length = 40000; // reads as negative: the bytes after it are not code
    negative.tail = {200, 0, 254, 6, 0, 1};
    std::string listing = kqasm::disassemble(negative.build());
    EXPECT_NE(listing.find("code length reads as negative"), std::string::npos);
    expect_round_trip(negative.build());

    kqimage::ProgramImage long_text;
    // That is 32769 bytes, while only 13 follow the field: three four-byte fields and one code
    // byte.
    long_text.literal_text_length = 0x8001; // more text than the file holds
    long_text.code = {0};
    expect_round_trip(long_text.build());

    kqimage::ProgramImage long_count;
    // After this count 17 bytes remain, enough for one 13-byte slot and four bytes of a second.
    long_count.single_count = 60000; // the slots run into the fields after them and off the end
    long_count.code = {0};
    expect_round_trip(long_count.build());
}

// Random images: random header fields and pools, code made of statement-like byte soup.
TEST(Disassemble, RandomImagesComeBackByteForByte) {
    // The fixed seed gives the same images on each run of a build, so a failing round can be
    // repeated.
    std::mt19937 rng(1234);
    // Returns 0 to n - 1; n must be above zero because it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<uint8_t> codes;
    for (auto const& s : kqasm::statements())
        codes.push_back(s.code);
    std::vector<uint8_t> useful = {0,  1,  2,  3,  4,  5,  6,  7,   8,   10, 11,
                                   12, 31, 32, 33, 34, 43, 61, 253, 254, 255};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        kqimage::ProgramImage im;
        if (pick(4) == 0) im.prefix[static_cast<std::size_t>(pick(19697))] = static_cast<uint8_t>(pick(256));
        im.leftcol = static_cast<uint32_t>(rng());
        im.title[static_cast<std::size_t>(pick(30))] = static_cast<uint8_t>(pick(256));
        // Values run from -2 to 2, and about one in three carries a control character that the
        // listing must preserve. The start value is drawn once, so up to three constants are
        // added.
        for (int i = pick(4); i > 0; --i)
            im.add_int(std::to_string(pick(5) - 2) + (pick(3) ? "" : "\x01"));
        for (int i = pick(3); i > 0; --i)
            im.add_long(std::to_string(pick(100000)));
        for (int i = pick(3); i > 0; --i)
            im.add_single(pick(2) ? "0.5" : (pick(2) ? "nan" : " 1e2z"));
        for (int i = pick(4); i > 0; --i)
            im.add_literal(std::string(static_cast<std::size_t>(pick(3)), 'a'));
        if (pick(5) == 0)
            im.literals.push_back({static_cast<uint16_t>(pick(9)), static_cast<uint16_t>(pick(9)),
                                   static_cast<uint8_t>(pick(2)), 0});
        int length = pick(120);
        for (int i = 0; i < length; ++i) {
            // Each third of the draws has its own purpose: real opcodes start statements, the
            // useful bytes make operands likely to parse, and arbitrary bytes break them off.
            int kind = pick(3);
            im.code.push_back(
                kind == 0   ? codes[static_cast<std::size_t>(pick(static_cast<int>(codes.size())))]
                : kind == 1 ? useful[static_cast<std::size_t>(pick(static_cast<int>(useful.size())))]
                            : static_cast<uint8_t>(pick(256)));
        }
        im.firstdata = static_cast<uint32_t>(pick(3));
        if (pick(6) == 0) im.tail = {static_cast<uint8_t>(pick(256))};
        auto file = im.build();
        // One round in five cuts the file to a length from 0 to one byte less than its size.
        if (pick(5) == 0) file.resize(static_cast<std::size_t>(pick(static_cast<int>(file.size()))));
        expect_round_trip(file);
        // The helper's failures do not end this loop; stopping here keeps the log to one listing.
        if (HasFailure()) break;
    }
}

// The comparison starts from the first disassembly rather than from sample, whose label names and
// missing long count cannot come back.
TEST(Disassemble, ListingOfItsOwnOutputIsTheSame) {
    auto file = kqasm::assemble(sample);
    std::string once = kqasm::disassemble(file);
    EXPECT_EQ(kqasm::disassemble(kqasm::assemble(once)), once);
}

} // namespace
