#pragma once
// Button, mouse, menu and dialog state that the start-up and the dispatcher reset. The
// statements that use it are built later; the fields exist so that resets are in one place.
#include <cstdint>

struct GuiState {
    int16_t buttoncount = 0;
    int16_t mousestate = 0;
    int16_t menupendingchar = 0;
    int16_t dialogbackcolor = 1, dialogforecolor = 7, dialoghighcolor = 4;
    int16_t dialogbuttonforecolor = 7, dialogrbuttonbackcolor = 1, dialogpbuttonbackcolor = 0;
    // Drawing surfaces: entry 0 the screen, 1 and 2 off-screen bitmaps (0 = none).
    int32_t DClist[3] = {1, 0, 0};
};
