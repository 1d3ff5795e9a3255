#pragma once
// The text screen as files, for headless runs and tests.
#include <string>

#include "core/console/text_screen.h"

// All 25 rows as UTF-8, code page 437 shown as Unicode, trailing blanks removed, LF after
// every row.
[[nodiscard]] std::string screen_text(TextScreen const& screen);

// All 25 rows of attributes: 80 two-digit upper-case hexadecimal bytes per row, LF after
// every row.
[[nodiscard]] std::string attribute_text(TextScreen const& screen);

// Writes the text to the file; empty, or what went wrong ("cannot write F: reason").
[[nodiscard]] std::string write_file(std::string const& path, std::string const& text);
