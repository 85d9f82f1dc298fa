#pragma once
// The video ROM's three fonts, 8 x 8, 8 x 14 and 8 x 16, in code page 437
// order, a byte a row. Each is taken from the console fonts through their
// Unicode tables: a character that no font has stays blank, and missing font
// files leave blank fonts.
#include <array>
#include <cstdint>
#include <filesystem>

namespace machine::bios {

struct RomFonts {
    std::array<uint8_t, 256 * 8> font8{};
    std::array<uint8_t, 256 * 14> font14{};
    std::array<uint8_t, 256 * 16> font16{};
};

// Where Debian's console-data keeps its fonts.
inline const std::filesystem::path console_font_directory{"/usr/share/consolefonts"};

RomFonts load_rom_fonts(const std::filesystem::path& directory = console_font_directory);

}  // namespace machine::bios
