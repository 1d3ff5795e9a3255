#pragma once
// Text screen state that the console statements read or set: the screen and print window, the cursor,
// the deferred-scroll state, colours, cell size and the printer echo. Rows and columns are
// 1-based here.
#include <cstdint>

struct ConsoleState {
    int16_t leftcol = 1, toprow = 1, rightcol = 80, bottomrow = 25;
    int16_t imincol = 1, iminrow = 1, imaxcol = 80, imaxrow = 25;
    int16_t currentrow = 1, currentcol = 1;
    int16_t pendingscroll = 0;
    int16_t attribute = 7;
    int32_t forergb = 7, backrgb = 0;
    int16_t charxsize = 8, charysize = 8;
    int16_t cprinterflag = 0;
    int16_t pcurrentcol = 1;
    int16_t cursorflag = 1;
    int16_t menuoffsety = 0, menuoffsetybits = 0;
};
