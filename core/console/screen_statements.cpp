// Text-screen statements: LOCATE, the scroll area, CLS, BEEP and COLOR in text mode.
#include <algorithm>

#include "core/console/console.h"
#include "core/console/coordinates.h"
#include "core/gui/gui.h"
#include "core/gui/pointer.h"
#include "core/graphics/graphics.h"
#include "core/platform/graphics_flavour.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/values.h"

void op_locate(Runtime& rt, uint8_t opcode) {
    int a = eval_int(rt, opcode);
    int16_t b = eval_int(rt, opcode);
    int16_t c = eval_int(rt, opcode);
    a += menu_offset(rt).in_units_of(pixel_positions(rt.gfx));
    rtlocate(rt, b, static_cast<int16_t>(a), c);
}

void rtlocate(Runtime& rt, int16_t col, int16_t row, int16_t cursor) {
    if (rt.traits.positions_as_given) {
        rt.currentrow = row;
        rt.currentcol = col;
    } else {
        // In text mode row or column 0 would put the BIOS cursor outside the screen (at 255);
        // it is refused like any other position outside the print window's range.
        // In the pixel-addressed mode the position is in pixels while the print window's
        // bounds are kept in cells, so the cell the pixel falls in is what must lie inside.
        bool const pixels = pixel_positions(rt.gfx);
        int lowest = pixels ? 0 : 1;
        if (row < lowest || col < lowest) return;
        if (pixels) {
            CellPos cell = cell_at(PixelPos{col, row}, cell_size(rt));
            row = static_cast<int16_t>(cell.row);
            col = static_cast<int16_t>(cell.col);
        }
        if (row > rt.imaxrow || col > rt.imaxcol) return;
        rt.currentrow = row;
        rt.currentcol = col;
    }
    rt.text->setcursor(rt, cursor);
    rt.text->locate(rt, rt.currentrow - 1, rt.currentcol - 1);
    rt.pendingscroll = 0;
}

void rtscrollarea(Runtime& rt, uint8_t opcode) {
    int left = eval_int(rt, opcode);
    int top = eval_int(rt, opcode);
    int right = eval_int(rt, opcode);
    int bottom = eval_int(rt, opcode);
    if (rt.traits.positions_as_given) {
        rt.imincol = static_cast<int16_t>(left);
        rt.iminrow = static_cast<int16_t>(top);
        rt.imaxcol = static_cast<int16_t>(right);
        rt.imaxrow = static_cast<int16_t>(bottom);
        return;
    }
    bool const pixels = pixel_positions(rt.gfx);
    int const offset = menu_offset(rt).in_units_of(pixels);
    top += offset;
    bottom += offset;
    if (pixels) {
        CellPos const first = cell_at(PixelPos{left, top}, cell_size(rt));
        CellPos const last = cell_at(PixelPos{right, bottom}, cell_size(rt));
        left = first.col, top = first.row, right = last.col, bottom = last.row;
    }
    // The window must lie on the screen: rows and columns outside it do not exist, and a
    // window beyond them would let the cursor leave the screen.
    // (The DOS text screen is always 80 x 25. In the pixel-addressed mode the window's right
    // and bottom bounds are pixels, while the window itself is kept in cells.)
    int last_col = rt.gfx.screenmode == 0 ? 80 : rt.rightcol;
    int last_row = rt.gfx.screenmode == 0 ? 25 : rt.bottomrow;
    if (pixels) {
        last_col = (rt.gfx.imybitx + 1) / std::max<int>(rt.charxsize, 1);
        last_row = (rt.gfx.imybity + 1) / std::max<int>(rt.charysize, 1);
    }
    auto clamp = [](int v, int hi) { return static_cast<int16_t>(std::clamp(v, 1, std::max(hi, 1))); };
    rt.imincol = clamp(left, last_col);
    rt.imaxcol = clamp(right, last_col);
    rt.iminrow = clamp(top, last_row);
    rt.imaxrow = clamp(bottom, last_row);
}

void proccls(Runtime& rt, uint8_t) {
    {
        PointerHidden hidden(rt);
        if (rt.gfx.screenmode != 0)
            graphics_of(rt, "CLS in a graphics mode", op::CLS).cls(rt);
        else
            rt.text->cls(rt, static_cast<uint8_t>(rt.attribute));
    }
    rt.pendingscroll = 0;
    remove_all_buttons(rt);
}

void procbeep(Runtime& rt, uint8_t) { rt.text->procbeep(rt); }

void rtcolormax(Runtime& rt, int& i, int& j) {
    while (j > 7) j -= 8;
    while (i > 31) i -= 8;
    int blink = 0, intensity = 0;
    if (i > 15) {
        blink = 1;
        i -= 16;
    }
    if (i > 7) {
        intensity = 1;
        i -= 8;
    }
    rt.attribute = static_cast<int16_t>(blink * 128 + j * 16 + intensity * 8 + i);
}

void rtcolor(Runtime& rt, double drta, int16_t rtb, uint8_t rtcmd) {
    int const f = to_int16(drta);
    int const b = rtcmd == op::COLOR2 ? rtb : static_cast<int>(rt.backrgb);
    if (!rt.traits.text_attribute_colours) not_built_yet(rt, "COLOR in a window", rtcmd, rt.runpoint);
    int fore = f, back = b;
    rtcolormax(rt, fore, back);
    rt.forergb = fore;
    rt.backrgb = back;
    // The text attribute is folded in every mode (PRINT uses it); the drawing colours of a
    // graphics mode are the flavour's to set, from the numbers as written.
    if (rt.gfx.screenmode != 0) graphics_of(rt, "COLOR in a graphics mode", rtcmd).color(rt, f, b, rtcmd);
}

void op_color(Runtime& rt, uint8_t opcode) {
    skip_or_evaluate(rt);
    double foreground = getdata_next(rt, nullptr);
    int16_t background = 0;
    if (opcode == op::COLOR2) background = eval_int(rt, opcode);
    rtcolor(rt, foreground, background, opcode);
}
