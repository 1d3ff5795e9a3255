/*
 * Turns the cells of the text screen into plain text, one function for characters and one for
 * attributes, and writes such text to a file. Failures come back as a message, with an empty
 * string for success.
 */
#include "present/screen_dump.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#include "present/cp437.h"

std::string screen_text(TextScreen const& screen) {
    std::string out;
    for (int row = 0; row < TextScreen::rows; ++row) {
        // Trimming compares the Unicode form, so byte 0 is cut like a space; a blank row leaves
        // just its LF.
        int used = TextScreen::columns;
        while (used > 0 && cp437::to_unicode(screen.char_at(row, used - 1)) == U' ') --used;
        for (int col = 0; col < used; ++col) cp437::append_utf8(out, screen.char_at(row, col));
        out.push_back('\n');
    }
    return out;
}

std::string attribute_text(TextScreen const& screen) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int row = 0; row < TextScreen::rows; ++row) {
        for (int col = 0; col < TextScreen::columns; ++col) {
            uint8_t a = screen.attr_at(row, col);
            // High half first: attribute 0x1F gives "1F".
            out.push_back(hex[a >> 4]);
            out.push_back(hex[a & 15]);
        }
        out.push_back('\n');
    }
    return out;
}

std::string write_file(std::string const& path, std::string const& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return "cannot write " + path + ": " + std::strerror(errno);
    // errno is saved before fclose can change it.
    int error = std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : errno;
    // Buffered bytes may fail only at the close.
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (error == 0) return {};
    return "cannot write " + path + ": " + std::strerror(error);
}
