#pragma once
// Value storage: numeric tables, string descriptors, literals, the string text area and the
// array storage area. The byte areas keep the program model's exact layouts because programs
// can observe them (out-of-space errors at fixed sizes, CHAIN compaction, record fields).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/store/string_area.h"

struct arrayheader {
    int16_t atype = 0;  // 0 free, else the element tag: 4 single, 5 string, 7 integer, 11 long
    uint32_t apointer = 0;
    uint32_t aend = 0;
    int16_t adimensions = 0;
};

// Where the last store into a string temporary left the end of its chain, so that the append
// that follows every copy (each concatenation) need not walk the chain again. It stands for
// temporary `temp` only while that temporary's descriptor still names block `first` and
// `length` characters and block `last` still carries the end mark; the string heap drops it
// whenever blocks are released and whenever another temporary is stored into, since only
// then (or through a damaged descriptor) could the chain it describes change.
struct TempChainEnd {
    static constexpr uint32_t none = 0xFFFFFFFF;
    uint32_t temp = none;
    uint32_t first = 0;
    uint32_t length = 0;
    uint32_t last = 0;  // the last block and the characters it holds (1 to 6)
    uint32_t used = 0;
};

// What the string heap knows about a chain it wrote itself for a string variable or
// temporary, while nothing else has written the chain's blocks since: the chain from `first`
// is sound (ascending links within the area, `last` carrying the end mark) and holds
// `length` characters. `stamp` is new whenever the text is stored anew and kept by appends,
// so a text that was a copy of the start of another's stays one while the other's stamp is
// unchanged (`prefix_owner`, `prefix_stamp`). That lets a store whose new text differs
// from the old one only at the end touch just the end. Owners: variable v is 1 + v,
// temporary t is temp_owner_base + t, 0 none. A memo takes 64 bytes, so that finding one by
// number is a shift.
struct alignas(64) ChainMemo {
    static constexpr uint32_t temp_owner_base = 0x20000;
    uint32_t epoch = 0;  // valid while equal to StoreState::memo_epoch
    uint32_t first = 0;
    uint32_t last = 0;
    uint32_t length = 0;
    uint64_t stamp = 0;
    uint32_t prefix_owner = 0;
    uint64_t prefix_stamp = 0;
    // A variable's text is also kept in one piece (StoreState::var_texts), for the string
    // functions that read it from a position or search it.
    bool in_one_piece = false;
};

// A variable's text kept in one piece by the string heap; its length is the memo's.
struct TextInOnePiece {
    std::unique_ptr<uint8_t[]> chars;
    uint32_t capacity = 0;
};

struct StoreState {
    std::vector<int16_t> runtimeintvars;
    std::vector<int32_t> runtimelongvars;
    std::vector<float> runtimedvars;
    std::vector<int16_t> runtimeintc;
    std::vector<int32_t> runtimelongc;
    std::vector<float> runtimefloatc;

    std::vector<uint8_t> sliteralbuf;   // LT + 1 bytes
    int32_t sliteralbufp = 0;
    std::vector<uint8_t> sliteralpbuf;  // LP + 1 bytes (6 per literal)
    int32_t sliteralpbufp = 0;
    int32_t sliteralpbufmax = 0;

    // String descriptors: 6 bytes each, 8 bytes of room per descriptor.
    std::vector<uint8_t> svindex;
    int32_t svindexmax = 0;
    std::vector<uint8_t> ssvindex;
    int32_t ssvindexmax = 0;

    StringArea svdata;  // string text area of 8-byte blocks; written through its writers only
    uint32_t svdatamax = 0;       // usable bytes
    uint32_t firstemptyblock = 0;
    // Bit b is set while block b is in use (its link is not 0). Unlike firstemptyblock, which
    // programs can observe through block placement, this is exact bookkeeping that lets the
    // free-block searches skip 64 taken blocks at a time and find what a scan would find.
    std::vector<uint64_t> used_blocks;
    // Every block below this one is in use (its bit is set). The heap lowers it whenever it
    // clears a bit below it and raises it where it has seen the bits from it up set, so that
    // a store over an owner's own block need not look at the bitmap below that block again.
    uint32_t taken_below = 0;
    TempChainEnd temp_chain_end;
    // Stores may write a text over the owner's old chain, or only its end where the chain
    // memos know the old text starts the new one, where the release-and-search would take
    // the same blocks again. Off, every store releases and searches; the bytes are the same
    // either way, which the tests check by running both.
    bool rewrite_in_place = true;
    // Chain memos of variables and temporaries, and for each block the owner whose memo
    // claimed it last: a walk over a block by any other store drops that owner's memo.
    std::vector<ChainMemo> var_memos;
    std::vector<ChainMemo> temp_memos;
    std::vector<uint32_t> block_owner;
    std::vector<TextInOnePiece> var_texts;
    uint32_t memo_epoch = 1;
    uint64_t memo_stamps = 0;
    // The longest text a read of a string variable or temporary delivers; a descriptor can
    // record 65535 characters, and elements and literals are read whole.
    static constexpr uint32_t maxstringlen = 2048;

    // Operands nested inside operands (function arguments, subscripts) being read now.
    uint32_t operand_depth = 0;

    int16_t maxarrays = 100;
    std::array<arrayheader, 100> arrayindex{};
    std::vector<uint8_t> freespace;  // array storage area
    uint32_t maxfreespace = 0;
    uint32_t freepointer = 0;
};
