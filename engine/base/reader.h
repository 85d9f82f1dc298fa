#pragma once
// The reader contract: the operations of a format, reached by format code.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/image_header.h"
#include "engine/base/result_codes.h"

namespace engine {

// What a job tells the reader it starts.
struct ReaderOptions {
    // /FIX: a facsimile TIFF without a fill-order tag is read in the other
    // bit order (stored order for T.6, reversed for the others).
    bool alternative_bit_order = false;
};

// What `start` answers: true once started; when not, the job's result code,
// 81 unless the reader says the memory it needed could not be had (80).
class StartResult {
public:
    // Not explicit: most readers answer true or false.
    StartResult(bool started) : code_(started ? rc_ok : rc_reader_start) {}
    static StartResult out_of_memory() { return StartResult(rc_memory); }

    explicit operator bool() const { return code_ == rc_ok; }
    ResultCode code() const { return code_; }

private:
    explicit StartResult(ResultCode code) : code_(code) {}
    ResultCode code_;
};

struct Reader {
    int16_t format_code;
    const char* extension;  // the reader's own extension, "GIF"
    // Opens the file, checks its signature, fills the header, closes the file.
    bool (*probe)(std::string_view name, ImageHeader& header);
    // Opens the file again and obtains the reader's buffers, for the job's
    // options.
    StartResult (*start)(std::string_view name, const ReaderOptions& options);
    // Decodes forward to `row` (non-decreasing) and leaves its pixels in
    // `line`; never writes past it, and fails (0) when the row does not fit.
    int (*read_line)(int16_t row, std::span<uint8_t> line);
    // Bytes of the line buffer for a picture of this header (as the probe,
    // and `reduce` when it answered true, left it): the view's and the print
    // job's buffers have this size, and `read_line` writes no more.
    uint32_t (*line_size)(const ImageHeader& header);
    // Closes the file and releases the buffers; harmless when start failed.
    void (*finish)();
    // Optional: the picture will be mapped down to `cols` x `rows`. A reader
    // that can deliver a smaller picture of at least that size for less work
    // puts that size in the header, delivers it from `start` on, and answers
    // true.
    bool (*reduce)(ImageHeader& header, int16_t cols, int16_t rows) = nullptr;
    // Optional: true when the picture's data ended (or broke) early although
    // the rows asked for were delivered from what had arrived, as a
    // progressive JPEG is shown whole from the scans that came.
    bool (*ended_early)() = nullptr;

    // Whether the picture's data ended early, for any reader.
    bool data_ended_early() const { return ended_early && ended_early(); }
};

// The line formats `read_line` delivers, which the conversions read by the
// header's depth, and the line sizes readers state for them.

// A byte a pixel (1, 2 and 8 bits): palette indices.
uint32_t indexed_line_size(const ImageHeader& header);
// Red, green, blue a pixel (15 to 32 bits).
uint32_t rgb_line_size(const ImageHeader& header);

// Four bit planes (4 bits), plane k holding bit k of each pixel, `plane_bytes`
// a plane and each followed by a spare byte.
constexpr uint32_t four_plane_bytes(uint32_t plane_bytes) { return 4 * (plane_bytes + 1); }
// A plane of a bit a pixel.
uint32_t bit_plane_bytes(int32_t width);
// The header's plane line: its `bytes_per_line`, else a bit a pixel.
uint32_t header_plane_bytes(const ImageHeader& header);
// The line of a 4-bit picture: four planes of the header's plane line, and
// never less than width / 2 + 64.
uint32_t planar_line_size(const ImageHeader& header);
// The line of the header's depth among 1, 2, 4, 8 and 24 bits; 0 for others.
uint32_t line_size_of_depth(const ImageHeader& header);

}  // namespace engine
