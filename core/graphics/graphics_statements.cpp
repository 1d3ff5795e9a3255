// Reading the operands of the graphics statements. Every operand is read before anything is
// checked, so that an error (trapped or not) reports the position after the statement and a
// trapped one lets the program go on with the next statement.
#include "core/graphics/graphics.h"

#include "core/builtins/arguments.h"
#include "core/builtins/scratch.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

// The text-mode check shared by the drawing statements.
bool in_text_mode(Runtime& rt) {
    if (rt.gfx.screenmode != 0) return false;
    displayrterror(rt, 1028);
    return true;
}

// An expression block read as a double through the result operand's tag and index; a text
// there gives `if_text`.
double eval_number_or(Runtime& rt, double if_text) {
    skip_or_evaluate(rt);
    ScratchText work(rt);
    uint8_t t = 0;
    uint16_t index = 0;
    double const v = getdata_next(rt, work.get(), &t, &index);
    return is_string_operand(t, index) ? if_text : v;
}

// GET's and PUT's array operand: the element's bytes up to the end of its array, or an empty
// span when the operand is not a single or integer array element.
std::span<uint8_t> image_storage(Runtime& rt) {
    skip_or_evaluate(rt);
    ScratchText work(rt);
    uint8_t const t = code::byte(rt);
    uint16_t const index = code::word(rt);
    uint32_t at = 0;
    (void)getdata(rt, t, index, work.get(), &at);
    if (t != tag::single_elem && t != tag::int_elem) return {};
    arrayheader const& a = rt.arrayindex[index];
    if (at >= a.aend || a.aend > rt.freespace.size()) return {};
    return {rt.freespace.data() + at, a.aend - at};
}

}  // namespace

GraphicsFlavour& graphics_of(Runtime& rt, char const* what, unsigned code) {
    GraphicsFlavour* g = rt.backend != nullptr ? rt.backend->graphics_flavour() : nullptr;
    if (g == nullptr) not_built_yet(rt, what, code, rt.runpoint);
    return *g;
}

void rtscreen(Runtime& rt, uint8_t opcode) {
    int16_t const mode = eval_int(rt, opcode);
    int16_t const size = eval_int(rt, opcode);
    int16_t const flag = eval_int(rt, opcode);
    (void)eval_int(rt, opcode);
    graphics_of(rt, "SCREEN", opcode).screen(rt, mode, size, flag);
}

void rtline(Runtime& rt, uint8_t opcode) {
    LineOperands op;
    op.step1 = code::byte(rt) != 0;
    op.x1 = eval_int(rt, opcode);
    op.y1 = eval_int(rt, opcode);
    op.step2 = code::byte(rt) != 0;
    op.x2 = eval_int(rt, opcode);
    op.y2 = eval_int(rt, opcode);
    op.colour = eval_int(rt, opcode);
    op.box = code::byte(rt);
    (void)eval_int(rt, opcode);  // the line style: read, and it has no effect
    if (in_text_mode(rt)) return;
    graphics_of(rt, "LINE", opcode).line(rt, op);
}

void rtpset(Runtime& rt, uint8_t opcode) {
    (void)code::byte(rt);
    int16_t const x = eval_int(rt, opcode);
    int16_t const y = eval_int(rt, opcode);
    int16_t const colour = eval_int(rt, opcode);
    if (in_text_mode(rt)) return;
    graphics_of(rt, opcode == op::PRESET ? "PRESET" : "PSET", opcode).pset(rt, x, y, colour, opcode == op::PRESET);
}

void rtcircle(Runtime& rt, uint8_t opcode) {
    CircleOperands op;
    op.step = code::byte(rt) != 0;
    op.x = eval_int(rt, opcode);
    op.y = eval_int(rt, opcode);
    op.radius = eval_double(rt, opcode);
    op.colour = eval_int(rt, opcode);
    op.start = eval_double(rt, opcode);
    op.end = eval_double(rt, opcode);
    op.aspect = eval_double(rt, opcode);
    if (in_text_mode(rt)) return;
    graphics_of(rt, "CIRCLE", opcode).circle(rt, op);
}

void rtpaint(Runtime& rt, uint8_t opcode) {
    (void)code::byte(rt);
    int16_t const x = eval_int(rt, opcode);
    int16_t const y = eval_int(rt, opcode);
    // A text in place of the paint colour is a tiling pattern: accepted, and not used.
    double const paint = eval_number_or(rt, omitted);
    int16_t const border = eval_int(rt, opcode);
    (void)eval_number_or(rt, omitted);  // the background: read, not used
    if (in_text_mode(rt)) return;
    graphics_of(rt, "PAINT", opcode).paint(rt, x, y, paint, border);
}

