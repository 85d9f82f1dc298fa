// make_rom_fonts FONT_DIR FILE.cpp: run by the build, writes the source of
// builtin_rom_fonts(), the three ROM fonts taken from the console fonts in
// FONT_DIR, so that the program needs no font file when it runs.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "machine/bios/rom_fonts.h"

namespace {

// Sets only the layout of the made source; the bytes and their order do not depend on it.
constexpr int bytes_per_line = 16;

// Writes one member of the RomFonts initializer, closed by a comma so that the next table can
// follow. The name goes out only as a comment.
void write_table(std::ostringstream& out, const char* name, std::span<const uint8_t> glyphs) {
    out << "    // " << name << "\n    {{";
    for (std::size_t at = 0; at < glyphs.size(); ++at) {
        // Breaks the line before bytes 0, 16, 32 and so on, so byte 0 also ends the line of the
        // opening braces.
        if (at % bytes_per_line == 0) out << "\n        ";
        char byte[8];
        // Each entry is five characters and the terminator, six of the eight bytes.
        std::snprintf(byte, sizeof byte, "0x%02X,", glyphs[at]);
        out << byte;
    }
    out << "\n    }},\n";
}

std::string source(const machine::bios::RomFonts& fonts) {
    std::ostringstream out;
    out << "// Made by make_rom_fonts from the console fonts; not to be edited.\n"
           "#include \"machine/bios/rom_fonts.h\"\n\n"
           "namespace machine::bios {\n\n"
           "const RomFonts& builtin_rom_fonts() {\n"
           "    static constexpr RomFonts fonts{\n";
    // The made initializer has no member names, so these calls must keep the order in which
    // RomFonts declares its tables.
    write_table(out, "8 x 8", fonts.font8);
    write_table(out, "8 x 14", fonts.font14);
    write_table(out, "8 x 16", fonts.font16);
    out << "    };\n    return fonts;\n}\n\n}  // namespace machine::bios\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_rom_fonts FONT_DIR FILE.cpp\n");
        return 2;
    }
    std::vector<std::string> unusable;
    const machine::bios::RomFonts fonts = machine::bios::load_rom_fonts(argv[1], &unusable);
    for (const std::string& path : unusable)
        std::fprintf(stderr, "make_rom_fonts: %s cannot be read as a console font (Debian package console-data)\n",
                     path.c_str());
    // Leaves before FILE.cpp is opened, so a bad font does not truncate one made earlier.
    if (!unusable.empty()) return 1;
    const std::string text = source(fonts);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered text, so the test below also sees a write that fails this late.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_rom_fonts: cannot write %s\n", argv[2]);
        // A half-written source must not stay behind for the build to take as finished.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
