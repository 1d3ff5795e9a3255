#include "core/interp/execute.h"

#include <array>

#include "core/files/files.h"
#include "core/image/loader.h"
#include "core/interp/attention.h"
#include "core/interp/code_stream.h"
#include "core/interp/errors.h"
#include "core/interp/evaluate.h"
#include "core/interp/decoded/expression_cache.h"
#include "core/interp/handlers.h"
#include "core/interp/opcodes.h"
#include "core/interp/run_error.h"
#include "core/store/values.h"

namespace {

void not_a_statement(Runtime& rt, uint8_t) { fatal_error(rt, err::bad_opcode); }

struct DispatchTable {
    std::array<StatementHandler, 256> handler{};
    std::array<char const*, 256> name{};
    constexpr DispatchTable() {
        for (auto& h : handler) h = not_a_statement;
        for (auto& n : name) n = "";
#define KQ_DISPATCH_ROW(code, mnemonic, fn, layout) \
    handler[code] = fn;                             \
    name[code] = #mnemonic;
        KQ_OPCODES(KQ_DISPATCH_ROW)
#undef KQ_DISPATCH_ROW
    }
};

constexpr DispatchTable dispatch;

// Resets of a main run (level 0).
void reset_for_main_run(Runtime& rt) {
    rt.gui.buttoncount = 0;
    rt.gui.mousestate = 0;
    rt.debuglevel = 7;
    rt.pendingscroll = 0;
    rt.currentcol = 1;
    rt.pcurrentcol = 1;
    rt.cprinterflag = 0;
    rt.firstemptyblock = 0;
    rt.runpoint = 0;
}

}  // namespace

void run_by_opcode(Runtime& rt, StatementPlan const&) {
    uint8_t opcode = rt.runtime[rt.runpoint++];
    dispatch.handler[opcode](rt, opcode);
}

StatementPlan const& plan_statement(Runtime& rt) {
    uint16_t const at = rt.runpoint;
    StatementPlan const* plan = nullptr;
    switch (rt.exprcache.decoding ? rt.runtime[at] : 0) {
    case op::LET:
        plan = plan_assignment(rt, static_cast<uint16_t>(at + 1));
        if (plan == nullptr) plan = plan_string_assignment(rt, static_cast<uint16_t>(at + 1));
        if (plan == nullptr) plan = plan_text_assignment(rt, static_cast<uint16_t>(at + 1));
        break;
    case op::LETFIELD:  // the same for numeric targets
        plan = plan_assignment(rt, static_cast<uint16_t>(at + 1));
        break;
    case op::IF: plan = plan_condition(rt, static_cast<uint16_t>(at + 1)); break;
    case op::NEXT: plan = &rt.exprcache.next_plan; break;
    default: break;
    }
    if (plan == nullptr) plan = &rt.exprcache.by_opcode;
    rt.exprcache.statement_plan.set(at, plan);
    return *plan;
}

void execute(Runtime& rt, int level) {
    ForStack fors;  // each activation has its own FOR stack, starting empty
    ForStack* outer = rt.fors;
    rt.fors = &fors;
    int16_t outer_level = rt.level;
    rt.level = static_cast<int16_t>(level);
    if (level == 0) reset_for_main_run(rt);
    rt.done = 0;
    try {
        // The loop itself: one plan per statement, chosen on its first run (see
        // plan_statement). Handlers read their own operands and leave runpoint on the next
        // opcode.
        while (rt.done == 0) {
            if (!poll_point(rt)) [[unlikely]]
                break;
            StatementPlan const* plan = rt.exprcache.statement_plan[rt.runpoint];
            if (plan == nullptr) [[unlikely]]
                plan = &plan_statement(rt);
            plan->run(rt, *plan);
        }
    } catch (NestedRunEnd const&) {
    } catch (...) {
        rt.fors = outer;
        rt.level = outer_level;
        throw;
    }
    rt.fors = outer;
    rt.level = outer_level;
}

void run_nested(Runtime& rt, uint16_t entry) {
    if (rt.runtimegosubp >= InterpState::gosub_entries) fatal_error(rt, err::gosub_stack_full);
    uint16_t const back = rt.runpoint;
    rt.runtimegosubs[rt.runtimegosubp++] = -1;  // the nested-run marker RETURN stops at
    rt.runpoint = entry;
    execute(rt, 1);
    rt.runpoint = back;
}

void notyet(Runtime& rt, uint8_t opcode) {
    not_built_yet(rt, dispatch.name[opcode], opcode, static_cast<uint16_t>(rt.runpoint - 1));
}

void fn_notyet(Runtime& rt, uint16_t code, FnResult&) {
    not_built_yet(rt, "built-in function", code, rt.runpoint);
}

void op_end(Runtime& rt, uint8_t) { rt.done = 1; }

void procstop(Runtime& rt, uint8_t) { rt.done = 1; }

void op_chain(Runtime& rt, uint8_t opcode) {
    Text name;
    eval_string(rt, opcode, name);
    // The program names a DOS file and is found as OPEN finds one (drive letters,
    // backslashes, any case). A name no host file may stand for (a link out of a confined
    // drive, an unmapped drive) opens nothing: it is not tried as a host path instead.
    std::string const dos_name(reinterpret_cast<char const*>(name.chars), name.len);
    readrt(rt, host_file_path(rt, dos_name), 1);
}

void op_printer_on(Runtime& rt, uint8_t) { rt.cprinterflag = 1; }

void op_printer_off(Runtime& rt, uint8_t) { rt.cprinterflag = 0; }

void op_error_mode(Runtime& rt, uint8_t opcode) {
    int16_t mode = eval_int(rt, opcode);
    rt.debuglevel = (mode == 5 || mode == 7) ? mode : 7;
}
