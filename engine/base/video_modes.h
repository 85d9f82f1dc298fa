#pragma once
// The engine's video modes: one descriptor per mode, from which every part
// of the engine derives what it needs to know of a mode.
#include <array>
#include <cstdint>

namespace engine {

// How a mode keeps its pixels in video memory.
enum class MemoryModel : uint8_t { text, cga, planar, packed, hercules };

// Where a mode's colours come from.
enum class ModePalette : uint8_t {
    fixed,          // the adapter's own colours; nothing is loaded
    ega_registers,  // 16 palette registers choose among the 64 EGA colours
    dac,            // the DAC, through the palette registers in the 16-colour modes
    direct,         // each pixel is its colour
};

// The adapter classes of the adapter report, by class digit.
enum class AdapterClass : uint8_t { cga = 2, ega, mcga, vga, super_vga, hercules };

// A set of adapter classes, one bit per class digit.
using AdapterClasses = uint8_t;
constexpr AdapterClasses class_bit(AdapterClass adapter_class) {
    return static_cast<AdapterClasses>(1u << static_cast<unsigned>(adapter_class));
}
// `lowest` and every class above it up to the super-VGA: each of these shows
// what the one below it shows.
constexpr AdapterClasses classes_from(AdapterClass lowest) {
    AdapterClasses classes = 0;
    for (auto c = static_cast<unsigned>(lowest); c <= static_cast<unsigned>(AdapterClass::super_vga); ++c)
        classes = static_cast<AdapterClasses>(classes | 1u << c);
    return classes;
}

// What a mode allows, one bit each.
using ModeFlags = uint8_t;
namespace mode_flag {
enum : ModeFlags {
    banked = 1 << 0,            // the screen does not fit one 64 KiB window
    driver_pointer = 1 << 1,    // the mouse driver draws its own pointer
    view = 1 << 2,              // a view job can draw in it
    fixed_background = 1 << 3,  // a view job's background stays colour 0
    panning = 1 << 4,           // a panning page can take it
};
}  // namespace mode_flag

// The text cell of a mode, and the screen width text is clipped to.
struct ModeTextCell {
    int16_t screen_width;
    int16_t height;
    int16_t width;
};

// The BIOS font a mode's text is drawn with (BH of the font information call)
// and its rows; 0 rows when the mode has none.
struct ModeRomFont {
    uint8_t bios_font;
    int16_t height;
};

// The screen the mouse pointer moves over; 0 x 0 when the pointer has no
// place in the mode.
struct ModePointerArea {
    int16_t width;
    int16_t height;
};

// What the engine knows of one video mode.
struct ModeDescriptor {
    int16_t mode;
    int16_t width;
    int16_t height;
    int16_t depth;  // bits per pixel; 0 for the text mode
    MemoryModel memory;
    ModePalette palette;
    AdapterClasses classes;  // the adapter classes a view job may ask for it on
    ModeFlags flags;
    ModeTextCell cell;
    ModeRomFont rom_font;
    ModePointerArea pointer_area;

