/*
 * Builds, at compile time, a table with a column per adapter code and a row per engine mode,
 * giving the BIOS call and the geometry. call_for picks the call from smaller tables by row range,
 * and build_table joins it with the size from mode_descriptors. The lookups turn a mode into a row
 * number and then index the column, so the order of the descriptors, the call tables and the row
 * constants must change together. The Hercules mode has no row and the Hercules column stays zero,
 * so mode_screen answers for both before any lookup.
 */
#include "engine/display/mode_table.h"

#include <array>

#include "engine/display/hw/hercules.h"
#include "engine/display/hw/video_bios.h"

namespace engine {
namespace {

// The table's rows are the modes of the descriptors in their order; the
// Hercules mode, last, has no row.
static_assert(mode_descriptors.size() == mode_rows + 1 && mode_descriptors[mode_rows].mode == hercules_mode);

struct BiosCall {
    int16_t function;
    int16_t mode;
    int16_t bx;
};
// Marks an entry without a mode. The same values would ask for BIOS mode 0, but no entry here uses
// that mode, so row_names_mode can test for them.
constexpr BiosCall none{0x00, 0x00, 0};
// Fills the high-colour rows off the VESA adapter. Its values equal those of row 0, so
// row_names_mode tells them apart by row.
constexpr BiosCall text_mode{0x00, 0x03, 0};

constexpr BiosCall bios(int16_t mode) { return {0x00, mode, 0}; }

// Rows 0 to 6 (modes 3 to 19) on every adapter but Hercules.
constexpr std::array<BiosCall, 7> standard_calls{
    bios(0x03), bios(0x04), bios(0x06), bios(0x0E), bios(0x10), bios(0x12), bios(0x13)};

// Rows 7 to 12 (modes 30, 31, 40, 41, 42, 43) by adapter.
using SuperVgaCalls = std::array<BiosCall, 6>;
// This helper and the two below keep AL fixed and carry the mode number in BX.
constexpr BiosCall video_seven(int16_t bx) { return {0x6F, 0x05, bx}; }
constexpr BiosCall everex(int16_t bx) { return {0x00, 0x70, bx}; }
constexpr BiosCall vesa(int16_t bx) { return {hw::vesa_function, 0x02, bx}; }

constexpr std::array<SuperVgaCalls, adapter_codes> super_vga_calls{{
    // 1024 x 768 in 256 colours is mode 6Ah; 65h is the 16-colour mode of that size.
    /* 0 */ {video_seven(0x62), video_seven(0x65), video_seven(0x66), video_seven(0x67), video_seven(0x69),
             video_seven(0x6A)},
    /* 1 */ {bios(0x58), bios(0x5D), bios(0x5E), bios(0x5F), bios(0x5C), none},
    /* 2 */ {bios(0x29), bios(0x37), none, bios(0x2E), bios(0x30), none},
    /* 3 */ {bios(0x54), bios(0x65), bios(0x61), bios(0x62), bios(0x63), none},
    /* 4 */ {bios(0x6A), bios(0x5F), bios(0x7E), bios(0x5C), bios(0x5E), none},
    /* 5 */ {bios(0x5B), bios(0x5F), bios(0x5C), bios(0x5D), bios(0x5E), bios(0x62)},
    /* 6 */ {none, none, none, none, none, none},
    /* 7 */ {bios(0x29), bios(0x37), bios(0x2F), bios(0x2E), bios(0x30), bios(0x38)},
    /* 8 */ {bios(0x29), none, bios(0x2F), bios(0x2E), bios(0x30), none},
    /* 9 */ {bios(0x70), bios(0x72), bios(0x78), bios(0x79), bios(0x30), none},
    /* 10 */ {bios(0x6A), bios(0x74), bios(0x60), bios(0x61), bios(0x62), bios(0x63)},
    /* 11 */ {bios(0x6A), bios(0x74), bios(0x60), bios(0x61), bios(0x62), bios(0x63)},
    /* 12 */ {bios(0x52), bios(0x56), none, bios(0x53), bios(0x54), none},
    /* 13 */ {everex(0x02), everex(0x20), everex(0x14), everex(0x30), everex(0x31), none},
    /* 14 */ {vesa(0x6A), vesa(0x104), vesa(0x100), vesa(0x101), vesa(0x103), vesa(0x105)},
}};

// Rows 13 to 21 (modes 51 to 53, 61 to 63, 71 to 73) on the VESA adapter.
constexpr std::array<BiosCall, 9> vesa_high_colour_calls{vesa(0x110), vesa(0x113), vesa(0x116),
                                                        vesa(0x111), vesa(0x114), vesa(0x117),
                                                        vesa(0x112), vesa(0x115), vesa(0x118)};

constexpr int first_super_vga_row = 7;
constexpr int first_high_colour_row = 13;

// Expects a row from 0 to 21. Each range subtracts its first row: row 8 reads entry 1 of the
// adapter's super-VGA calls, and row 16 on VESA reads vesa_high_colour_calls[3], mode 111h.
constexpr BiosCall call_for(int adapter, int row) {
    if (adapter == hercules_adapter) return none;
    if (row < first_super_vga_row) return standard_calls[row];
    if (row < first_high_colour_row) return super_vga_calls[adapter][row - first_super_vga_row];
    if (adapter == vesa_adapter) return vesa_high_colour_calls[row - first_high_colour_row];
    return text_mode;
}

using Column = std::array<ModeRow, mode_rows>;

constexpr std::array<Column, adapter_codes> build_table() {
    std::array<Column, adapter_codes> table{};
    for (int adapter = 0; adapter < adapter_codes; ++adapter) {
        for (int row = 0; row < mode_rows; ++row) {
            if (adapter == hercules_adapter) continue;  // the Hercules column is all zero
            const BiosCall call = call_for(adapter, row);
            const ModeDescriptor& size = mode_descriptors[static_cast<std::size_t>(row)];
            table[adapter][row] = ModeRow{call.function, call.mode, call.bx, size.width, size.height, size.width};
        }
    }
    return table;
}

constexpr std::array<Column, adapter_codes> mode_table = build_table();

}  // namespace

int mode_row_number(int16_t mode) {
    // Stops short of the Hercules descriptor at index mode_rows, so that mode gives -1 although it
    // has a descriptor.
    for (int row = 0; row < mode_rows; ++row)
        if (mode_descriptors[static_cast<std::size_t>(row)].mode == mode) return row;
    return -1;
}

const ModeRow* mode_row(int16_t adapter, int16_t mode) {
    const int row = mode_row_number(mode);
    // Both indices are checked before the table is touched. The Hercules adapter passes and gets a
    // zeroed row, not nullptr.
    if (row < 0 || adapter < 0 || adapter >= adapter_codes) return nullptr;
    return &mode_table[adapter][row];
}

bool row_names_mode(int16_t adapter, int16_t mode) {
    const int row = mode_row_number(mode);
    if (row < 0 || adapter < 0 || adapter >= adapter_codes) return false;
    if (adapter == hercules_adapter) return false;
    // Must come before the comparison below: outside VESA these rows hold text_mode, which differs
    // from none and would count as a mode.
    if (row >= first_high_colour_row) return adapter == vesa_adapter;
    const BiosCall call = call_for(adapter, row);
    return !(call.function == none.function && call.mode == none.mode && call.bx == none.bx);
}

ScreenSize mode_screen(int16_t adapter, int16_t mode) {
    if (adapter == hercules_adapter || is_hercules_mode(mode)) return {hw::hercules_width, hw::hercules_height, 1};
    // The standard column holds every mode's size.
    const ModeRow* row = mode_row(0, mode);
    // Catches numbers that are no mode; text mode 3 has a row and returns its size with depth 0.
    if (!row) return {0, 0, 0};
    return {row->width, row->height, mode_depth(mode)};
}

int16_t mode_depth(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    return descriptor ? descriptor->depth : 0;
}

}  // namespace engine
