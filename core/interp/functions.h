#pragma once
// The built-in function table (operand tag 253, the index is the function code), listed once.
// FN(code, NAME, handler, args)
//   handler: void handler(Runtime&, uint16_t code, FnResult&); fn_notyet marks a function
//            this run-time does not carry yet (it ends the run with error 999 and a note).
//   args:    one letter per argument operand read from the code stream, in stream order
//            (O = any operand); the tools use it to read and write argument lists.
// Codes below 100 deliver a number (rounded to single, except code 35), codes of 100 and
// above deliver text. Codes not listed deliver 0 and read no arguments.
#define KQ_FUNCTIONS(FN)                      \
    FN(1, ASC, rtfasc, "O")                   \
    FN(3, INT, rtfint, "O")                   \
    FN(5, LEN, rtflen, "O")                   \
    FN(11, VAL, rtfval, "O")                  \
    FN(12, CSRLIN, rtfcsrlin, "")             \
    FN(13, POS, rtfpos, "O")                  \
    FN(15, RND, rtfrnd, "")                   \
    FN(18, EOF, rtfeof, "O")                  \
    FN(19, FRE, rtffreemem, "")               \
    FN(20, TIMER, rtftimer, "")               \
    FN(21, OSTYPE, rtfostype, "")             \
    FN(22, INSTR3, rtfinstr, "OOO")           \
    FN(23, INSTR, rtfinstr, "OO")             \
    FN(24, ABS, rtfabs, "O")                  \
    FN(25, FIX, rtffix, "O")                  \
    FN(26, LOC, rtfeof, "O")                  \
    FN(27, COMSTAT, rtfcomstat, "O")          \
    FN(28, MOUSEON, rtfmouseon, "")            \
    FN(29, MOUSEX, rtfmousex, "")             \
    FN(30, MOUSEY, rtfmousey, "")             \
    FN(31, MOUSEB, rtfmouseb, "")             \
    FN(32, POINT, rtfpoint, "OO")             \
    FN(33, POINTPOS, rtfpoint1, "O")          \
    FN(34, FONT, rtffont, "O")                \
    FN(35, SYSTEM, rtfsystem, "O")            \
    FN(36, TEXTWIDTH, rtftextwidth, "O")      \
    FN(37, COS, rtfcos, "O")                  \
    FN(38, SIN, rtfsin, "O")                  \
    FN(39, TAN, rtftan, "O")                  \
    FN(40, ATN, rtfatn, "O")                  \
    FN(41, BITMAPH, rtfbitmaph, "OO")         \
    FN(42, BITMAPC, rtfbitmapc, "OO")         \
    FN(100, INKEY$, rtfinkey, "")             \
    FN(101, CHR$, rtfchr, "O")                \
    FN(102, RIGHT$, rtfright, "OO")           \
    FN(103, LEFT$, rtfleft, "OO")             \
    FN(104, MID$, rtfmid, "OOO")              \
    FN(105, STR$, rtfstr, "O")                \
    FN(106, STRING$, rtfstring, "OO")         \
    FN(107, SPACE$, rtfspace, "O")            \
    FN(108, TIME$, rtftime, "")               \
    FN(109, DATE$, rtfdate, "")               \
    FN(110, DIR$, rtfdir, "")                 \
    FN(111, DIR$111, rtfdir, "O")             \
    FN(112, DIR$112, rtfdir, "OO")            \
    FN(113, UCASE$, rtfucase, "O")            \
    FN(114, TAB, rtftab, "O")                 \
    FN(115, INPUT$, rtfinputd, "O")           \
    FN(116, INPUT$116, rtfinputd, "OO")       \
    FN(117, FONTNAME$, rtffontd, "O")         \
    FN(118, COMMAND$, rtfcommand, "")         \
    FN(119, DIALOG$, rtfdialog, "O")          \
    FN(120, CURDIR$, rtfgetcurdir, "")        \
    FN(121, CURDIR$DRIVE, rtfgetcurdir1, "O")
