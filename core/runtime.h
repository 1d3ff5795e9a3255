#pragma once
// One Runtime owns all state a running program shares. The state is grouped by subsystem in
// plain structs whose fields keep the run-time's own names (runpoint, svindex, screenmode);
// Runtime inherits them so that handlers write rt.runpoint, rt.svdata, rt.screenmode.
// There are no globals: a test can make as many runtimes as it likes.
#include <string>

#include "core/builtins/builtins_state.h"
#include "core/console/console_state.h"
#include "core/files/file_state.h"
#include "core/gui/gui_state.h"
#include "core/interp/interp_state.h"
#include "core/platform/flavour.h"
#include "core/platform/host.h"
#include "core/store/store_state.h"

struct Runtime : InterpState, StoreState, ConsoleState, FileState, BuiltinsState, GuiState {
    FlavourKind flavour = FlavourKind::dos;
    Flavour* backend = nullptr;  // never null while a program runs
    HostServices* host = nullptr;

    std::string commands;  // COMMAND$ text (at most 128 characters)
    std::string programpath;
    bool loaded = false;   // a first load has completed
    // Set by the fuzz target: SHELL runs nothing and no file outside the current directory
    // is touched, whatever bytes the program holds.
    bool sandboxed = false;
};
