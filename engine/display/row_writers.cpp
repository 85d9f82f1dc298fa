/*
 * Writes one converted picture line into one screen row, in whichever form the mode's memory
 * needs: BIOS pixel calls, bit planes, packed pixels or Hercules bits. write_screen_row picks the
 * writer from the mode descriptor. The writers check the run and the line length before touching
 * the screen and return silently when either does not fit. Runs include both end columns. Lines
 * that need altering are changed in a local array, never in the caller's data, and the planar
 * writer reopens the masks it narrowed before it returns.
 */
#include "engine/display/row_writers.h"

#include <algorithm>
#include <array>

#include "engine/display/banks.h"
#include "engine/display/display_state.h"
#include "engine/display/hw/hercules.h"
#include "engine/display/hw/ports.h"
#include "engine/display/hw/video_bios.h"
#include "engine/display/hw/video_memory.h"
#include "engine/display/mode_table.h"
#include "engine/display/screen_layout.h"

namespace engine {
namespace {

constexpr int planes = 4;
constexpr uint8_t all_planes = 0x0F;
// Lines that need a change on the way go through this much at a time.
constexpr std::size_t staging_bytes = 768;

// Negative rows and columns are turned away here, so the writers can divide, shift and cast the
// coordinates as non-negative numbers.
bool empty_run(const RowRun& run) { return run.row < 0 || run.left < 0 || run.right < run.left; }

int pixel_count(const RowRun& run) { return run.right - run.left + 1; }

// A run with pixels to write, of `unit` bytes each, all in the line.
bool writable(const RowRun& run, std::span<const uint8_t> line, std::size_t unit) {
    // The division counts whole pixels only: a line of 7 bytes holds two 3-byte pixels, and the
    // odd byte does not count.
    return !empty_run(run) && line.size() / unit >= static_cast<std::size_t>(pixel_count(run));
}

// A partial planar byte: the latches are loaded by a read so that the bits
// outside `mask` keep what the screen shows.
void merge_planar_byte(uint16_t offset, uint8_t value, uint8_t mask) {
    hw::write_indexed(hw::graphics_index, hw::gfx_bit_mask, mask);
    hw::read_window_byte(hw::graphics_segment, offset);
    hw::write_window_byte(hw::graphics_segment, offset, value);
}

// Copies `count` bytes with `change` applied, a staging piece at a time.
template <class Change>
void write_changed(uint32_t address, std::span<const uint8_t> data, std::size_t unit, Change change) {
    std::array<uint8_t, staging_bytes> staging;
    // Rounded down to whole pixels so that `change` never gets one split between two pieces. The
    // units used here, 1 and 3, both divide 768 evenly.
    const std::size_t piece = staging.size() / unit * unit;
    for (std::size_t done = 0; done < data.size(); done += piece) {
        const std::size_t n = std::min(piece, data.size() - done);
        const auto part = data.subspan(done, n);
        std::copy(part.begin(), part.end(), staging.begin());
        change(staging.data(), n);
        write_video(address + static_cast<uint32_t>(done), staging.data(), n);
    }
}

// The packed-pixel writer of a screen `depth` bits deep; the 16-bit screens have none.
void write_packed_row(int16_t depth, const RowRun& run, std::span<const uint8_t> line, int pitch, int exchange_colour) {
    switch (depth) {
        case 8: write_row_256(run, line, pitch, exchange_colour); break;
        case 15: write_row_15(run, line, pitch); break;
        case 24: write_row_24(run, line, pitch); break;
        default: break;
    }
}

}  // namespace

void write_row_cga(const RowRun& run, std::span<const uint8_t> pixels) {
    if (!writable(run, pixels, 1)) return;
    for (int x = run.left; x <= run.right; ++x)
        hw::bios_write_pixel(static_cast<uint16_t>(x), static_cast<uint16_t>(run.row), pixels[x - run.left]);
}

void write_row_planar(int16_t mode, const RowRun& run, std::span<const uint8_t> planes_data, int plane_stride,
                      int pitch) {
    if (empty_run(run) || plane_stride < 0) return;
    // Bytes touched in each plane, counting partly covered ones: columns 5 to 18 give 18 / 8 - 5 /
    // 8 + 1 = 3.
    const int bytes = run.right / 8 - run.left / 8 + 1;
    // The last plane needs only the bytes of the run, not a full stride.
    if (planes_data.size() < static_cast<std::size_t>((planes - 1) * plane_stride + bytes)) return;
    const uint16_t start = planar_address(mode, run.row, run.left, pitch);
    const int left_phase = run.left & 7;
    // For columns 5 to 18 the first mask is 0x07 (columns 5 to 7) and the last one 0xE0 (columns
    // 16 to 18). Byte 0 and byte 2 are merged, and byte 1 is written whole.
    const auto first_mask = static_cast<uint8_t>(0xFF >> left_phase);
    const auto last_mask = static_cast<uint8_t>(0xFF << (7 - (run.right & 7)));
    const bool first_partial = left_phase != 0;
    // A run that begins and ends inside one byte is left to the first merge, which combines both
    // masks: columns 2 to 4 give 0x3F & 0xF8 = 0x38. If such a run starts on a byte boundary, the
    // last merge handles it instead.
    const bool last_partial = (run.right & 7) != 7 && (bytes > 1 || !first_partial);
    const int first_whole = first_partial ? 1 : 0;
    const int end_whole = last_partial ? bytes - 1 : bytes;

    for (int k = 0; k < planes; ++k) {
        const uint8_t* plane = planes_data.data() + k * plane_stride;
        // The map mask limits the following writes to plane k, so each plane receives its own data
        // at the same offsets.
        hw::write_indexed(hw::sequencer_index, hw::seq_map_mask, static_cast<uint8_t>(1 << k));
        if (first_partial) merge_planar_byte(start, plane[0], bytes == 1 ? first_mask & last_mask : first_mask);
        if (end_whole > first_whole) {
            // The merge of the first byte, or of the previous plane's last byte, may have left a
            // narrow bit mask. Whole bytes need all eight bits open.
            hw::write_indexed(hw::graphics_index, hw::gfx_bit_mask, 0xFF);
            hw::write_window(hw::graphics_segment, static_cast<uint16_t>(start + first_whole), plane + first_whole,
                             static_cast<std::size_t>(end_whole - first_whole));
        }
        if (last_partial) merge_planar_byte(static_cast<uint16_t>(start + bytes - 1), plane[bytes - 1], last_mask);
    }
    // Open both masks again, or later writes to the window would reach only some bits of the last
    // plane.
    hw::write_indexed(hw::graphics_index, hw::gfx_bit_mask, 0xFF);
    hw::write_indexed(hw::sequencer_index, hw::seq_map_mask, all_planes);
}

void write_row_256(const RowRun& run, std::span<const uint8_t> pixels, int pitch, int exchange_colour) {
    if (!writable(run, pixels, 1)) return;
    const uint32_t address = address_256(run.row, run.left, pitch);
    const auto count = static_cast<std::size_t>(pixel_count(run));
    // Outside 1 to 255 there is nothing to exchange, and the line can go to the screen without
    // staging.
    if (exchange_colour < 1 || exchange_colour > 255) {
        write_video(address, pixels.data(), count);
        return;
    }
    const auto background = static_cast<uint8_t>(exchange_colour);
    // The exchange works both ways: with background 7, the pixels 0 7 3 become 7 0 3. This is the
    // counterpart of a palette whose entries 0 and 7 have been exchanged. Pixels beyond the run
    // are cut off by first(count).
    write_changed(address, pixels.first(count), 1, [background](uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] == 0)
                bytes[i] = background;
            else if (bytes[i] == background)
                bytes[i] = 0;
        }
    });
}

