// Screen output of PRINT: the character path with the printer echo, number and string items,
// print zones, line ends and TAB, CSRLIN, POS.
#include "core/console/print.h"

#include "core/builtins/number_format.h"
#include "core/console/console.h"
#include "core/console/coordinates.h"
#include "core/gui/pointer.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/values.h"

// Sends PRINT output to the printer while cprinterflag is set, otherwise to the text screen.
// op_print reads one item and rtprint writes it, followed by the move to a zone or the line end
// that its opcode asks for. The printer's column is counted in pcurrentcol, while the screen's is
// asked of csrlin2; zones and TAB work from whichever is in use. On the screen path pendingscroll
// goes into each cprint2 call and its result must be kept for the next.
void print_char(Runtime& rt, uint8_t ch) {
    if (rt.cprinterflag) {
        rt.printer->pprint(ch);
        ++rt.pcurrentcol;
        return;
    }
    rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), ch, rt.pendingscroll);
}

void printstring(Runtime& rt, uint8_t const* chars, uint32_t ccount) {
    if (rt.cprinterflag) {
        for (uint32_t i = 0; i < ccount; ++i) rt.printer->pprint(chars[i]);
        rt.pcurrentcol = static_cast<int16_t>(rt.pcurrentcol + ccount);
        return;
    }
    TextDevice& out = *rt.text;
    auto attribute = static_cast<uint8_t>(rt.attribute);
    // The scroll state stays in a local during the run, so rt.pendingscroll is current again only
    // after the loop.
    int16_t state = rt.pendingscroll;
    for (uint32_t i = 0; i < ccount; ++i) state = out.cprint2(rt, attribute, chars[i], state);
    rt.pendingscroll = state;
}

void docrlf(Runtime& rt) {
    if (rt.cprinterflag) {
        rt.printer->pprint(13);
        rt.printer->pprint(10);
        // Zones and TAB measure from this count, so without the reset they would go on from the
        // old line's column.
        rt.pcurrentcol = 1;
        return;
    }
    rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), 13, rt.pendingscroll);
}

namespace {

void print_blanks(Runtime& rt, int count) {
    for (int i = 0; i < count; ++i) print_char(rt, ' ');
}

// The 1-based cursor column on the screen (not the printer).
int screen_column(Runtime& rt) { return (rt.text->csrlin2(rt) & 0xFFFF) + 1; }

// The column a comma moves to: the next of 15, 29, 43, 57, 71; 0 beyond 71.
int zone_column(int c) {
    // A column already on a zone start is returned unchanged, so the comma adds no blanks there:
    // 15 gives 15, 16 gives 29 and 72 gives 0.
    for (int z = 15; z <= 71; z += 14)
        if (c <= z) return z;
    return 0;
}

void next_print_zone(Runtime& rt) {
    if (rt.cprinterflag) {
        int z = zone_column(rt.pcurrentcol);
        if (z != 0) print_blanks(rt, z - rt.pcurrentcol);
        return;
    }
    // In these modes csrlin2 reports pixels, not cells, so a comma moves nothing unless the trait
    // asks for zones.
    if (!rt.traits.zones_in_pixel_modes && rt.gfx.screenmode >= 1000) return;
    int c = screen_column(rt);
    int z = zone_column(c);
    if (z != 0) print_blanks(rt, z - c);
}

// Only integer and long variables and elements take the integer format; constants and function
// results go through format_single.
void print_number(Runtime& rt, uint8_t type, double value) {
    char text[number_text_capacity];
    uint32_t n;
    if (type == tag::int_var || type == tag::int_elem || type == tag::long_var || type == tag::long_elem)
        n = format_integer(static_cast<int32_t>(value), NumberForm::screen, text);
    else
        n = format_single(value, NumberForm::screen, text);
    printstring(rt, reinterpret_cast<uint8_t const*>(text), n);
}

}  // namespace

void rtprint(Runtime& rt, uint8_t rtcmd, uint8_t type, double rtresult, uint8_t const* name1, uint32_t namelen,
             uint16_t number) {
    PointerHidden hidden(rt);
    if (is_string_operand(type, number))
        printstring(rt, name1, namelen);
    else
        print_number(rt, type, rtresult);
    // The zone is measured from where the item ended: from column 5, ten blanks lead to 15. An
    // opcode that matches neither case leaves the cursor right after the item.
    if (rtcmd == op::PRINTCOMMA) {
        next_print_zone(rt);
    } else if (rtcmd == op::PRINT) {
        docrlf(rt);
        if (rt.traits.line_end_resets_column) rt.currentcol = rt.imincol;
    }
}

void op_print(Runtime& rt, uint8_t opcode) {
    skip_or_evaluate(rt);
    Text text;
    uint8_t type = 0;
    uint16_t index = 0;
    double value = getdata_next(rt, &text, &type, &index);
    rtprint(rt, opcode, type, value, text.chars, text.len, index);
    rt.text->output_at_rest(rt);
}

void op_printend(Runtime& rt, uint8_t) {
    {
        // The inner block ends the pointer's hiding before output_at_rest is called; op_print has
        // the same order, since rtprint has returned by then.
        PointerHidden hidden(rt);
        docrlf(rt);
    }
    rt.text->output_at_rest(rt);
}

// Moves the cursor while the argument is being evaluated and hands back an empty text, so the
// PRINT around it adds nothing. From column 12, TAB(20) prints 8 blanks, while TAB(5) starts a new
// line and prints 4. An argument below 1 does nothing.
void rtftab(Runtime& rt, uint16_t, FnResult& result) {
    int n = to_int16(getdata_next(rt, nullptr));
    if (result.text) result.text->len = 0;
    if (n < 1) return;
    int c = rt.cprinterflag ? rt.pcurrentcol : screen_column(rt);
    if (n >= c) {
        print_blanks(rt, n - c);
    } else {
        docrlf(rt);
        print_blanks(rt, n - 1);
    }
}

void rtfcsrlin(Runtime& rt, uint16_t, FnResult& result) {
    int32_t at = rt.text->csrlin2(rt);
    // The row is the upper half of csrlin2's result and the column the lower; the unsigned cast
    // keeps the shift from spreading a sign bit.
    int row = static_cast<int>(static_cast<uint32_t>(at) >> 16);
    // csrlin2 gives a 0-based cell row in text mode, a pixel row in the pixel modes.
    bool const pixels = pixel_positions(rt.gfx);
    // Taking the menu offset off gives the program its own row numbers back: in text mode, row 4
    // with an offset of 1 gives 4 + 1 - 1 = 4.
    result.number = row + (pixels ? 0 : 1) - menu_offset(rt).in_units_of(pixels);
}

void rtfpos(Runtime& rt, uint16_t, FnResult& result) {
    (void)getdata_next(rt, nullptr);  // the dummy argument
    int col = rt.text->csrlin2(rt) & 0xFFFF;
    // A lower half of 9 gives column 10 in text mode, but stays 9 in the pixel modes, which count
    // from 0.
    result.number = rt.gfx.screenmode >= 1000 ? col : col + 1;
}
