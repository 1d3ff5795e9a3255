#pragma once
// What the GUI does when the screen is set up again: the menu bar is redrawn, and after a
// change of mode the mouse driver is set up again for the new screen.
struct Runtime;

// The menu bar drawn again: after SCREEN 0 in text mode and after CLS in graphics.
void gui_after_screen(Runtime& rt);

// Called by SCREEN after every mode change: the menu bar is redrawn and, while the mouse is
// on, the driver is reset for the new screen (its coordinate range and pointer kind follow
// the mode, the pointer shown again at the centre), as MOUSEON does.
void gui_after_mode_change(Runtime& rt);
