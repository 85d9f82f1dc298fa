#include "engine/display/screen_palette.h"

#include <algorithm>
#include <array>

#include "engine/base/blocks.h"
#include "engine/base/palettes.h"
#include "engine/base/video_modes.h"
#include "engine/display/conversion/colour_match.h"
#include "engine/display/hw/video_bios.h"

namespace engine {
namespace {

constexpr int palette_entries = 256;
constexpr int standard_colours = 16;
constexpr int black_entry = 32;
constexpr std::size_t dac_bytes = palette_entries * 3;

// The EGA palette register list: the 16 standard colours as rgbRGB values,
// then the overscan register. Colour 6 is brown (14h: strong red, weak
// green); 06h would show dark yellow on the 350-line screen.
constexpr hw::PaletteRegisters ega_register_list{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                                 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
// Palette registers 0 to 15 pointing at DAC entries 0 to 15, overscan 0.
constexpr hw::PaletteRegisters identity_registers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

void set_entry(ScreenHeader& screen, int index, Rgb c) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    screen.palette[at] = c.red;
    screen.palette[at + 1] = c.green;
    screen.palette[at + 2] = c.blue;
}

template <std::size_t N>
void set_fixed_palette(ScreenHeader& screen, const std::array<Rgb, N>& colours) {
    screen.palette.fill(0);
    for (std::size_t i = 0; i < N; ++i) set_entry(screen, static_cast<int>(i), colours[i]);
}

void swap_entries(uint8_t* palette, int a, int b) {
    for (int k = 0; k < 3; ++k) std::swap(palette[a * 3 + k], palette[b * 3 + k]);
}

bool load_dac(const uint8_t* rgb6, int count) { return hw::bios_set_dac_block(0, static_cast<uint16_t>(count), rgb6); }

// The 16 standard colours on a VGA 16-colour screen.
bool load_standard_16(ScreenHeader& screen) {
    std::array<uint8_t, standard_colours * 3> dac{};
    for (int i = 0; i < standard_colours; ++i) {
        const Rgb c = ega_colours[static_cast<std::size_t>(i)];
        dac[static_cast<std::size_t>(i) * 3] = c.red / 4;
        dac[static_cast<std::size_t>(i) * 3 + 1] = c.green / 4;
        dac[static_cast<std::size_t>(i) * 3 + 2] = c.blue / 4;
    }
    set_fixed_palette(screen, ega_colours);
    return hw::bios_set_palette_registers(identity_registers) && load_dac(dac.data(), standard_colours);
}

// One colour component reduced to the EGA's four levels by its top two bits.
uint8_t ega_level(uint8_t component) { return static_cast<uint8_t>((component >> 6) * 85); }

// rgbRGB register value: the top bit of a component is the strong bit, the
// next one the weak bit.
uint8_t ega_register_value(Rgb c) {
    return static_cast<uint8_t>((c.red >> 7) << 2 | ((c.red >> 6) & 1) << 5 | (c.green >> 7) << 1 |
                                ((c.green >> 6) & 1) << 4 | (c.blue >> 7) | ((c.blue >> 6) & 1) << 3);
}

// The picture's first 16 colours on the EGA 640 x 350 screen.
bool load_ega_image_palette(const ImageHeader& image, ScreenHeader& screen) {
    hw::PaletteRegisters registers{};
    screen.palette.fill(255);
    for (int i = 0; i < standard_colours; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        const Rgb c{image.palette[at], image.palette[at + 1], image.palette[at + 2]};
        registers[static_cast<std::size_t>(i)] = ega_register_value(c);
        set_entry(screen, i, Rgb{ega_level(c.red), ega_level(c.green), ega_level(c.blue)});
    }
    return hw::bios_set_palette_registers(registers);
}

// The picture's palette, with entry 0 and the background entry exchanged so
// that the cleared screen shows the background colour.
bool load_image_palette(JobContext& job, const ImageHeader& image, ScreenHeader& screen) {
    BlockBuffer dac = block_buffer(dac_bytes);
    if (!dac) return false;
    screen.palette = image.palette;
    for (std::size_t i = 0; i < dac_bytes; ++i) dac[i] = static_cast<uint8_t>(image.palette[i] / 4);
    if (job.back_color >= palette_entries) {
        build_colour_match_table(screen);
        job.back_color = colour_index(job.back_color, screen);
    }
    const int background = background_entry(job.back_color);
    swap_entries(dac.get(), 0, background);
    swap_entries(screen.palette.data(), 0, background);
    bool loaded = true;
    if (job.set_mode || job.load_palette) {
        const bool sixteen_colours = screen.bits_per_pixel == 4;
        if (sixteen_colours) loaded = hw::bios_set_palette_registers(identity_registers);
        loaded = loaded && load_dac(dac.get(), sixteen_colours ? standard_colours : palette_entries);
    }
    invalidate_colour_match_table();
    return loaded;
}

// The standard palette in 6-bit units with the background colour in entry 0
// and black in entry 32.
void standard_palette_with_background(int back_color, uint8_t* rgb6) {
    for (int i = 0; i < palette_entries; ++i) {
        const Rgb c = standard_palette_6bit(i);
        rgb6[i * 3] = c.red;
        rgb6[i * 3 + 1] = c.green;
        rgb6[i * 3 + 2] = c.blue;
    }
    const int background = background_entry(back_color);
    for (int k = 0; k < 3; ++k) {
        rgb6[k] = rgb6[background * 3 + k];
        rgb6[black_entry * 3 + k] = 0;
    }
}

void store_8bit_form(const uint8_t* rgb6, ScreenHeader& screen) {
    for (std::size_t i = 0; i < dac_bytes; ++i) screen.palette[i] = dac_to_8bit(rgb6[i]);
}

bool load_standard_palette(const JobContext& job, ScreenHeader& screen, bool load) {
    BlockBuffer dac = block_buffer(dac_bytes);
    if (!dac) return false;
    standard_palette_with_background(job.back_color, dac.get());
    store_8bit_form(dac.get(), screen);
    invalidate_colour_match_table();
    return !load || load_dac(dac.get(), palette_entries);
}

// The 16-colour screens keep the adapter's EGA colours, set the EGA palette
// registers, or load the DAC.
bool set_up_16_colour_palette(JobContext& job, const ImageHeader& image, ScreenHeader& screen) {
    const ModePalette colours = mode_palette(job.mode);
    const bool true_colour_picture = image.bits_per_pixel > 8;
    if (!true_colour_picture && colours != ModePalette::fixed && !job.palette_given) {
        job.palette_mode = palette_standard;
        screen.fixed_palette = 1;
    }
    const bool image_palette = !true_colour_picture && job.palette_mode == palette_of_picture;
    switch (colours) {
        case ModePalette::fixed: set_fixed_palette(screen, ega_colours); return true;
        case ModePalette::ega_registers:
            if (image_palette) return load_ega_image_palette(image, screen);
            set_fixed_palette(screen, ega_colours);
            return hw::bios_set_palette_registers(ega_register_list);
        default:
            if (image_palette) return load_image_palette(job, image, screen);
            return load_standard_16(screen);
    }
}

}  // namespace

int background_entry(int back_color) {
    const int entry = back_color >= palette_entries ? back_color - palette_entries : back_color;
    return entry >= 0 && entry < palette_entries ? entry : 0;
}

bool set_up_palette(JobContext& job, const ImageHeader& image, ScreenHeader& screen) {
    switch (screen.bits_per_pixel) {
        case 1: set_fixed_palette(screen, mono_palette); return true;
        case 2: set_fixed_palette(screen, cga_palette); return true;
        case 4: return set_up_16_colour_palette(job, image, screen);
        case 8:
            if (job.palette_mode == palette_of_picture && image.bits_per_pixel <= 8) return load_image_palette(job, image, screen);
            return load_standard_palette(job, screen, job.set_mode && job.mem_mode != mem_write_image);
        default: return load_standard_palette(job, screen, false);
    }
}

}  // namespace engine
