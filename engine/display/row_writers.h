#pragma once
// The row writers: one converted line into one screen row, columns `left` to
// `right`, in the pixel format of the mode. The line is never changed; a
// line too short for the run is not written.
#include <cstdint>
#include <span>

namespace engine {

struct RowRun {
    int16_t row;
    int16_t left;
    int16_t right;
};

// Modes 4 and 6: one byte per pixel, through the BIOS pixel service.
void write_row_cga(const RowRun& run, std::span<const uint8_t> pixels);
// Modes 14 to 31: four bit planes `plane_stride` bytes apart, bit 7 - (left & 7)
// of each plane's first byte being the run's first pixel; `pitch` is the row
// length in pixels. Mode 31 selects the bank of the row. The line holds three
// strides and the fourth plane's bytes of the run.
void write_row_planar(int16_t mode, const RowRun& run, std::span<const uint8_t> planes, int plane_stride, int pitch);
// Modes 19 and 40 to 43: one byte per pixel. An `exchange_colour` of 1 to 255
// is written where the line holds 0, and 0 where it holds that colour.
void write_row_256(const RowRun& run, std::span<const uint8_t> pixels, int pitch, int exchange_colour);
// Modes 51 to 53: one 15-bit word per pixel.
void write_row_15(const RowRun& run, std::span<const uint8_t> words, int pitch);
// Modes 71 to 73: red, green, blue per pixel, stored in the adapter's order.
void write_row_24(const RowRun& run, std::span<const uint8_t> triples, int pitch);
// Mode 99: one byte per pixel, bit 0 shown.
void write_row_hercules(const RowRun& run, std::span<const uint8_t> pixels);

// The writer of the memory model and depth of `mode`; none for the text and
// 16-bit modes. `plane_stride` is read for the planar modes only.
void write_screen_row(int16_t mode, const RowRun& run, std::span<const uint8_t> line, int plane_stride, int pitch,
                      int exchange_colour);

}  // namespace engine
