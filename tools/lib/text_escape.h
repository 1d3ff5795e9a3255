#pragma once
// Quoted texts of listings: "..." with \" \\ \n \r \t and \xNN escapes.
#include <string>
#include <string_view>

namespace kqasm {

// The text in double quotes; printable ASCII stays as it is, every other byte is \xNN.
[[nodiscard]] std::string quote(std::string_view bytes);

} // namespace kqasm
