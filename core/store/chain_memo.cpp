#include "core/store/chain_memo.h"

namespace chain_memo {

ChainMemo& grown_slot(StoreState& s, uint32_t owner) {
    bool const temp = owner >= ChainMemo::temp_owner_base;
    std::vector<ChainMemo>& memos = temp ? s.temp_memos : s.var_memos;
    uint32_t const i = temp ? owner - ChainMemo::temp_owner_base : owner - 1;
    if (i >= memos.size()) memos.resize(i + 1);
    return memos[i];
}

}  // namespace chain_memo

void forget_chain_memos(StoreState& s) {
    if (++s.memo_epoch != 0) return;
    // After four thousand million of these an old epoch would come round again.
    s.var_memos.clear();
    s.temp_memos.clear();
    s.memo_epoch = 1;  // 0 marks a dropped memo
}
