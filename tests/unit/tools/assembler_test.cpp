// kqasm: the encoding of every operand kind, expression records, statement layouts, header
// directives, constant and literal pools, DATA chains, and errors that name line and column.
#include <gtest/gtest.h>

#include <set>

#include "tests/unit/tools/tools_support.h"
#include "tools/lib/tables.h"

namespace {

using kqimage::slot_bytes;

// One operand and the bytes it must become. The expected bytes leave out the three that every
// PRINT here starts with, so a row shows the operand alone.
struct OperandCase {
    char const* text;
    std::vector<uint8_t> encoding; // the operand bytes after PRINT's lead byte and 254
};

TEST(AssembleOperand, EveryKindHasItsTagIndexAndExtras) {
    // An operand is a tag and a two-byte index, high byte first: 300 becomes 1, 44. An array adds
    // a count of subscripts and then each subscript as a full operand. A function adds its
    // arguments without a count, so MID$ is followed directly by three operands. Constants and
    // literals carry their pool index, which is why the first one in a listing has index 0
    // whatever its value.
    std::vector<OperandCase> cases = {
        {"%5", bytes({6, 0, 5})},
        {"&300", bytes({10, 1, 44})},
        {"!2", bytes({3, 0, 2})},
        {"$7", bytes({2, 0, 7})},
        {"#5", bytes({8, 0, 0})},
        {"#&70000", bytes({12, 0, 0})},
        {"#!0.1", bytes({1, 0, 0})},
        {"\"Hi\"", bytes({31, 0, 0})},
        {"t%3", bytes({34, 0, 3})},
        {"t#98", bytes({32, 0, 98})},
        {"t$199", bytes({33, 0, 199})},
        {"%a2(%1, #3)", bytes({7, 0, 2, 2, 6, 0, 1, 8, 0, 0})},
        {"!a1()", bytes({4, 0, 1, 0})},
        {"$a0(t%1)", bytes({5, 0, 0, 1, 34, 0, 1})},
        {"&a99(%1,%2,%3)", bytes({11, 0, 99, 3, 6, 0, 1, 6, 0, 2, 6, 0, 3})},
        {"MID$($1, #2, #3)", bytes({253, 0, 104, 2, 0, 1, 8, 0, 0, 8, 0, 1})},
        {"mid$($1,#2,#3)", bytes({253, 0, 104, 2, 0, 1, 8, 0, 0, 8, 0, 1})},
        {"RND()", bytes({253, 0, 15})},
        {"INKEY$", bytes({253, 0, 100})},
        {"CHR$(LEN($1))", bytes({253, 0, 101, 253, 0, 5, 2, 0, 1})},
        {"LEN(%a0(%1))", bytes({253, 0, 5, 7, 0, 0, 1, 6, 0, 1})},
        {"@77:258", bytes({77, 1, 2})},
        {"@253:104", bytes({253, 0, 104})},
        {"%0x10", bytes({6, 0, 16})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // 200 is PRINT, 0 its lead byte and 254 the end of an empty record list.
        EXPECT_EQ(code_of(std::string("  PRINT ") + c.text), concat(bytes({200, 0, 254}), c.encoding));
    }
}

TEST(AssembleOperand, ConstantsAndLiteralsLandInTheirPoolsAsSlotText) {
    auto im = image_of("  PRINT #5\n  PRINT #&70000\n  PRINT #!0.1\n  PRINT \"Hi\"\n  PRINT #-12\n");
    // "5" and "-12" share the integer pool although other constants stand between them: each type
    // has its own pool with its own slot width, 10, 15 or 13 bytes.
    ASSERT_EQ(im.int_slots.size(), 2u);
    EXPECT_EQ(im.int_slots[0], slot_bytes("5", 10));
    EXPECT_EQ(im.int_slots[1], slot_bytes("-12", 10));
    ASSERT_EQ(im.long_slots.size(), 1u);
    EXPECT_EQ(im.long_slots[0], slot_bytes("70000", 15));
    ASSERT_EQ(im.single_slots.size(), 1u);
    EXPECT_EQ(im.single_slots[0], slot_bytes("0.1", 13));
    EXPECT_EQ(std::string(im.literal_text.begin(), im.literal_text.end()), "Hi");
    ASSERT_EQ(im.literals.size(), 1u);
    // The descriptor starts with the offset and the length of the text: "Hi" lies at 0 and is 2
    // long.
    EXPECT_EQ(im.literals[0], (kqimage::LiteralDescriptor{0, 2, 0, 0}));
}

TEST(AssembleOperand, IntegerConstantsBecomeTheLow16BitsOfTheSlot) {
    auto im = image_of("  PRINT #40000\n  PRINT #-25536\n  PRINT #70000\n");
    ASSERT_EQ(im.int_slots.size(), 3u); // pooled by the value written, not the value loaded
    // 40000 - 65536 = -25536, so the first two slots load as the same number and still stay
    // separate. 70000 - 65536 = 4464.
    EXPECT_EQ(kqimage::int_constant_value(im.int_slots[0]), -25536);
    EXPECT_EQ(kqimage::int_constant_value(im.int_slots[1]), -25536);
    EXPECT_EQ(kqimage::int_constant_value(im.int_slots[2]), 4464);
}

TEST(AssemblePools, SameValueSharesOneEntryInOrderOfFirstUse) {
    auto code = code_of("  PRINT #7\n  PRINT #3\n  PRINT #7\n  PRINT #!0.5\n  PRINT #!0.50\n"
                        "  PRINT \"b\"\n  PRINT \"a\"\n  PRINT \"b\"\n  PRINT #&3\n  PRINT #&3\n");
    // Each of these PRINT statements is 6 bytes long: code, lead byte, 254, tag and the two index
    // bytes. The index of statement n is therefore at 6n + 4 and 6n + 5; a statement of another
    // size in the listing would break this sum.
    auto index_at = [&](std::size_t stmt) { return code[stmt * 6 + 4] << 8 | code[stmt * 6 + 5]; };
    // Indexes count from 0 in each pool. 7, 3, 7 give 0, 1, 0; 0.5 and 0.50 are one value and
    // share single slot 0; "b", "a", "b" give 0, 1, 0 among the literals; the long 3 does not meet
    // the integer 3.
    std::vector<int> expect = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0};
    for (std::size_t i = 0; i < expect.size(); ++i)
        EXPECT_EQ(index_at(i), expect[i]) << "statement " << i;
    auto im = image_of("  PRINT \"b\"\n  PRINT \"a\"\n  PRINT \"b\"\n");
    EXPECT_EQ(std::string(im.literal_text.begin(), im.literal_text.end()), "ba");
}

TEST(AssemblePools, ExplicitPoolsComeFirstAndKeepDuplicates) {
    auto im = image_of(".iconst \"5\"\n.iconst \"5\"\n.iconst \" 9x\"\n.fconst \"1e1\"\n.lconst \"-4\"\n"
                       ".literal \"ab\"\n.literal \"ab\"\n.littext \"zz\"\n.litdesc 1 3 7 9\n"
                       "  PRINT #5\n  PRINT #9\n  PRINT #!10\n  PRINT #&-4\n  PRINT \"ab\"\n"
                       "  PRINT \"new\"\n");
    // The operands add no integer slot: #5 finds the first "5", and #9 finds " 9x", which is
    // matched by the number it loads as and not by its spelling. In the same way #!10 finds "1e1".
    EXPECT_EQ(im.int_slots.size(), 3u);
    EXPECT_EQ(im.int_slots[2], slot_bytes(" 9x", 10));
    EXPECT_EQ(im.single_slots.size(), 1u);
    EXPECT_EQ(im.long_slots.size(), 1u);
    ASSERT_EQ(im.literals.size(), 4u); // "ab", "ab", the explicit descriptor, then "new"
    EXPECT_EQ(im.literals[2], (kqimage::LiteralDescriptor{1, 3, 7, 9}));
    // "new" starts at 6 because "ab", "ab" and "zz" are already in the text. The "zz" from
    // .littext takes up room there but gets no descriptor of its own.
    EXPECT_EQ(im.literals[3], (kqimage::LiteralDescriptor{6, 3, 0, 0}));
    EXPECT_EQ(std::string(im.literal_text.begin(), im.literal_text.end()), "ababzznew");
    auto code = kqimage::parse_image(
                    kqasm::assemble(
                        ".iconst \"5\"\n.iconst \"5\"\n.iconst \" 9x\"\n.literal \"ab\"\n.literal \"ab\"\n"
                        ".littext \"zz\"\n.litdesc 1 3 7 9\n  PRINT #9\n  PRINT \"bab\"\n"))
                    .image.code;
    // Both operands resolve to index 2. "bab" was never given as a literal, but the explicit
    // descriptor covers 3 characters from offset 1 of "ababzz", which spell it, so no new entry is
    // made.
    EXPECT_EQ(code, bytes({200, 0, 254, 8, 0, 2, 200, 0, 254, 31, 0, 2}));
}

TEST(AssemblePools, ADescriptorThatComesToFitTheTextIsFoundFirst) {
    // Descriptor 0 runs past the text until the two literals after it are appended.
    auto code = code_of(".litdesc 0 5\n  PRINT \"ab\"\n  PRINT \"ab\"\n  PRINT \"cde\"\n  PRINT \"abcde\"\n"
                        "  PRINT \"cde\"\n");
    // "ab" becomes descriptor 1 and "cde" descriptor 2, and the text is then "abcde". Only now do
    // the 5 characters of descriptor 0 exist, so "abcde" resolves to 0 without adding text. The
    // lookup has to compare against the text as it stands at each use; the last "cde" still finds
    // 2.
    EXPECT_EQ(code, bytes({200, 0, 254, 31,  0, 1,   200, 0, 254, 31,  0, 1,   200, 0, 254,
                           31,  0, 2,   200, 0, 254, 31,  0, 0,   200, 0, 254, 31,  0, 2}));
}

TEST(AssembleRecord, OperatorCodesModesAndSlots) {
    struct Op {
        char const* name;
        int code;
    };
    // The operator codes of the code stream.
    std::vector<Op> ops = {{"*", 42},   {"+", 43},    {"-", 45},   {"/", 47},   {"<", 60},
                           {"=", 61},   {">", 62},    {"\\", 92},  {"^", 94},   {"OR", 216},
                           {">=", 217}, {"AND", 218}, {"<=", 219}, {"<>", 220}, {"or", 216}};
    // A record is the operator code, the mode (1 for i, 0 for f), the slot number and two
    // operands. After the last record come 254 and the result operand, here t%4.
    for (auto const& op : ops) {
        SCOPED_TRACE(op.name);
        auto code = code_of(std::string("  PRINT {(") + op.name + " i 4 %1 #2) : t%4}");
        EXPECT_EQ(code, bytes({200, 0, op.code, 1, 4, 6, 0, 1, 8, 0, 0, 254, 34, 0, 4}));
    }
    // Two records follow each other with no separator. In the second, operator and mode are given
    // as the plain numbers 77 and 5 and are written unchanged.
    EXPECT_EQ(code_of("  PRINT {(+ f 9 !1 !2) (77 5 0 %1 %2) : t#9}"),
              bytes({200, 0, 43, 0, 9, 3, 0, 1, 3, 0, 2, 77, 5, 0, 6, 0, 1, 6, 0, 2, 254, 32, 0, 9}));
}

TEST(AssembleBlock, BareOperandLeadByteAndEmptyRecordList) {
    EXPECT_EQ(code_of("  PRINT %1"), bytes({200, 0, 254, 6, 0, 1}));
    // A bare operand is short for a block with no records and lead byte 0, so both forms must give
    // the same bytes.
    EXPECT_EQ(code_of("  PRINT {: %1}"), bytes({200, 0, 254, 6, 0, 1}));
    EXPECT_EQ(code_of("  PRINT {lead=3 : %1}"), bytes({200, 3, 254, 6, 0, 1}));
    EXPECT_EQ(code_of("  PRINT {lead=0x80 (+ i 0 %1 %1) : t%0}"),
              bytes({200, 128, 43, 1, 0, 6, 0, 1, 6, 0, 1, 254, 34, 0, 0}));
}

TEST(AssembleBlock, IntegerModeOperandsWithoutExtrasStayThreeBytes) {
    // In an integer-mode record the run-time reads tags other than 6, 7, 8 and 34 without
    // their subscripts or arguments: raw and plain operands are fine there.
    EXPECT_EQ(code_of("  PRINT {(+ i 0 @253:104 !1) : t%0}"),
              bytes({200, 0, 43, 1, 0, 253, 0, 104, 3, 0, 1, 254, 34, 0, 0}));
    // Tag 7 is one that integer mode reads in full, so the array keeps its count and subscript.
    // RND() fits as well because it has no arguments to write after its three bytes.
    EXPECT_EQ(code_of("  PRINT {(+ i 0 %a1(%2) RND()) : t%0}"),
              bytes({200, 0, 43, 1, 0, 7, 0, 1, 1, 6, 0, 2, 253, 0, 15, 254, 34, 0, 0}));
}

// One operand text per layout letter and the number of bytes it becomes.
struct LetterSample {
    // The size must match the text exactly, since the statement test adds these sizes up to
    // predict the code length. A new layout letter needs a row here, or that test stops at the
    // first statement that uses it.
    char letter;
    char const* text;
    std::size_t size;
};
// Some sizes worked out: E is a lead byte, a 9-byte record, 254 and a 3-byte operand, 14 in all. T
// is two skipped bytes and a two-byte target. D is three characters, a zero byte, two skipped
// bytes and a two-byte link. M is tag, slot, count and one 5-byte block.
constexpr LetterSample samples[] = {
    {'E', "{(+ f 1 %1 #2) : t#1}", 14},
    {'T', "here", 4},
    {'O', "%3", 3},
    {'b', "7", 1},
    {'w', "513", 2},
    {'D', "\"a,b\"", 8},
    {'M', "%a1, {: #3}", 9},
};

TEST(AssembleStatement, EveryStatementOfTheTableAssemblesWithItsLayout) {
    for (auto const& s : kqasm::statements()) {
        SCOPED_TRACE(std::string(s.mnemonic));
        ASSERT_TRUE(kqasm::layout_known(s.layout));
        // The label gives the T sample "here" something to resolve to; without it each statement
        // with a jump target would fail to assemble.
        std::string line = "here:\n  " + std::string(s.mnemonic);
        // Starts at 1 for the statement's own code byte.
        std::size_t size = 1;
        bool first = true;
        for (char letter : s.layout) {
            auto const* sample = std::find_if(std::begin(samples), std::end(samples),
                                              [&](LetterSample const& x) { return x.letter == letter; });
            ASSERT_NE(sample, std::end(samples)) << "layout letter " << letter;
            line += (first ? " " : ", ") + std::string(sample->text);
            size += sample->size;
            first = false;
        }
        auto code = code_of(line);
        ASSERT_EQ(code.size(), size);
        EXPECT_EQ(code[0], s.code);
    }
}

TEST(AssembleStatement, JumpsHaveTwoSkippedBytesThenTheTarget) {
    // Each jump is 5 bytes long, so "done" is at 10 and "start" at 0. The skipped bytes are 0
    // unless skip= sets them, here to 1 and 2.
    EXPECT_EQ(code_of("start:\n  GOTO done\n  GOSUB start skip=0x0102\ndone:\n  END"),
              bytes({201, 0, 0, 0, 10, 212, 1, 2, 0, 0, 0}));
    // A number can stand in place of a label and is taken as the code offset itself: 300 is 1, 44.
    EXPECT_EQ(code_of("  IF {(= i 0 %1 #0) : t%0}, 300"),
              bytes({202, 0, 61, 1, 0, 6, 0, 1, 8, 0, 0, 254, 34, 0, 0, 0, 0, 1, 44}));
}

TEST(AssembleStatement, ForReadsThreeBlocksTheVariableAndTheEndTarget) {
    // The three blocks are 5 bytes each, and both #1 share integer slot 0. The loop variable is
    // written as a plain operand, with no lead byte and no 254. That makes 1 + 15 + 7 + 4 = 27
    // bytes, so NEXT is at 27 and "done", after it, at 28.
    EXPECT_EQ(code_of("  FOR #1, #10, {: #1}, %a0(%2), done\n  NEXT\ndone:"),
              bytes({239, 0, 254, 8, 0, 0, 0, 254, 8, 0, 1, 0, 254, 8,
                     0,   0, 7,   0, 0, 1, 6, 0,   2, 0, 0, 0, 28,  240}));
}

TEST(AssembleStatement, DimWritesTagSlotCountAndOneBlockPerDimension) {
    EXPECT_EQ(code_of("  DIM %a0, {: #10}, {: #5}"),
              bytes({207, 7, 0, 0, 2, 0, 254, 8, 0, 0, 0, 254, 8, 0, 1}));
    EXPECT_EQ(code_of("  DIM $a300, #2"), bytes({207, 5, 1, 44, 1, 0, 254, 8, 0, 0}));
    // With no dimension the count is 0 and no block follows.
    EXPECT_EQ(code_of("  DIM !a1"), bytes({207, 4, 0, 1, 0}));
    EXPECT_EQ(code_of("  DIM &a2, %1"), bytes({207, 11, 0, 2, 1, 0, 254, 6, 0, 1}));
    // A raw operand passes its tag through as given, even one that no other DIM here uses.
    EXPECT_EQ(code_of("  DIM @9:3, %1"), bytes({207, 9, 0, 3, 1, 0, 254, 6, 0, 1}));
}

TEST(AssembleStatement, RawBytesAndByteAndWordItems) {
    // Items of .bytes may be split by spaces or commas, and a quoted text gives its characters
    // without entering the literal pool, so "F" is literal 0. The last three items of OPEN are
    // single bytes, without a block around them.
    EXPECT_EQ(code_of("  .bytes 1 2, 0xff \"AB\"\n  OPEN \"F\", #1, #0, 2, 1, 0"),
              bytes({1, 2, 255, 65, 66, 229, 0, 254, 31, 0, 0, 0, 254, 8, 0, 0, 0, 254, 8, 0, 1, 2, 1, 0}));
}

TEST(AssembleData, StatementsAreChainedAndTheHeaderPointsAtTheFirstText) {
    auto im =
        image_of("  END\nfirst:\n  DATA \"1,2\"\n  PRINT %1\n  DATA \"x\"\n  DATA \"\"\n  RESTORE first\n");
    // END(0) | DATA at 1: 223 '1' ',' '2' 0 s s link | PRINT at 10 | DATA at 16 | DATA at 23
    EXPECT_EQ(im.code, bytes({0,   223, '1', ',', '2', 0,  0,   0, 0, 16, 200, 0, 254, 6, 0, 1, 223,
                              'x', 0,   0,   0,   0,   23, 223, 0, 0, 0,  0,   0, 224, 0, 0, 0, 1}));
    EXPECT_EQ(im.firstdata, 2u);
    EXPECT_EQ(image_of("  END\n").firstdata, 0u);
}

TEST(AssembleData, ExplicitSkipLinkAndFirstData) {
    auto im = image_of(".firstdata 7\n  DATA \"a\" skip=258 link=here\nhere:\n  DATA \"b\" link=0x1234\n");
    // The first statement is 7 bytes long, so "here" is 7. The explicit link values are written as
    // they are, and skip=258 becomes 1, 2.
    EXPECT_EQ(im.code, bytes({223, 'a', 0, 1, 2, 0, 7, 223, 'b', 0, 0, 0, 0x12, 0x34}));
    // Without the directive this would be 1, the offset of the first text.
    EXPECT_EQ(im.firstdata, 7u);
}

TEST(AssembleHeader, DirectivesFillTheFields) {
    auto im =
        image_of(".title \"My Program\"\n.window 5 3 70 20\n.cell 8 14\n"
                 ".common int=2 long=3 single=4 array=5 string=6\n.vars int=10 long=11 single=12 string=13\n"
                 ".reserved 0x10001\n  END\n");
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(im.title.data())), "My Program");
    // The title field is 30 bytes and is filled up with zeros after a shorter title.
    EXPECT_EQ(im.title[29], 0);
    EXPECT_EQ(im.leftcol, 5u);
    EXPECT_EQ(im.toprow, 3u);
    EXPECT_EQ(im.rightcol, 70u);
    EXPECT_EQ(im.bottomrow, 20u);
    EXPECT_EQ(im.cell_width(), 8);
    EXPECT_EQ(im.cell_height(), 14);
    EXPECT_EQ(im.endcomint, 2u);
    EXPECT_EQ(im.endcomlong, 3u);
    EXPECT_EQ(im.endcomfloat, 4u);
    EXPECT_EQ(im.endcomarray, 5u);
    EXPECT_EQ(im.endcomstring, 6u);
    EXPECT_EQ(im.nint, 10u);
    EXPECT_EQ(im.nlong, 11u);
    EXPECT_EQ(im.nsingle, 12u);
    EXPECT_EQ(im.nstring, 13u);
    // The value needs more than 16 bits, so this shows that the field is not cut to a word.
    EXPECT_EQ(im.reserved, 0x10001u);
}