void write_row_15(const RowRun& run, std::span<const uint8_t> words, int pitch) {
    if (!writable(run, words, 2)) return;
    const uint32_t address = address_15(run.row, run.left, pitch);
    write_video(address, words.data(), static_cast<std::size_t>(pixel_count(run)) * 2);
}

void write_row_24(const RowRun& run, std::span<const uint8_t> triples, int pitch) {
    if (!writable(run, triples, 3)) return;
    const uint32_t address = address_24(run.row, run.left, pitch);
    const auto count = static_cast<std::size_t>(pixel_count(run)) * 3;
    if (!display_state().banks.vesa_blue_first) {
        write_video(address, triples.data(), count);
        return;
    }
    // Red and blue trade places within each triple, so 10 20 30 becomes 30 20 10. Pieces hold
    // whole triples, which keeps the loop aligned from one piece to the next.
    write_changed(address, triples.first(count), 3, [](uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i + 2 < n; i += 3) std::swap(bytes[i], bytes[i + 2]);
    });
}

void write_row_hercules(const RowRun& run, std::span<const uint8_t> pixels) {
    if (empty_run(run) || run.row >= hw::hercules_height || run.left >= hw::hercules_width) return;
    // A run reaching past the right edge is clipped, and the line then has to cover only the
    // clipped part.
    const int right = std::min<int>(run.right, hw::hercules_width - 1);
    if (pixels.size() < static_cast<std::size_t>(right - run.left + 1)) return;
    const int first_byte = run.left / 8;
    const int bytes = right / 8 - first_byte + 1;
    // Indexed from the first touched byte of the run, not from column 0. It has room for a full
    // row, so a clipped run always fits.
    std::array<uint8_t, hw::hercules_bytes_per_row> packed{};
    // The leftmost pixel of a byte is its top bit: column 10 sets 0x80 >> 2 = 0x20.
    for (int x = run.left; x <= right; ++x)
        if (pixels[x - run.left] & 1) packed[static_cast<std::size_t>(x / 8 - first_byte)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    const auto offset = static_cast<uint16_t>(hw::hercules_row_offset(run.row) + first_byte);
    // The pixels outside the run in the first and last bytes stay as they are.
    auto merge = [&](int index, uint8_t mask) {
        // Does in memory what the planar writer does with latches: reads the screen byte and keeps
        // its bits outside the mask.
        const auto at = static_cast<uint16_t>(offset + index);
        const uint8_t old = hw::read_window_byte(hw::mono_segment, at);
        packed[static_cast<std::size_t>(index)] =
            static_cast<uint8_t>((old & ~mask) | (packed[static_cast<std::size_t>(index)] & mask));
    };
    const auto first_mask = static_cast<uint8_t>(0xFF >> (run.left & 7));
    const auto last_mask = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
    if (bytes == 1) {
        merge(0, first_mask & last_mask);
    } else {
        merge(0, first_mask);
        merge(bytes - 1, last_mask);
    }
    // The edge bytes already hold their old neighbours, so the run can go out in one block.
    hw::write_window(hw::mono_segment, offset, packed.data(), static_cast<std::size_t>(bytes));
}

void write_screen_row(int16_t mode, const RowRun& run, std::span<const uint8_t> line, int plane_stride, int pitch,
                      int exchange_colour) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    // A mode without a descriptor writes nothing.
    if (!descriptor) return;
    switch (descriptor->memory) {
        case MemoryModel::cga: write_row_cga(run, line); break;
        case MemoryModel::planar: write_row_planar(mode, run, line, plane_stride, pitch); break;
        case MemoryModel::hercules: write_row_hercules(run, line); break;
        // The exchange colour has an effect only at depth 8; the 15-bit and 24-bit writers do not
        // take it.
        case MemoryModel::packed: write_packed_row(descriptor->depth, run, line, pitch, exchange_colour); break;
        case MemoryModel::text: break;
    }
}

}  // namespace engine
