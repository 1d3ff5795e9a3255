#pragma once
// Screenshots: a ScreenImage written as an 8-bit RGB PNG at its own size.
#include <string>

#include "present/screen_image.h"

// Writes the image to `path`. On failure returns false and puts the reason in `error`
// (the file name and what went wrong); a partly written file is removed.
bool write_png(std::string const& path, ScreenImage const& image, std::string& error);
