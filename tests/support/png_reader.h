#pragma once
// Reads a PNG back for the screenshot tests, with libpng's own reader.
#include <png.h>

#include <string>
#include <vector>

#include "present/screen_image.h"

// The pixels as 0x00RRGGBB; width 0 when the file cannot be read.
inline ScreenImage read_png(std::string const& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ScreenImage out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.pixels.push_back(static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return out;
}
