#pragma once
// The string heap: the texts of string variables, elements and temporaries in the string
// text area of 8-byte blocks, each a 2-byte big-endian link (0 free, 0xFFFF last of its
// chain, else the next block) and 6 characters. Variables and array elements keep texts of up
// to 3 characters inside their 6-byte descriptors; temporaries always use blocks.
//
// These are its entry points (string_heap.cpp). Its parts each keep one invariant, stated at
// the top of their header: the block area (string_heap_blocks.h), rewriting a chain in place
// (string_heap_in_place.h) and the stores through the chain memos (string_heap_memos.h,
// with chain_memo.h); string_heap_short.h has the short-text stores inline for the decoded
// text stores. Anything else that writes the area's bytes goes through
// StringAreaWriter (string_area.h), which forgets the memos.
#include <cstdint>

#include "core/runtime.h"
#include "core/store/chain_memo.h"
#include "core/store/string_descriptor.h"

struct Text;

void putstring(Runtime& rt, uint16_t number, uint8_t const* chars, uint32_t len);
// The text of string temporary `temp` (read as getdata reads it) into string variable number.
void putstring_from_temp(Runtime& rt, uint16_t number, uint16_t temp);
void putastring(Runtime& rt, uint32_t thedata, uint8_t const* chars, uint32_t len);
// Copies (addnew 0) or appends (addnew 1) a string operand to temporary tonum. For tag 5 the
// element's descriptor offset is sarraye; for tag 253 the text is chars/len.
void stringtosv(Runtime& rt, int addnew, uint8_t type1, uint16_t fromnum, uint16_t tonum, uint32_t sarraye,
                uint8_t const* chars, uint32_t len);
void erasestring(Runtime& rt, uint32_t block, uint32_t length);
// A$ = A$ + X as compiled: a copy of string variable `number` into temporary `temp`, an
// append of X (tag and slot as stringtosv takes them; for a function's result chars/len),
// and a store of the temporary into the variable, whose errors are reported with runpoint
// at `store_at`.
void concatenate_onto_variable(Runtime& rt, uint16_t number, uint16_t temp, uint8_t right_tag, uint16_t right_slot,
                               uint8_t const* chars, uint32_t len, uint16_t store_at);
// The same for X one character of a function's result (*chars, which lies outside the
// string text area).
void concatenate_char_onto_variable(Runtime& rt, uint16_t number, uint16_t temp, uint16_t right_slot, uint8_t const* chars,
                                    uint16_t store_at);

// Reading texts in place. The string variable and temporary readers apply the 2048 cut.
void read_string_var(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error);
void read_string_temp(Runtime& rt, uint16_t number, Text& out, unsigned bad_number_error);
void read_string_elem(Runtime& rt, uint32_t thedata, Text& out);
void read_literal(Runtime& rt, uint16_t number, Text& out);
// The whole text of string variable `number` in one piece, its length as the descriptor
// says, when the heap can keep it so (a longer text whose chain the heap wrote and nothing
// has touched since); else null. Valid until the next store. For readers that start far
// into a text or search it: the first characters read as quickly from the blocks.
uint8_t const* make_var_text_one_piece(Runtime& rt, uint16_t number, ChainMemo& memo);
// The memo of string variable `number` when it vouches for a text long enough to be kept
// in one piece, else null.
[[nodiscard]] inline ChainMemo* memo_of_longer_var_text(Runtime& rt, uint16_t number) {
    if (number >= rt.svindexmax) return nullptr;
    ChainMemo* const m = chain_memo::valid(rt, chain_memo::var_owner(number), &rt.svindex[6u * number]);
    return m != nullptr && m->length >= 24 ? m : nullptr;
}
[[nodiscard]] inline uint8_t const* var_text_in_one_piece(Runtime& rt, uint16_t number) {
    ChainMemo* const m = memo_of_longer_var_text(rt, number);
    if (m == nullptr) return nullptr;
    if (m->in_one_piece) return rt.var_texts[number].chars.get();
    return make_var_text_one_piece(rt, number, *m);
}
// The same when the text is already kept in one piece (null otherwise, nothing is made),
// for fast paths that must call nothing.
[[nodiscard]] inline uint8_t const* var_text_kept_in_one_piece(Runtime& rt, uint16_t number) {
    ChainMemo* const m = memo_of_longer_var_text(rt, number);
    return m != nullptr && m->in_one_piece ? rt.var_texts[number].chars.get() : nullptr;
}
// The length of string variable `number` (in its table) as its readers see it, with the
// 2048 cut.
[[nodiscard]] inline uint32_t var_text_length(Runtime const& rt, uint16_t number) {
    return readable_length(&rt.svindex[6u * number]);
}
