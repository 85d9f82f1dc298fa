#pragma once
// The reader contract: four operations per format, reached by format code.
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
    // Decodes forward to `row` (non-decreasing) and leaves its pixels in `line`.
    int (*read_line)(int16_t row, uint8_t* line);
    // Closes the file and releases the buffers; harmless when start failed.
    void (*finish)();
    // Optional: the picture will be mapped down to `cols` x `rows`. A reader
    // that can deliver a smaller picture of at least that size for less work
    // puts that size in the header, delivers it from `start` on, and answers
    // true.
    bool (*reduce)(ImageHeader& header, int16_t cols, int16_t rows) = nullptr;
};

// Bytes that `read_line` writes for a picture of this header, and so the
// size of every line buffer (the view's and the print job's): a byte a pixel
// for 1, 2 and 8 bits; for 4 bits four planes of the header's plane line (its
// `bytes_per_line`, else (width + 7) / 8) each followed by a spare byte, and
// never less than width / 2 + 64; three bytes a pixel for 15 to 32 bits; none
// for any other depth. A reader delivers no more than this for its header.
uint32_t line_size(const ImageHeader& header);

}  // namespace engine
