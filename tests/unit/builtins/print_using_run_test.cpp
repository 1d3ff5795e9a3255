// PRINT USING and the PRINT number texts as they land on the text screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "present/screen_dump.h"
#include "tests/support/in_process.h"

namespace {

// Runs the body with END added in a fresh InProcess, so no picture or screen content carries over
// between calls, then cuts the dump at its line feeds. A failed run is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value.
std::vector<std::string> screen_rows(std::string const& body) {
    InProcess p;
    EXPECT_EQ(p.run_listing(body + "    END\n"), RunEnd::normal) << body << " error " << p.number;
    std::string const dump = screen_text(p.dos.text().screen);
    std::vector<std::string> rows;
    std::size_t from = 0;
    // Each round takes the text up to the next line feed, so "ab\n\n" gives the rows "ab" and "",
    // and blank rows keep their index.
    for (std::size_t lf; (lf = dump.find('\n', from)) != std::string::npos; from = lf + 1)
        rows.push_back(dump.substr(from, lf - from));
    return rows;
}

std::string first_row(std::string const& body) { return screen_rows(body).at(0); }

// With decimals the number is rounded (2.006 gives 2.01), without them it is cut (2.7 gives 2).
// Padding goes on the left, up to the field's width.
TEST(PrintUsing, PictureExamples) {
    struct Case {
        char const* picture;
        char const* item;
        char const* row;
    } const cases[] = {
        {"###.##", "#!3.14159", "  3.14"},
        {"###.##", "#!2.006", "  2.01"},
        {"#,###", "#1234", "1,234"},
        {"#,###", "#12", "   12"},
        {"##", "#!2.7", " 2"},
        {"###.#", "#!-9.96", "-10.0"},
        {"<###>", "#42", "< 42>"},
        {"##", "#12345", "12345"},            // wider than the field: the whole number
        {"##x", "\"hello\"", "hellox"},       // a string item prints unchanged and uses the field
        {"Sum ##.## end", "#&7", "Sum  7.00 end"},
    };
    for (auto const& c : cases) {
        std::string const body = std::string("    USING \"") + c.picture + "\"\n    USINGLAST " + c.item + "\n";
        EXPECT_EQ(first_row(body), c.row) << c.picture << " " << c.item;
    }
}

TEST(PrintUsing, SecondNumberFindsNoField) {
    // The picture does not start again for the 7: it prints nothing, and the 5 stays as it was.
    auto const rows = screen_rows("    USING \"Total: ###\"\n    USINGITEM #5\n    USINGLAST #7\n");
    EXPECT_EQ(rows.at(0), "Total:   5");
    EXPECT_EQ(rows.at(1), "");
}

TEST(PrintUsing, StringStillPrintsWithoutAField) {
    // Unlike a number, a string needs no field, so "ab" follows directly after the 1.
    EXPECT_EQ(first_row("    USING \"#\"\n    USINGITEM #1\n    USINGLAST \"ab\"\n"), "1ab");
}

TEST(PrintUsing, TrailingLiteralTextStaysOnTheLine) {
    // The bar after the field comes out with the last item, before the line ends; "next" therefore
    // starts on row 1.
    auto const rows = screen_rows("    USING \"[##|\"\n    USINGLAST #5\n    PRINT \"next\"\n");
    EXPECT_EQ(rows.at(0), "[ 5|");
    EXPECT_EQ(rows.at(1), "next");
}

TEST(PrintUsing, ZeroByteInThePictureIsText) {
    // CHR$(0) prints as a character cell; the text and the field after it still follow.
    auto const rows = screen_rows("    USING {(+ f 0 \"<#\" CHR$(#0)) (+ f 1 t$0 \"x##>\") : t$1}\n"
                                  "    USINGITEM #1\n    USINGLAST #2\n");
    // The 1 fills the single #, the zero byte shows as a blank, x is literal, and 2 is padded to
    // two places before the closing >.
    EXPECT_EQ(rows.at(0), "<1 x 2>");
}

TEST(PrintUsing, ItemsWalkTheFieldsInOrder) {
    auto const rows = screen_rows("    USING \"a# b## c###\"\n    USINGITEM #1\n    USINGITEM #22\n    USINGLAST #333\n");
    EXPECT_EQ(rows.at(0), "a1 b22 c333");
}

TEST(PrintUsing, NumericPictureGivesAnEmptyPicture) {
    // The 7 has no field to go into, yet USINGLAST still ends the line, which puts "x" on row 1.
    auto const rows = screen_rows("    USING #5\n    USINGLAST #7\n    PRINT \"x\"\n");
    EXPECT_EQ(rows.at(0), "");
    EXPECT_EQ(rows.at(1), "x");
}

TEST(PrintUsing, ItemWithoutPictureAfterLoad) {
    // With no USING before it, a number behaves as with an empty picture, while the string still
    // prints.
    auto const rows = screen_rows("    USINGLAST #7\n    USINGLAST \"s\"\n");
    EXPECT_EQ(rows.at(0), "");
    EXPECT_EQ(rows.at(1), "s");
}

TEST(PrintUsing, LongPictureIsCut) {
    std::string const picture = std::string(250, '-') + "##########";
    auto const rows = screen_rows("    USING \"" + picture + "\"\n    USINGLAST #1\n");
    // 250 literal characters, then a field cut to its first 4 positions: "   1".
    std::string const expected = std::string(250, '-') + "   1";
    // The 254 characters wrap: on 80-column rows, three rows hold 240 dashes and the fourth holds
    // the last 10 and the field.
    EXPECT_EQ(rows.at(0) + rows.at(1) + rows.at(2) + rows.at(3), expected);
}

// The PRINT number texts, as the console prints them.
TEST(PrintNumbers, SingleLongAndIntegerForms) {
    struct Case {
        char const* item;
        char const* row;
    } const cases[] = {
        {"#5", " 5"},                   {"#-5", "-5"},
        {"#!1E10", " 1e+10"},           {"#!0.0001", " 0.0001"},
        {"#!0.00001", " 1e-05"},        {"#!1234567.8", " 1234568"},
        {"#!12345678", " 1.234568e+07"}, {"#!0.1", " 0.1"},
        {"#&12345678", " 1.234568e+07"},  // a long constant prints in the single form
    };
    // PRINTSEMI leaves the cursor on the line, so the bar lands after the number's trailing blank
    // and makes it visible; the dump would not show it at the end of a row.
    for (auto const& c : cases)
        EXPECT_EQ(first_row(std::string("    PRINTSEMI ") + c.item + "\n    PRINT \"|\"\n"), std::string(c.row) + " |")
            << c.item;

    // A long variable keeps all eight digits, where the same value as a constant in the table
    // above prints with an exponent.
    EXPECT_EQ(first_row("    LET #&12345678, &1\n    PRINTSEMI &1\n    PRINT \"|\"\n"), " 12345678 |");
}

}  // namespace
