#pragma once
// One Runtime owns all state a running program shares. The state is grouped by subsystem in
// plain structs whose fields keep the run-time's own names (runpoint, svindex, leftcol).
// The older subsystems are bases, so that handlers write rt.runpoint, rt.svdata, rt.leftcol;
// the graphics, GUI and serial state are members (rt.gfx.screenmode, rt.gui.buttoncount),
// so that their many names do not share one namespace with the rest.
// There are no globals: a test can make as many runtimes as it likes.
#include <string>

#include "core/builtins/builtins_state.h"
#include "core/console/console_state.h"
#include "core/files/file_state.h"
#include "core/graphics/graphics_state.h"
#include "core/gui/gui_state.h"
#include "core/interp/interp_state.h"
#include "core/platform/flavour.h"
#include "core/platform/host.h"
#include "core/platform/input_queue.h"
#include "core/serial/serial_state.h"
#include "core/store/store_state.h"

struct Runtime : InterpState, StoreState, ConsoleState, FileState, BuiltinsState {
    GraphicsState gfx;
    GuiState gui;
    SerialState serial;

    // Set together by bind_flavour; never null while a program runs.
    Flavour* backend = nullptr;
    FlavourTraits traits = dos_traits;
    TextDevice* text = &null_text;
    Printer* printer = &null_printer;
    HostServices* host = nullptr;

    // Keys, mouse events and commands in the order they happened.
    InputQueue events;

    std::string commands;  // COMMAND$ text (at most 128 characters)
    std::string programpath;
    bool loaded = false;   // a first load has completed
    // Set by the fuzz target: SHELL runs nothing and no file outside the current directory
    // is touched, whatever bytes the program holds.
    bool sandboxed = false;

    Runtime() = default;
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

private:
    NullTextDevice null_text;
    NullPrinter null_printer;
};
