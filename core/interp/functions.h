#pragma once
// The built-in function table (operand tag 253, the index is the function code), listed once.
// FN(code, NAME, handler, args, decoded)
//   handler: void handler(Runtime&, uint16_t code, FnResult&); fn_notyet marks a function
//            this run-time does not carry yet (it ends the run with error 999 and a note).
//   args:    one letter per argument operand read from the code stream, in stream order
//            (O = any operand); the tools use it to read and write argument lists.
//   decoded: the form the decoder gives a call whose arguments are plain (DecodedForm);
//            none: the handler reads its arguments from the code stream on every call.
// Codes below 100 deliver a number (rounded to single, except SYSTEM's), codes of 100 and
// above deliver text. Codes not listed deliver 0 and read no arguments.
#include <cstdint>

#define KQ_FUNCTIONS(FN)                            \
    FN(1, ASC, rtfasc, "O", none)                   \
    FN(3, INT, rtfint, "O", unary)                  \
    FN(5, LEN, rtflen, "O", length)                 \
    FN(11, VAL, rtfval, "O", none)                  \
    FN(12, CSRLIN, rtfcsrlin, "", none)             \
    FN(13, POS, rtfpos, "O", none)                  \
    FN(15, RND, rtfrnd, "", none)                   \
    FN(18, EOF, rtfeof, "O", none)                  \
    FN(19, FRE, rtffreemem, "", none)               \
    FN(20, TIMER, rtftimer, "", none)               \
    FN(21, OSTYPE, rtfostype, "", none)             \
    FN(22, INSTR3, rtfinstr, "OOO", none)           \
    FN(23, INSTR, rtfinstr, "OO", instr)            \
    FN(24, ABS, rtfabs, "O", unary)                 \
    FN(25, FIX, rtffix, "O", unary)                 \
    FN(26, LOC, rtfeof, "O", none)                  \
    FN(27, COMSTAT, rtfcomstat, "O", none)          \
    FN(28, MOUSEON, rtfmouseon, "", none)           \
    FN(29, MOUSEX, rtfmousex, "", none)             \
    FN(30, MOUSEY, rtfmousey, "", none)             \
    FN(31, MOUSEB, rtfmouseb, "", none)             \
    FN(32, POINT, rtfpoint, "OO", none)             \
    FN(33, POINTPOS, rtfpoint1, "O", none)          \
    FN(34, FONT, rtffont, "O", none)                \
    FN(35, SYSTEM, rtfsystem, "O", none)            \
    FN(36, TEXTWIDTH, rtftextwidth, "O", none)      \
    FN(37, COS, rtfcos, "O", unary)                 \
    FN(38, SIN, rtfsin, "O", unary)                 \
    FN(39, TAN, rtftan, "O", unary)                 \
    FN(40, ATN, rtfatn, "O", unary)                 \
    FN(41, BITMAPH, rtfbitmaph, "OO", none)         \
    FN(42, BITMAPC, rtfbitmapc, "OO", none)         \
    FN(100, INKEY$, rtfinkey, "", none)             \
    FN(101, CHR$, rtfchr, "O", chr)                 \
    FN(102, RIGHT$, rtfright, "OO", none)           \
    FN(103, LEFT$, rtfleft, "OO", left_length)      \
    FN(104, MID$, rtfmid, "OOO", mid)               \
    FN(105, STR$, rtfstr, "O", none)                \
    FN(106, STRING$, rtfstring, "OO", none)         \
    FN(107, SPACE$, rtfspace, "O", none)            \
    FN(108, TIME$, rtftime, "", none)               \
    FN(109, DATE$, rtfdate, "", none)               \
    FN(110, DIR$, rtfdir, "", none)                 \
    FN(111, DIR$111, rtfdir, "O", none)             \
    FN(112, DIR$112, rtfdir, "OO", none)            \
    FN(113, UCASE$, rtfucase, "O", none)            \
    FN(114, TAB, rtftab, "O", none)                 \
    FN(115, INPUT$, rtfinputd, "O", none)           \
    FN(116, INPUT$116, rtfinputd, "OO", none)       \
    FN(117, FONTNAME$, rtffontd, "O", none)         \
    FN(118, COMMAND$, rtfcommand, "", none)         \
    FN(119, DIALOG$, rtfdialog, "O", none)          \
    FN(120, CURDIR$, rtfgetcurdir, "", none)        \
    FN(121, CURDIR$DRIVE, rtfgetcurdir1, "O", none)

// The decoded forms of built-in function calls (core/interp/decoded/README.md lists the
// tests that hold each to its handler):
//   unary        a numeric function of one plain argument, called with its value
//                (unary_numeric, unary_operand in core/builtins)
//   length       LEN of a string variable or temporary, read from its descriptor, and LEN of
//                a string function, called straight into a work text
//   instr        INSTR of a string variable or temporary for a plain pattern (instr_call)
//   left_length  LEFT$ of a plain text and number as the argument of LEN (left_length_call)
//   chr          CHR$ of a plain number as an operand of a concatenation (chr_call)
//   mid          MID$ of a plain text and numbers stored into a string variable (mid_call)
enum class DecodedForm : uint8_t { none, unary, length, instr, left_length, chr, mid };

namespace function_table_detail {

inline constexpr unsigned size = 128;

struct Columns {
    char const* args[size] = {};
    DecodedForm decoded[size] = {};
    constexpr Columns() {
#define KQ_FUNCTION_COLUMNS(code, name, fn, a, form) \
    args[code] = a;                                 \
    decoded[code] = DecodedForm::form;
        KQ_FUNCTIONS(KQ_FUNCTION_COLUMNS)
#undef KQ_FUNCTION_COLUMNS
    }
};
inline constexpr Columns columns;

struct Named {
    char const* name;
    uint16_t code;
};
inline constexpr Named names[] = {
#define KQ_FUNCTION_NAME(code, name, fn, a, form) {#name, code},
    KQ_FUNCTIONS(KQ_FUNCTION_NAME)
#undef KQ_FUNCTION_NAME
};

constexpr bool same_name(char const* a, char const* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

}  // namespace function_table_detail

// The code of the function the table lists as `name`, so that code outside the table names a
// function instead of writing its number; a name the table does not hold does not compile.
consteval uint16_t function_code(char const* name) {
    for (auto const& n : function_table_detail::names)
        if (function_table_detail::same_name(n.name, name)) return n.code;
    throw "function_code: a name the function table does not list";
}

// function_code takes the first row of a name: two rows of one name would hand code outside
// the table the wrong function.
static_assert([] {
    using function_table_detail::names;
    for (auto const& a : names)
        for (auto const& b : names)
            if (&a != &b && function_table_detail::same_name(a.name, b.name)) return false;
    return true;
}(), "two rows of the function table share a name");

// The argument letters of function `code` ("" for codes not listed: they read nothing).
[[nodiscard]] constexpr char const* function_arguments(uint16_t code) {
    char const* a = code < function_table_detail::size ? function_table_detail::columns.args[code] : nullptr;
    return a != nullptr ? a : "";
}

// The decoded form of function `code` (none for codes not listed).
[[nodiscard]] constexpr DecodedForm decoded_form(uint16_t code) {
    return code < function_table_detail::size ? function_table_detail::columns.decoded[code] : DecodedForm::none;
}

// Codes of 100 and above deliver a text, those below a number.
[[nodiscard]] constexpr bool is_text_function(uint16_t code) { return code >= 100; }

// SYSTEM delivers its number as it is; every other numeric function's result is rounded to
// single precision.
[[nodiscard]] constexpr bool is_unrounded_function(uint16_t code) { return code == function_code("SYSTEM"); }