    constexpr bool has(ModeFlags flag) const { return (flags & flag) != 0; }
    // Bytes of one pixel in the memory of a packed-pixel screen.
    constexpr int pixel_bytes() const { return depth > 8 ? (depth + 7) / 8 : 1; }
};

constexpr int16_t text_mode = 3;
constexpr int16_t hercules_mode = 99;
// What a view job without /M sets, and what it falls back to when no chipset can draw.
constexpr int16_t default_view_mode = 41;
constexpr int16_t fallback_view_mode = 19;
// What a panning page with a mode it cannot take gets.
constexpr int16_t fallback_pan_mode = 18;

namespace mode_table_rows {

using enum MemoryModel;
using enum ModePalette;
using mode_flag::banked;
using mode_flag::driver_pointer;
using mode_flag::fixed_background;
using mode_flag::panning;
using mode_flag::view;
constexpr ModeFlags no_flags = 0;
constexpr AdapterClasses from_cga = classes_from(AdapterClass::cga);
constexpr AdapterClasses from_ega = classes_from(AdapterClass::ega);
constexpr AdapterClasses from_mcga = classes_from(AdapterClass::mcga);
constexpr AdapterClasses from_vga = classes_from(AdapterClass::vga);
constexpr AdapterClasses super_vga_only = classes_from(AdapterClass::super_vga);
constexpr AdapterClasses hercules_only = class_bit(AdapterClass::hercules);

// Columns: mode, width, height, depth, memory, palette, adapter classes, flags,
// text cell {screen width, height, width}, ROM font {BH, rows}, pointer area.
constexpr std::array<ModeDescriptor, 23> mode_descriptors{{
    {text_mode,        0,   0,  0, text,     fixed,         from_ega,       driver_pointer | fixed_background,
     {320,  8,  4}, {0,  0}, {640, 200}},
    {4,              320, 200,  2, cga,      fixed,         from_cga,       driver_pointer | view | fixed_background,
     {320,  8,  4}, {0,  0}, {320, 200}},
    {6,              640, 200,  1, cga,      fixed,         from_cga,       driver_pointer | view | fixed_background,
     {640,  8,  8}, {3,  8}, {640, 200}},
    {14,             640, 200,  4, planar,   fixed,         from_ega,       view | fixed_background,
     {640,  8,  8}, {3,  8}, {640, 200}},
    {16,             640, 350,  4, planar,   ega_registers, from_ega,       view | fixed_background | panning,
     {640, 14,  8}, {2, 14}, {640, 350}},
    {18,             640, 480,  4, planar,   dac,           from_vga,       view | panning,
     {640, 19,  8}, {6, 16}, {640, 480}},
    {19,             320, 200,  8, packed,   dac,           from_mcga,      view,
     {320,  8,  4}, {0,  0}, {320, 200}},
    {30,             800, 600,  4, planar,   dac,           super_vga_only, view,
     {800, 24, 10}, {6, 16}, {800, 600}},
    {31,            1024, 768,  4, planar,   dac,           super_vga_only, banked | view,
     {1024, 30, 12}, {6, 16}, {1024, 768}},
    {40,             640, 400,  8, packed,   dac,           super_vga_only, banked | view,
     {640, 16,  8}, {6, 16}, {640, 400}},
    {41,             640, 480,  8, packed,   dac,           super_vga_only, banked | view,
     {640, 19,  8}, {6, 16}, {640, 480}},
    {42,             800, 600,  8, packed,   dac,           super_vga_only, banked | view,
     {800, 24, 10}, {6, 16}, {800, 600}},
    {43,            1024, 768,  8, packed,   dac,           super_vga_only, banked | view,
     {1024, 30, 12}, {6, 16}, {1024, 768}},
    {51,             640, 480, 15, packed,   direct,        super_vga_only, banked | view,
     {640, 19,  8}, {6, 16}, {640, 480}},
    {52,             800, 600, 15, packed,   direct,        super_vga_only, banked | view,
     {800, 24, 10}, {6, 16}, {800, 600}},
    {53,            1024, 768, 15, packed,   direct,        super_vga_only, banked | view,
     {1024, 30, 12}, {6, 16}, {1024, 768}},
    {61,             640, 480, 16, packed,   direct,        super_vga_only, no_flags,
     {320,  8,  4}, {0,  0}, {0, 0}},
    {62,             800, 600, 16, packed,   direct,        super_vga_only, no_flags,
     {320,  8,  4}, {0,  0}, {0, 0}},
    {63,            1024, 768, 16, packed,   direct,        super_vga_only, no_flags,
     {320,  8,  4}, {0,  0}, {0, 0}},
    {71,             640, 480, 24, packed,   direct,        super_vga_only, banked | view,
     {640, 19,  8}, {6, 16}, {640, 480}},
    {72,             800, 600, 24, packed,   direct,        super_vga_only, banked | view,
     {800, 24, 10}, {6, 16}, {800, 600}},
    {73,            1024, 768, 24, packed,   direct,        super_vga_only, banked | view,
     {1024, 30, 12}, {6, 16}, {1024, 768}},
    {hercules_mode,  720, 348,  1, hercules, fixed,         hercules_only,  driver_pointer | view,
     {720, 14,  9}, {0,  0}, {720, 348}},
}};

}  // namespace mode_table_rows

using mode_table_rows::mode_descriptors;

// The descriptor of `mode`; nullptr for a number that is no mode.
constexpr const ModeDescriptor* mode_descriptor(int16_t mode) {
    for (const ModeDescriptor& descriptor : mode_descriptors)
        if (descriptor.mode == mode) return &descriptor;
    return nullptr;
}

constexpr bool mode_is(int16_t mode, MemoryModel memory, int16_t depth) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->memory == memory && descriptor->depth == depth;
}
constexpr bool mode_has(int16_t mode, ModeFlags flag) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->has(flag);
}
constexpr bool is_planar_mode(int16_t mode) { return mode_is(mode, MemoryModel::planar, 4); }
constexpr bool is_256_colour_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 8); }
constexpr bool is_15_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 15); }
constexpr bool is_16_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 16); }
constexpr bool is_24_bit_mode(int16_t mode) { return mode_is(mode, MemoryModel::packed, 24); }
constexpr bool is_cga_mode(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && descriptor->memory == MemoryModel::cga;
}
constexpr bool is_hercules_mode(int16_t mode) { return mode == hercules_mode; }
// The modes whose screen does not fit one 64 KiB window.
constexpr bool is_banked_mode(int16_t mode) { return mode_has(mode, mode_flag::banked); }
// The modes set on the standard adapter, text mode 3 to mode 19: those the
// VGA class shows.
constexpr bool is_standard_mode(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor && (descriptor->classes & class_bit(AdapterClass::vga)) != 0;
}
// The super-VGA modes, set through a chipset's own table.
constexpr bool is_super_vga_mode(int16_t mode) {
    return mode_descriptor(mode) && !is_standard_mode(mode) && !is_hercules_mode(mode);
}
constexpr bool has_driver_pointer(int16_t mode) { return mode_has(mode, mode_flag::driver_pointer); }
// The modes a panning page can take.
constexpr bool is_panning_mode(int16_t mode) { return mode_has(mode, mode_flag::panning); }
// Where the colours of `mode` come from; fixed for a number that is no mode.
constexpr ModePalette mode_palette(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor ? descriptor->palette : ModePalette::fixed;
}

