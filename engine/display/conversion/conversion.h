#pragma once
// Turns the rows a reader decodes into rows of screen pixels: where the
// picture lands and which source row and column feed each screen row and
// column (the scale modes), and how its colours become the screen's pixels.
// One picture at a time: prepare_conversion, then convert_line for every
// screen row, then finish_conversion.
#include <cstdint>
#include <span>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

// The size of the scaled picture on the screen.
struct OutputSize {
    int16_t rows;
    int16_t cols;
};

// A converted row: part of the source line, work1 or work2, from the row's
// first pixel to the end of that buffer (empty when the buffers were too
// small to convert into), and for four bit planes the distance from one plane
// to the next (0 for other formats).
struct ConvertedLine {
    std::span<const uint8_t> pixels;
    int16_t plane_stride;
};

// Builds the row and column maps and the colour tables. The window shrinks to
// the scaled picture, kept at its top-left corner: rows and cols become the
// output size, right = left + cols - 1, bottom = top + rows - 1. Returns 1, or
// 0 when a table cannot be had or the records contradict each other (a crop
// outside the image, an empty window or screen); nothing stays allocated then.
int prepare_conversion(const JobContext& job, PixelRect& window, OutputSize& size, const ImageHeader& image,
                       const ScreenHeader& screen);

// Converts the source row that row_map names for the screen row being drawn.
// `source` is never changed. It holds `width` bytes for 1, 2 and 8 bits,
// 3 x `width` for 16 to 32 bits, and for four planes the larger of
// `width` / 2 + 64 and 4 x (bytes per plane line + 1). work1 and work2 each hold
// the larger of 3 x cols and 4 x ((cols + 7) / 8 + 1) bytes, and for planar
// sources also 4 x (bytes per plane line + 1). Depths outside the conversion
// matrix give work1 blanked. A source shorter than the reader's line for its
// depth, or a work buffer short of its size, gives an empty line.
ConvertedLine convert_line(std::span<const uint8_t> source, std::span<uint8_t> work1, std::span<uint8_t> work2,
                           const ImageHeader& image, const PixelRect& window, const JobContext& job,
                           const ScreenHeader& screen);

// Releases the maps and tables; harmless when prepare_conversion failed or was
// never called.
void finish_conversion();

// The maps of the picture being converted (empty outside prepare..finish):
// the source row, in file order, of each window row, and the source column of
// each window column.
std::span<const int16_t> conversion_row_map();
std::span<const int16_t> conversion_column_map();

// Move every pixel of the four planes, `four_planes.size() / 4` bytes each,
// one position to the right (towards higher columns) or to the left. The bit
// entering at the end of a plane is 0.
void shift_planes_right(std::span<uint8_t> four_planes);
void shift_planes_left(std::span<uint8_t> four_planes);

}  // namespace engine
