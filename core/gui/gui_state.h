#pragma once
// Button, mouse, menu and dialog state that the start-up and the dispatcher reset.
#include <cstdint>

struct GuiState {
    int16_t buttoncount = 0;
    int16_t mousestate = 0;
    int16_t menupendingchar = 0;
    int16_t dialogbackcolor = 1, dialogforecolor = 7, dialoghighcolor = 4;
    int16_t dialogbuttonforecolor = 7, dialogrbuttonbackcolor = 1, dialogpbuttonbackcolor = 0;
};
