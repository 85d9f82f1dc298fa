#pragma once
// Memory images: a converted picture kept after a view job, row by row, in
// extended memory (named "?" and the five-digit handle) or expanded memory
// ("*" and the handle), behind a copy of its ImageHeader. The caller passes
// the name back later as a file name to show it, and frees it with
// QV_MEMFREE or /MBF. Also the memory report and the hand-over slots.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/reader.h"

namespace engine {

// Bytes of the header in front of the rows.
constexpr uint32_t mem_image_header_size = sizeof(ImageHeader);

// Any text that begins with "*" or "?".
bool is_memory_image_name(std::string_view name);
// The job names a memory image and is not writing one itself.
bool job_reads_memory_image(const JobContext& job);

// Bytes of one stored row for a width and depth, before extended memory makes
// it even: width for 1, 2 and 8 bits, width / 2 + 8 for 4 bits, width x 3 for
// 15 to 32 bits; 0 for any other depth.
uint32_t mem_image_row_length(int16_t width, int16_t bits_per_pixel);

// Creates the memory image of a /MBL job for the window (after scaling has
// fitted it) by `mem_kind`, writes its header, sets `mem_name` in the job and
// `mem_handle` in the image header; false when it cannot be had (result 80).
bool mem_image_create(JobContext& job, const PixelRect& window, ImageHeader& image, const ScreenHeader& screen);
// Stores a converted line as window row `row` (counted from the window's top).
// `plane_stride` is that of a planar line, 0 for the others; what the stored
// row holds beyond the line is padding.
void mem_image_write_row(int16_t row, const JobContext& job, const PixelRect& window, const ScreenHeader& screen,
                         std::span<const uint8_t> line, int plane_stride);

// The reader of format 90: probe reads the stored header, read_line copies a
// stored row, start and finish keep the image being read. A stored row fits
// the line of its depth: a byte a pixel for 1, 2 and 8 bits, four planes of
// the header's plane line for 4, red, green, blue for 24.
bool mem_image_probe(std::string_view name, ImageHeader& header);
int mem_image_read_row(int16_t row, std::span<uint8_t> line);
Reader memory_image_reader();

// Releases the memory image of that name; any other name does nothing.
void mem_image_release(std::string_view name);
// The 13 characters of QV_MEMINFO after "00": largest free extended block and
// unallocated expanded memory in KiB, "003072-001024".
std::string mem_report();
// Empties the first hand-over slot in use, releasing the memory it records.
void release_handover();

// Forgets the page frame, the mapped page and a saved page map (a new machine).
void reset_memory_images();

}  // namespace engine