TEST(AssembleHeader, VariableCountsDefaultToTheHighestNumberUsed) {
    auto im = image_of("  LET {(+ f 0 %4 &2) : t#0}, !9\n  PRINT LEN($3)\n  PRINT %a50(%7)\n  PRINT @6:99\n");
    // The 7 comes from the subscript of %a50, so variables nested inside other operands count too,
    // as $3 does inside LEN.
    EXPECT_EQ(im.nint, 7u); // array slots and raw operands do not count
    EXPECT_EQ(im.nlong, 2u);
    EXPECT_EQ(im.nsingle, 9u);
    EXPECT_EQ(im.nstring, 3u);
    auto empty = image_of("  END");
    EXPECT_EQ(empty.nint + empty.nlong + empty.nsingle + empty.nstring, 0u);
    EXPECT_EQ(empty.leftcol, 1u);
    EXPECT_EQ(empty.bottomrow, 25u);
    // The count stays 3 although !7 is used; the assembler neither raises it nor reports an error.
    EXPECT_EQ(image_of(".vars single=3\n  PRINT !7").nsingle, 3u); // an explicit count wins
}

TEST(AssembleHeader, OverridesPrefixTailAndTruncation) {
    // These directives set bytes and fields directly and do not keep the file consistent: .prefix
    // writes at an offset before the header, .count changes only the stated number, and .tail adds
    // bytes at the very end.
    auto file =
        kqasm::assemble(".prefix 0 \"MZ\" 1\n.prefix 19696 9\n.count int=3 code=40000\n.tail 7 8\n  END\n");
    EXPECT_EQ(file[0], 'M');
    EXPECT_EQ(file[1], 'Z');
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[19696], 9);
    EXPECT_EQ(file[kqimage::prefix_size + 93], 3); // the count field says 3, no slot follows
    EXPECT_EQ(file[file.size() - 2], 7);
    // The cut applies to the finished file, prefix included, so the 100 bytes left hold no code.
    EXPECT_EQ(kqasm::assemble(".truncate 100\n  END\n").size(), 100u);
}

