// make_qv_font FILE [FONT_DIR]: writes the Hercules mode's font file, 8 x 13
// pixels for all 256 codes, from the top 13 rows of the machine's 8 x 14 ROM
// font (the one built in, or taken from the console fonts in FONT_DIR).
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "machine/bios/rom_fonts.h"

namespace {

constexpr uint8_t height = 13;
constexpr uint8_t width = 8;
constexpr int rom_height = 14;
constexpr int codes = 256;
constexpr std::size_t unused_bytes = 255;

std::string font_file(const machine::bios::RomFonts& rom) {
    const std::array<uint8_t, 10> header{'T', 'R', height, width, 0, codes - 1, 0, 0, 0, 1};
    std::string bytes(header.begin(), header.end());
    bytes.append(unused_bytes, '\0');
    for (int code = 0; code < codes; ++code)
        for (int row = 0; row < height; ++row)
            bytes += static_cast<char>(rom.font14[static_cast<std::size_t>(code * rom_height + row)]);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_qv_font FILE [FONT_DIR]\n");
        return 2;
    }
    const machine::bios::RomFonts rom =
        argc == 3 ? machine::bios::load_rom_fonts(argv[2]) : machine::bios::builtin_rom_fonts();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    const std::string bytes = font_file(rom);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_qv_font: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
