#pragma once
#include <cstdint>

// The statement table: every opcode of the code stream, listed once. The dispatcher's jump
// table, the disassembler's names and the assembler's mnemonics are all generated from it.
//
// OP(code, MNEMONIC, handler, layout)
//   handler: the function that runs the statement, void handler(Runtime&, uint8_t opcode);
//            notyet marks a statement this run-time does not carry yet (it ends the run
//            with error 999 and a note naming the statement).
//   layout:  the operands after the opcode, for the assembler and the disassembler:
//            E  expression block with its result operand
//            T  jump target: 2 bytes the run-time skips, then the 2-byte target
//            O  one operand (tag, index and the subscripts or arguments it carries)
//            b  one raw byte          w  one 2-byte big-endian word
//            D  DATA text: bytes up to a 0 byte, then 2 skipped bytes and a 2-byte link
//            M  DIM: element tag byte, slot word, count byte n, then n expression blocks
//            ?  not known to the tools: shown as raw bytes up to the next statement
//
// Opcodes not listed (1, 9, 47-60, 62-199, 203-205, 208, 216-220, 233, 253-255) are not
// statements: the dispatcher raises error 999 for them.
#define KQ_OPCODES(OP)                                   \
    OP(0, END, op_end, "")                               \
    OP(2, CHAIN, op_chain, "E")                          \
    OP(3, FIELD, rtfield, "EE")                          \
    OP(4, FIELDITEM, rtfield, "EE")                      \
    OP(5, PUT, rtput, "EE")                              \
    OP(6, PUTREC, rtput, "EEE")                          \
    OP(7, GET, rtget, "EE")                              \
    OP(8, GETREC, rtget, "EEE")                          \
    OP(10, SETCOM, rtsetcom, "EE")                       \
    OP(11, BUTTONDEF, rtcbutton, "EEEEEEEEEEE")             \
    OP(12, BUTTON12, rtbutton, "E")                        \
    OP(13, BUTTON13, rtbutton, "E")                        \
    OP(14, BUTTON14, rtbutton, "E")                        \
    OP(15, SCROLLAREA, rtscrollarea, "EEEE")             \
    OP(16, MAINMENU, rtmainmenu, "EEEEEEEEEEE")              \
    OP(17, SUBMENU, rtaddsubmenu, "EEE")                       \
    OP(18, MENUITEM18, rtmenuitem, "E")                      \
    OP(19, MENUITEM19, rtmenuitem, "E")                      \
    OP(20, SCREEN, rtscreen, "EEEE")                     \
    OP(21, LINE, rtline, "bEEbEEEbE")                    \
    OP(22, COLOR, op_color, "E")                         \
    OP(23, CIRCLE, rtcircle, "bEEEEEEE")                 \
    OP(24, PAINT, rtpaint, "bEEEEE")                     \
    OP(25, PSET, rtpset, "bEEE")                         \
    OP(26, PRESET, rtpset, "bEEE")                       \
    OP(27, GETG, rtgetg, "bEEbEEE")                      \
    OP(28, PUTG, rtputg, "bEEEb")                        \
    OP(29, POSITION, rtposition, "EEEEE")                \
    OP(30, CREATEFONT, rtcreatefont, "EEEEEEEEEEEEEEE")  \
    OP(31, ONPAINT, proconpaint, "T")                    \
    OP(32, PALETTE, rtpalette, "EE")                     \
    OP(33, RANDOMIZE, rtrandomize, "E")                  \
    OP(34, SELECTFONT, rtselectfont, "E")                \
    OP(35, LOADBITMAP, rtloadbitmap, "EEEEEEEEEEE")      \
    OP(36, STOREBITMAP, rtstorebitmap, "EEEEEEEE")       \
    OP(37, SHELL, rtshell, "E")                          \
    OP(38, SOUND, rtsound_stmt, "EE")                    \
    OP(39, CREATEBITMAP, rtcreatebitmap, "EEEE")         \
    OP(40, SELECTBITMAP, rtselectbitmap, "E")            \
    OP(41, COPYBITS, rtcopybits, "EEEEEEEEO")            \
    OP(42, DIALOG, rtdialog, "EEEEEEE")                  \
    OP(43, DIR43, rtdirstuff, "E")                       \
    OP(44, DIR44, rtdirstuff, "E")                       \
    OP(45, DIALOG45, rtdialog, "EEEE")                   \
    OP(46, DIALOG46, rtdialog, "EEEE")                   \
    OP(61, LET, op_let, "EE")                            \
    OP(200, PRINT, op_print, "E")                        \
    OP(201, GOTO, op_goto, "T")                          \
    OP(202, IF, op_if, "ET")                             \
    OP(206, PRINTSEMI, op_print, "E")                    \
    OP(207, DIM, makedim, "M")                           \
    OP(209, PRINTCOMMA, op_print, "E")                   \
    OP(210, INPUT, op_input, "E")                        \
    OP(211, PRINTEND, op_printend, "")                   \
    OP(212, GOSUB, procgosub, "T")                       \
    OP(213, RETURN, op_return, "")                       \
    OP(214, STOP, procstop, "")                          \
    OP(215, LOCATE, op_locate, "EEE")                    \
    OP(221, CLS, proccls, "")                            \
    OP(222, BEEP, procbeep, "")                          \
    OP(223, DATA, procdata, "D")                         \
    OP(224, RESTORE, op_restore, "T")                    \
    OP(225, READ, rtfread, "E")                          \
    OP(226, USING, rtprintu, "E")                        \
    OP(227, USINGITEM, rtprintuc, "E")                   \
    OP(228, COLOR2, op_color, "EE")                      \
    OP(229, OPEN, rtopen, "EEEbbb")                      \
    OP(230, USINGLAST, rtprintuc, "E")                   \
    OP(231, CLOSE, rtclose, "E")                         \
    OP(232, FPRINT, rtfprint_item, "E")                  \
    OP(234, FPRINTSEMI, rtfprint_item, "E")              \
    OP(235, FPRINTCOMMA, rtfprint_item, "E")             \
    OP(236, SETFILE, rtsetfile, "E")                     \
    OP(237, INPUTNOLF, op_input, "E")                    \
    OP(238, FINPUT, rtfinput, "E")                       \
    OP(239, FOR, op_for, "EEEOT")                        \
    OP(240, NEXT, op_next, "")                           \
    OP(241, LPRINTON, op_printer_on, "")                 \
    OP(242, ERRORMODE, op_error_mode, "E")               \
    OP(243, LINEINPUT, rtflineinput, "E")                \
    OP(244, GET244, rtget, "E")                          \
    OP(245, PUT245, rtput, "E")                          \
    OP(246, FILE246, rtfilestuff, "E")                   \
    OP(247, FILE247, rtfilestuff, "E")                   \
    OP(248, FILE248, rtfilestuff, "E")                   \
    OP(249, LPRINTOFF, op_printer_off, "")               \
    OP(250, WRITE, rtfwrite_item, "E")                   \
    OP(251, WRITESEMI, rtfwrite_item, "E")               \
    OP(252, LETFIELD, op_let, "EE")

// The opcodes by their mnemonics (op::LET, op::NEXT), for the places that look at one.
namespace op {
#define KQ_OPCODE_ENUMERATOR(code, mnemonic, fn, layout) mnemonic = code,
enum : uint8_t { KQ_OPCODES(KQ_OPCODE_ENUMERATOR) };
#undef KQ_OPCODE_ENUMERATOR
}  // namespace op
