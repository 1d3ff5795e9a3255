// DIALOG: the operands of its three forms, handed to the flavour that shows the dialog, and
// DIALOG$, which reads a control's text or state afterwards.
#include <algorithm>

#include "core/builtins/scratch.h"
#include "core/gui/dialog.h"
#include "core/gui/gui.h"
#include "core/interp/code_stream.h"
#include "core/interp/evaluate.h"
#include "core/runtime.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

// More specifications than this cannot become controls in any build; reading stops there.
constexpr int spec_read_limit = 200;

std::string text_of(Text const& t) { return std::string(reinterpret_cast<char const*>(t.chars), t.len); }

// The string operand after an expression block.
std::string string_operand(Runtime& rt) {
    skip_or_evaluate(rt);
    ScratchText text(rt);
    (void)getdata_next(rt, text.get());
    return text_of(*text);
}

// The specifications: n elements of a string array from the named one on (elements past the
// array's end count as empty), or a single string.
void read_specs(Runtime& rt, DialogRequest& r) {
    skip_or_evaluate(rt);
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    ScratchText first(rt);
    first->len = 0;
    uint32_t at = 0;
    (void)getdata(rt, t, index, first.get(), &at);
    int n = std::clamp<int>(eval_int(rt, 42), 0, spec_read_limit);
    uint32_t end = t == tag::string_elem && index < rt.arrayindex.size() ? rt.arrayindex[index].aend : 0;
    for (int i = 0; i < n; ++i) {
        if (t != tag::string_elem) {
            r.specs.push_back(i == 0 ? text_of(*first) : std::string());
            continue;
        }
        uint32_t element = at + 6u * static_cast<uint32_t>(i);
        if (element + 6 > end) {
            r.specs.emplace_back();
            continue;
        }
        ScratchText s(rt);
        read_string_elem(rt, element, *s);
        r.specs.push_back(text_of(*s));
    }
}

// The built-in layout that fits the screen's character cells.
int layout_cell_height(Runtime& rt) {
    if (rt.gfx.screenmode == 0) return 0;
    if (rt.charysize >= 16) return 16;
    return rt.charysize >= 14 ? 14 : 8;
}

}  // namespace

void rtdialog(Runtime& rt, uint8_t opcode) {
    DialogRequest r;
    if (opcode == 42) {
        read_specs(rt, r);
        r.x = eval_int(rt, opcode);
        r.y = eval_int(rt, opcode);
        r.width = eval_int(rt, opcode);
        r.height = eval_int(rt, opcode);
        r.caption = string_operand(rt);
    } else {
        std::string filter = string_operand(rt);
        std::string name = string_operand(rt);
        std::string directory = string_operand(rt);
        std::string caption = string_operand(rt);
        // The filter is a description, a zero byte and the pattern.
        std::size_t zero = filter.find('\0');
        std::string pattern = zero == std::string::npos ? std::string() : filter.substr(zero + 1);
        if (std::size_t z = pattern.find('\0'); z != std::string::npos) pattern.resize(z);
        r = file_dialog_layout(layout_cell_height(rt), opcode == 46, name, directory, pattern);
        r.caption = caption;
    }
    r.opcode = opcode;
    rt.backend->rundialog(rt, r);
}

void rtfdialog(Runtime& rt, uint16_t, FnResult& result) {
    auto id = static_cast<uint16_t>(to_int16(getdata_next(rt, nullptr)));
    if (result.text == nullptr) return;
    Text& out = *result.text;
    out.len = 0;
    GuiState& g = gui_of(rt);
    for (int i = 0; i < g.mydialogcount; ++i) {
        mydialogtype const& d = g.mydialogs[i];
        if (d.mydlgid != id) continue;
        if (d.mydlgtype == dlgkind::edit || (g.dlgfilepathid != 0 && id == g.dlgfilepathid))
            out.set(g.dosdpt[i].dosdtext.c_str());
        else
            out.set(d.mydlgstatus ? "1" : "0");
        return;
    }
}
