#pragma once
// What the GUI does when the screen changes mode: the mouse driver is set up again for the
// new screen (its pointer shown again when the mouse is on) and the menu bar redrawn.
struct Runtime;

// Called by SCREEN after every mode change, and for SCREEN 0 in text mode (which only
// redraws the menu bar).
void gui_after_screen(Runtime& rt);
