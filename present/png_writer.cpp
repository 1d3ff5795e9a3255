/*
 * Writes a picture to disk through libpng and reports failures as text. The outer function owns
 * the file, the row buffer and the message; the inner one drives libpng, whose errors come back by
 * longjmp with the message filled in. Errors of the C stream are collected afterwards, and the
 * file is closed before a failed one is removed.
 */
#include "present/png_writer.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An empty message means libpng has reported no error.
struct WriteState {
    char message[256] = {0};
};

// libpng requires that its error handler does not return. The text is copied first, as the jump
// abandons the frames below it.
extern "C" void on_png_error(png_structp png, png_const_charp text) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

// Without a handler of ours libpng would print its warnings to standard error.
extern "C" void on_png_warning(png_structp, png_const_charp) {}

// Everything a longjmp can skip lives in the caller: this function owns no object with a
// destructor. The rows are converted into `row` one at a time.
bool encode(std::FILE* f, ScreenImage const& image, png_bytep row, WriteState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Reached twice on failure: setjmp first gives 0, then a nonzero value when on_png_error jumps
    // back. A null info is tested first and shares the clean-up.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (state.message[0] == 0) std::snprintf(state.message, sizeof state.message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        uint32_t const* from = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            // The pixel 0x00C08040 becomes the bytes C0, 80, 40.
            row[3 * x] = static_cast<png_byte>(from[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(from[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(from[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(std::string const& path, ScreenImage const& image, std::string& error) {
    // encode indexes pixels by width and height unchecked, so a mismatched size must stop here,
    // before an existing file is truncated.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        error = path + ": no screen to write";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Only a file of our own making is removed after a failure, never a device.
    struct stat st {};
    bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    WriteState state;
    bool ok = encode(f, image, row.data(), state);
    // A full disk shows only now, when the buffered rest reaches the file.
    int err = 0;
    // Cleared so that an old errno is not taken for this failure; EIO stands in when none is set.
    errno = 0;
    if (std::fflush(f) != 0 || std::ferror(f)) err = errno != 0 ? errno : EIO;
    // The file is closed whatever happened before, but the first error is the one kept.
    if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    // When encode has failed, its own message stands.
    if (ok && err != 0) {
        std::snprintf(state.message, sizeof state.message, "%s", std::strerror(err));
        ok = false;
    }
    if (!ok) {
        error = path + ": " + state.message;
        if (regular) std::remove(path.c_str());
    }
    return ok;
}