TEST(AssembleLabels, ForwardAndBackwardReferencesAndLabelsBeforeStatements) {
    // "middle" and "bottom" both name offset 5, because a label line adds no bytes. The first GOTO
    // refers forward, so its target can be filled in only once the later labels have been placed.
    EXPECT_EQ(code_of("top: GOTO bottom\nmiddle:\nbottom:  GOTO top\n  GOTO middle"),
              bytes({201, 0, 0, 0, 5, 201, 0, 0, 0, 0, 201, 0, 0, 0, 5}));
}

struct ErrorCase {
    char const* listing;
    // Both count from 1. When something is missing at the end of a line, the column is the one
    // just past its last character, as in "  PRINT", 7 characters long and reported at 8.
    int line, column;
    // A null pointer marks a listing that must assemble without an error.
    char const* message_part;
};

TEST(AssembleErrors, NameTheLineAndColumn) {
    // Each listing has one mistake, and the column names the part at fault, not the start of the
    // statement. The two integer-mode rows are operands with arguments or subscripts that such a
    // record would not read at run time.
    std::vector<ErrorCase> cases = {
        {"  FOO %1", 1, 3, "unknown statement 'FOO'"},
        {"  END\n  GOTO nowhere", 2, 8, "label 'nowhere' is not defined"},
        {"  PRINT %x", 1, 10, "variable number"},
        {"  PRINT \"abc", 1, 9, "no closing quote"},
        {"  LET %1", 1, 9, "expected ','"},
        {"  PRINT {(+ i 0 %1 #1) t%0}", 1, 24, "expected a record"},
        {"  PRINT MID$($1, #2)", 1, 9, "takes 3 argument(s), not 2"},
        {"  PRINT {(+ i 0 MID$($1, #1, #1) %1) : t%0}", 1, 17, "integer-mode record"},
        {"  PRINT {(+ i 0 !a1(%1) %1) : t%0}", 1, 17, "integer-mode record"},
        {"  PRINT %1 %2", 1, 12, "unexpected text"},
        {".title \"a title that is too long for thirty\"", 1, 8, "at most 30"},
        {"a:\n  END\na:", 3, 1, "defined twice"},
        {"  DATA \"a\\x00b\"", 1, 8, "zero byte"},
        {"  PRINT #!abc", 1, 9, "bad single constant"},
        {"  PRINT #!inf", 1, 9, "bad single constant"},
        {"  PRINT #!1e", 1, 9, "bad single constant"},
        {".foo 1", 1, 1, "unknown directive"},
        {"  PRINT @1", 1, 11, "expected ':'"},
        {"  PRINT {(254 f 0 %1 %1) : t%0}", 1, 11, "254 ends"},
        {"  PRINT #99999999999", 1, 10, "integer constant"},
        {"  PRINT NOSUCH(%1)", 1, 9, "unknown function"},
        {"  PRINT %a1", 1, 12, "subscripts in parentheses"},
        {"  DIM %1, #3", 1, 7, "expected an array"},
        {"  PSET 256, #1, #2, #3", 1, 8, "a byte must be between 0 and 255"},
        {"  PRINT \"\\q\"", 1, 10, "unknown escape"},
        {"\n\n   GOTO 70000", 3, 9, "a code offset must be between 0 and 65535"},
        {"  PRINT {(+ i 0 %1 #1) : t%0", 1, 29, "expected '}'"},
        {"  PRINT", 1, 8, "expected an operand"},
        {".vars ints=3", 1, 7, "expected one of int= long= single= string="},
        {".window 1 2 3", 1, 14, "the bottom row"},
        {"  LET %1, %2,", 1, 13, "unexpected text"},
        {"  PRINT #!1.2345678901234567", 1, 9, nullptr}, // fits once shortened: no error
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.listing);
        if (!c.message_part) {
            EXPECT_NO_THROW((void)kqasm::assemble(c.listing));
            continue;
        }
        try {
            (void)kqasm::assemble(c.listing);
            // Reached only when no error was thrown. It records the failure without leaving the
            // test, so the remaining listings are still checked.
            ADD_FAILURE() << "no error";
        } catch (kqasm::AsmError const& e) {
            EXPECT_EQ(e.line, c.line) << e.message;
            EXPECT_EQ(e.column, c.column) << e.message;
            // Only a part of the message is compared, so its wording may change around that part.
            EXPECT_NE(e.message.find(c.message_part), std::string::npos) << e.message;
        }
    }
}

TEST(AssembleErrors, FormatNamesTheListing) {
    EXPECT_EQ(kqasm::format_error({3, 7, "unknown statement 'FOO'"}, "prog.kqa"),
              "prog.kqa:3:7: unknown statement 'FOO'");
}

TEST(Tables, EveryLayoutAndArgumentListUsesLettersTheToolsKnow) {
    std::set<std::string> mnemonics, names;
    for (auto const& s : kqasm::statements()) {
        // These are the seven letters that have a sample above; a new letter has to be added in
        // both places.
        EXPECT_EQ(s.layout.find_first_not_of("ETObwDM"), std::string::npos) << s.mnemonic;
        // insert() reports false in second when the name is already in the set, so a duplicate
        // mnemonic fails here.
        EXPECT_TRUE(mnemonics.insert(std::string(s.mnemonic)).second) << s.mnemonic;
    }
    for (auto const& f : kqasm::functions()) {
        // Function arguments are plain operands only; an empty list passes as well.
        EXPECT_EQ(f.args.find_first_not_of("O"), std::string::npos) << f.name;
        EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    }
}

} // namespace
