// Built-in function dispatch by code (operand tag 253).
#include "core/interp/functions.h"

#include <array>

#include "core/interp/handlers.h"
#include "core/runtime.h"
#include "core/store/values.h"

namespace {

// Built at compile time; a code without a row keeps the null entry that both lookups below rely
// on.
struct FunctionTable {
    static constexpr unsigned size = function_table_detail::size;
    std::array<FnHandler, size> handler{};
    constexpr FunctionTable() {
#define KQ_FUNCTION_ROW(code, fname, fn, args, decoded) handler[code] = fn;
        KQ_FUNCTIONS(KQ_FUNCTION_ROW)
#undef KQ_FUNCTION_ROW
    }
};

constexpr FunctionTable functions;

}  // namespace

bool call_function(Runtime& rt, uint16_t code, FnResult& result) {
    // The range test must come first: code 200 would index past the 128 entries, while code 2 is
    // in range but null.
    if (code >= FunctionTable::size || functions.handler[code] == nullptr) return false;
    functions.handler[code](rt, code, result);
    return true;
}

// An unlisted code inside the range yields its null entry.
FnHandler function_handler(uint16_t code) { return code < FunctionTable::size ? functions.handler[code] : nullptr; }

