#pragma once
// The video ROM's three fonts, 8 x 8, 8 x 14 and 8 x 16, in code page 437
// order, a byte a row. Each is taken from the console fonts through their
// Unicode tables (rom_font_files.h): a character that no font has stays
// blank. The build does this once, and the program carries the result.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace machine::bios {

struct RomFonts {
    std::array<uint8_t, 256 * 8> font8{};
    std::array<uint8_t, 256 * 14> font14{};
    std::array<uint8_t, 256 * 16> font16{};
};

// Where Debian's console-data keeps its fonts.
inline const std::filesystem::path console_font_directory{"/usr/share/consolefonts"};

// The fonts built into the program from the console fonts of the build machine.
const RomFonts& builtin_rom_fonts();

// The fonts taken from the console fonts in `directory` now. A file that
// cannot be read, or is no font of its height, is left out (its characters
// then come from the next file, or stay blank) and, when `unusable` is
// given, its path is added there.
RomFonts load_rom_fonts(const std::filesystem::path& directory = console_font_directory,
                        std::vector<std::string>* unusable = nullptr);

}  // namespace machine::bios