// How an adapter class meets the mode of a view job: the mode it takes when
// the job names none, and the modes it refuses.
struct ClassModes {
    AdapterClass adapter_class;
    int16_t default_mode;
    // A number that is no mode: refused, refused when above every mode the
    // class shows, or let through.
    enum class OtherNumbers : uint8_t { refused, refused_above, allowed } other_numbers;
};

constexpr std::array<ClassModes, 6> class_modes{{
    {AdapterClass::cga, 6, ClassModes::OtherNumbers::refused},
    {AdapterClass::ega, 16, ClassModes::OtherNumbers::refused_above},
    {AdapterClass::mcga, 19, ClassModes::OtherNumbers::refused_above},
    {AdapterClass::vga, 19, ClassModes::OtherNumbers::refused_above},
    {AdapterClass::super_vga, default_view_mode, ClassModes::OtherNumbers::allowed},
    {AdapterClass::hercules, hercules_mode, ClassModes::OtherNumbers::refused},
}};

// The rule of class digit `digit`; nullptr for the digits without one.
constexpr const ClassModes* class_modes_of(int digit) {
    for (const ClassModes& rule : class_modes)
        if (static_cast<int>(rule.adapter_class) == digit) return &rule;
    return nullptr;
}

constexpr bool class_shows(AdapterClass adapter_class, const ModeDescriptor& descriptor) {
    return (descriptor.classes & class_bit(adapter_class)) != 0;
}

// The highest mode number `adapter_class` shows.
constexpr int16_t highest_mode_shown(AdapterClass adapter_class) {
    int16_t highest = 0;
    for (const ModeDescriptor& descriptor : mode_descriptors)
        if (class_shows(adapter_class, descriptor) && descriptor.mode > highest) highest = descriptor.mode;
    return highest;
}

constexpr bool class_refuses_mode(const ClassModes& rule, int16_t mode) {
    if (const ModeDescriptor* descriptor = mode_descriptor(mode)) return !class_shows(rule.adapter_class, *descriptor);
    switch (rule.other_numbers) {
        case ClassModes::OtherNumbers::refused: return true;
        case ClassModes::OtherNumbers::refused_above: return mode > highest_mode_shown(rule.adapter_class);
        case ClassModes::OtherNumbers::allowed: return false;
    }
    return true;
}

}  // namespace engine
