// Build tool: renders the PC ROM fonts from their TrueType conversions (Debian's fonts-pc)
// into a C++ table of 8-pixel-wide bitmap glyphs, one per code page 437 byte.
//
//   kq_rom_fontgen OUTPUT.cpp NAME=FONT.ttf [NAME=FONT.ttf ...]
//
// Each font is drawn on its own pixel grid: one pixel is an eighth of the advance width, so
// the outlines fall exactly on pixel edges and monochrome rendering gives back the ROM bits.
// The cell is as tall as the font's ascent plus descent. A byte whose character the font
// lacks stops the build, so a wrong code point cannot slip into the table unnoticed.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "present/cp437.h"

namespace {

struct Converted {
    std::string name;
    int height = 0;
    std::vector<unsigned char> rows;  // 256 * height
};

bool fail(std::string const& what) {
    std::fprintf(stderr, "kq_rom_fontgen: %s\n", what.c_str());
    return false;
}

bool convert(FT_Library lib, std::string const& name, std::string const& path, Converted& out) {
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) return fail("cannot open " + path);
    if (FT_Load_Char(face, 'A', FT_LOAD_NO_SCALE)) return fail("no 'A' in " + path);
    long const unit = face->glyph->metrics.horiAdvance / 8;  // font units per pixel
    if (unit <= 0 || face->units_per_EM % unit) return fail(path + " is not on a pixel grid");
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(face->units_per_EM / unit));
    int const ascent = static_cast<int>(face->ascender / unit);
    out.name = name;
    out.height = static_cast<int>((face->ascender - face->descender) / unit);
    out.rows.assign(256 * static_cast<size_t>(out.height), 0);
    for (int b = 0; b < 256; ++b) {
        char32_t const u = cp437::to_unicode(static_cast<uint8_t>(b));
        if (u == U' ' || u == 0x00A0) continue;  // blank cells: 0, 32 and 255
        FT_UInt const index = FT_Get_Char_Index(face, u);
        if (index == 0) return fail(path + " has no glyph for byte " + std::to_string(b));
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            return fail(path + ": glyph of byte " + std::to_string(b) + " does not render");
        FT_Bitmap const& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r) {
            int const y = ascent - face->glyph->bitmap_top + static_cast<int>(r);
            for (unsigned c = 0; c < bm.width; ++c) {
                int const x = face->glyph->bitmap_left + static_cast<int>(c);
                bool const on = bm.buffer[r * static_cast<unsigned>(bm.pitch) + c / 8] & (0x80 >> (c % 8));
                if (!on) continue;
                if (x < 0 || x > 7 || y < 0 || y >= out.height)
                    return fail(path + ": glyph of byte " + std::to_string(b) + " leaves its cell");
                out.rows[static_cast<size_t>(b) * out.height + y] |= static_cast<unsigned char>(0x80 >> x);
            }
        }
    }
    FT_Done_Face(face);
    return true;
}

void write(std::ostream& os, std::vector<Converted> const& fonts) {
    os << "// Generated at build time by kq_rom_fontgen from the fonts of Debian's fonts-pc\n"
          "// (CC BY-SA 4.0, see README.md). Do not edit.\n"
          "#include \"core/graphics/rom_fonts.h\"\n\nnamespace {\n";
    for (auto const& f : fonts) {
        os << "constexpr uint8_t rows_" << f.name << "[" << f.rows.size() << "] = {";
        for (size_t i = 0; i < f.rows.size(); ++i) {
            if (i % 16 == 0) os << "\n   ";
            os << ' ' << static_cast<int>(f.rows[i]) << ',';
        }
        os << "\n};\n";
    }
    os << "}  // namespace\n\n";
    for (auto const& f : fonts)
        os << "BitmapFont rom_font_" << f.name << "() { return BitmapFont{8, " << f.height << ", rows_" << f.name
           << "}; }\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kq_rom_fontgen OUTPUT.cpp NAME=FONT.ttf ...\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) return fail("FreeType does not start"), 1;
    std::vector<Converted> fonts;
    for (int i = 2; i < argc; ++i) {
        std::string const arg = argv[i];
        auto const eq = arg.find('=');
        if (eq == std::string::npos) return fail("expected NAME=FONT.ttf, got " + arg), 2;
        fonts.emplace_back();
        if (!convert(lib, arg.substr(0, eq), arg.substr(eq + 1), fonts.back())) return 1;
    }
    FT_Done_FreeType(lib);
    std::string const tmp = std::string(argv[1]) + ".tmp";
    {
        std::ofstream os(tmp);
        write(os, fonts);
        if (!os) return fail("cannot write " + tmp), 1;
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) return fail(std::string("cannot write ") + argv[1]), 1;
    return 0;
}