void rtgetg(Runtime& rt, uint8_t opcode) {
    RectOperands op;
    op.step1 = code::byte(rt) != 0;
    op.x1 = eval_int(rt, opcode);
    op.y1 = eval_int(rt, opcode);
    op.step2 = code::byte(rt) != 0;
    op.x2 = eval_int(rt, opcode);
    op.y2 = eval_int(rt, opcode);
    std::span<uint8_t> const storage = image_storage(rt);
    if (in_text_mode(rt)) return;
    if (storage.empty()) return displayrterror(rt, 1025);
    graphics_of(rt, "GET", opcode).get_image(rt, op, storage);
}

void rtputg(Runtime& rt, uint8_t opcode) {
    bool const step = code::byte(rt) != 0;
    int16_t const x = eval_int(rt, opcode);
    int16_t const y = eval_int(rt, opcode);
    std::span<uint8_t> const storage = image_storage(rt);
    uint8_t const action = code::byte(rt);
    if (in_text_mode(rt)) return;
    if (storage.empty()) return displayrterror(rt, 1026);
    graphics_of(rt, "PUT", opcode).put_image(rt, step, x, y, storage, action);
}

void rtpalette(Runtime& rt, uint8_t opcode) {
    int16_t const attribute = eval_int(rt, opcode);
    // Fetched as a double, so that long colour values survive.
    skip_or_evaluate(rt);
    double const colour = getdata_next(rt, nullptr);
    graphics_of(rt, "PALETTE", opcode).palette(rt, attribute, colour);
}

void proconpaint(Runtime& rt, uint8_t) {
    // Recorded only: the DOS screen is never lost, so nothing asks the program to repaint.
    rt.gfx.paintaddress = code::jump_target(rt);
}

void rtposition(Runtime& rt, uint8_t opcode) {
    int16_t v[5];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    graphics_of(rt, "POSITION", opcode).position(rt, v[0], v[1], v[2], v[3], v[4]);
}

void rtcreatefont(Runtime& rt, uint8_t opcode) {
    int16_t v[14];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    ScratchText face(rt);
    (void)eval_string(rt, opcode, *face);
    graphics_of(rt, "CREATEFONT", opcode).createfont(rt, v, *face);
}

void rtselectfont(Runtime& rt, uint8_t opcode) {
    int16_t const n = eval_int(rt, opcode);
    graphics_of(rt, "SELECTFONT", opcode).selectfont(rt, n);
}

void rtcreatebitmap(Runtime& rt, uint8_t opcode) {
    int16_t v[4];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    graphics_of(rt, "CREATEBITMAP", opcode).createbitmap(rt, v[0], v[1], v[2], v[3]);
}

void rtselectbitmap(Runtime& rt, uint8_t opcode) {
    int16_t const n = eval_int(rt, opcode);
    graphics_of(rt, "SELECTBITMAP", opcode).selectbitmap(rt, n);
}

void rtcopybits(Runtime& rt, uint8_t opcode) {
    int16_t v[8];
    for (int16_t& x : v) x = eval_int(rt, opcode);
    // The raster operation is a plain numeric operand after the expression blocks.
    double const operation = getdata_next(rt, nullptr);
    graphics_of(rt, "COPYBITS", opcode).copybits(rt, v, operation);
}

void rtfpoint(Runtime& rt, uint16_t code, FnResult& result) {
    int16_t const x = to_int16(number_argument(rt));
    int16_t const y = to_int16(number_argument(rt));
    // Text mode has no pixels to read: 0, as for any pixel off the screen.
    result.number = rt.gfx.screenmode == 0 ? 0 : graphics_of(rt, "POINT", code).point(rt, x, y);
}

void rtfpoint1(Runtime& rt, uint16_t code, FnResult& result) {
    int16_t const n = to_int16(number_argument(rt));
    result.number = rt.gfx.screenmode == 0 ? 0 : graphics_of(rt, "POINT", code).point_position(rt, n);
}

void rtffont(Runtime& rt, uint16_t code, FnResult& result) {
    int16_t const n = to_int16(number_argument(rt));
    result.number = graphics_of(rt, "FONT", code).font_metric(rt, n);
}

void rtfsystem(Runtime& rt, uint16_t code, FnResult& result) {
    int16_t const n = to_int16(number_argument(rt));
    result.number = graphics_of(rt, "SYSTEM", code).system_value(rt, n);
}

void rtftextwidth(Runtime& rt, uint16_t code, FnResult& result) {
    ScratchText s(rt);
    text_argument(rt, *s);
    result.number = graphics_of(rt, "the text width function", code).text_width(rt, *s);
}

void rtffontd(Runtime& rt, uint16_t code, FnResult& result) {
    (void)number_argument(rt);
    ResultText out(rt, result);
    graphics_of(rt, "FONT$", code).font_name(rt, *out);
}
