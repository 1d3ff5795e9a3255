// Keyboard input: INKEY$, the line editor and keyboard INPUT.
#include <cstring>

#include "core/console/console.h"
#include "core/gui/gui.h"
#include "core/gui/pointer.h"
#include "core/interp/code_stream.h"
#include "core/interp/evaluate.h"
#include "core/interp/opcodes.h"
#include "core/runtime.h"
#include "core/store/arrays.h"
#include "core/store/conversions.h"
#include "core/store/string_heap.h"
#include "core/store/values.h"

namespace {

// Turns key presses into a line of text or a single key result. op_input reads its target's tag
// and index, has rtinputstring collect a line in a local buffer, then stores that line as text or
// as a number. rtinputstring hands its keys to a LineEdit, which moves i and n together with the
// cursor it steers through echo. rtfinkey stands apart and makes at most one key into a text.
constexpr int input_limit = 256;  // characters the line editor accepts
constexpr int key_left = 1075, key_right = 1077, key_delete = 1083;
constexpr int device_line = 2;  // stype of a console device line

// Writes to the screen even while cprinterflag is set, unlike print_char. The state cprint2
// returns must be stored, because the next character passes it back in.
void echo(Runtime& rt, uint8_t ch) {
    rt.pendingscroll = rt.text->cprint2(rt, static_cast<uint8_t>(rt.attribute), ch, rt.pendingscroll);
}

void echo_back(Runtime& rt, int count) {
    for (int k = 0; k < count; ++k) echo(rt, 29);
}

// The state of one line being edited: the text, its length n and the cursor position i.
struct LineEdit {
    Runtime& rt;
    uint8_t* text;
    int stype;
    int i = 0, n = 0;

    // Shows text[from, n) and a blank over the character that went away, then brings the
    // cursor back to position i.
    void redraw_tail(int from) {
        // Needs the screen cursor at `from`, with from equal to i. Deleting B from ABCD at i = 1
        // leaves n = 3: C, D and a blank are shown, then n - i + 1 = 3 steps back return to i.
        for (int k = from; k < n; ++k) echo(rt, text[k]);
        echo(rt, ' ');
        echo_back(rt, n - i + 1);
    }

    void left() {
        if (i == 0) return;
        --i;
        echo(rt, 29);
    }

    void right() {
        if (i < n) {
            echo(rt, text[i]);  // step over the character by showing it again
            ++i;
        } else {
            // At the end of the text the key appends a blank, so i never passes n.
            type(' ');
        }
    }

    void del() {
        if (i >= n) return;
        std::memmove(text + i, text + i + 1, static_cast<std::size_t>(n - i - 1));
        --n;
        redraw_tail(i);
    }

    // Removes the character before the cursor and closes the gap on the screen too.
    void backspace() {
        if (i == 0) return;
        std::memmove(text + i - 1, text + i, static_cast<std::size_t>(n - i));
        --i;
        --n;
        echo(rt, 29);
        redraw_tail(i);
    }

    void type(int c) {
        bool echoed = rt.gfx.screenmode < 1000 || rt.traits.input_echo_in_pixel_modes;
        // The echo comes before the returns below, so a comma that ends an item is shown but not
        // stored. Enter is left to op_input, which echoes it for op::INPUT alone.
        if (echoed && c != 13) echo(rt, static_cast<uint8_t>(c));
        if (c == 13 || (c == 44 && stype != device_line)) return;
        if (c == '"' && stype == 1) return;
        // Typing overwrites at the cursor; n grows only when i passes the old end.
        text[i++] = static_cast<uint8_t>(c);
        if (i > n) n = i;
    }
};

}  // namespace

int bcheck(Runtime& rt, int theinput2) { return button_slot_of(rt, theinput2) >= 0 ? 9999 : theinput2; }

uint32_t rtinputstring(Runtime& rt, uint8_t* string, int stype) {
    LineEdit line{rt, string, stype};
    int key = 0;
    // i is at most 255 when a pass starts, so the text ends at 256 characters and the buffer needs
    // 257 bytes with the closing zero. Reaching position 256 ends the line without Enter.
    while (key != 13 && (key != 44 || stype == device_line) && line.i < input_limit) {
        key = rt.backend->getonechar_at_cursor(rt);
        if (key == 10013) key = 13;
        switch (key) {
        case key_left: line.left(); break;
        case key_right: line.right(); break;
        case key_delete: line.del(); break;
        case 8: line.backspace(); break;
        default:
            if (key > 0 && key < 256) line.type(key);
            break;
        }
    }
    string[line.n] = 0;
    return static_cast<uint32_t>(line.n);
}

void op_input(Runtime& rt, uint8_t opcode) {
    skip_or_evaluate(rt);
    uint8_t t = code::byte(rt);
    uint16_t index = code::word(rt);
    uint8_t line[input_limit + 1];
    bool is_string = t == tag::string_var || t == tag::string_elem;
    bool is_number = t == tag::single_var || t == tag::single_elem || t == tag::int_var || t == tag::int_elem ||
                     t == tag::long_var || t == tag::long_elem;
    if (!is_string && !is_number) return;
    uint32_t n = rtinputstring(rt, line, is_string ? 1 : 0);
    if (opcode == op::INPUT) {
        PointerHidden hidden(rt);
        echo(rt, 13);
    }
    rt.text->output_at_rest(rt);
    if (t == tag::string_var) {
        putstring(rt, index, line, n);
    } else if (t == tag::string_elem) {
        uint32_t at = pointtoarrayelement(rt, t, index);
        putastring(rt, at, line, n);
    } else {
        // Integer targets too get their value by way of to_single.
        putdata(rt, t, index, static_cast<double>(to_single(dos_atof(line, n))));
    }
}

void rtfinkey(Runtime& rt, uint16_t, FnResult& result) {
    int key = rt.backend->inkey(rt);
    if (result.text == nullptr) return;
    Text& out = *result.text;
    out.len = 0;
    if (key == 0) return;
    // Key values from 1000 up become two characters, a zero and the rest: 1075 gives 0 and 75.
    if (key >= 1000) {
        out.chars[0] = 0;
        out.chars[1] = static_cast<uint8_t>(key - 1000);
        out.len = 2;
    } else {
        out.chars[0] = static_cast<uint8_t>(key);
        out.len = 1;
    }
}
