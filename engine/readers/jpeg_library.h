#pragma once
// libjpeg behind small frames that hold no C++ objects: the library's error
// exit never returns, so it jumps back to the frame that called into it, and
// nothing with a destructor lies between the two.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace engine {

// The compressed bytes come through the engine's file layer.
struct JpegInput {
    jpeg_source_mgr manager;  // first member: what the library sees
    uint16_t file;
    uint8_t* buffer;
    uint32_t buffer_size;
};

struct JpegSession {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf exit_point;
    JpegInput input;
    bool created;
    bool damaged;  // the data ended early or a broken stretch was skipped
    // Progressive pictures: the scan in which data were first lost (0: none),
    // and whether the scans shown lack some that the picture has.
    int lost_scan;
    bool ended_early;
    bool failed;   // the error exit was taken: nothing more can be decoded
    bool out_of_memory;  // ... because the picture needs more memory than allowed
};

// Output the library is asked for.
enum class JpegOutput { grey, rgb, cmyk };

// Creates the decoder on `file` (positioned at the picture's first byte) and
// reads the markers up to the first scan, keeping APP1 for the orientation.
// The library may take `memory_limit` bytes (a progressive picture's
// coefficients are most of it).
bool jpeg_session_open(JpegSession& session, uint16_t file, uint8_t* buffer, uint32_t buffer_size,
                       long memory_limit);
// Starts decoding at 1 / `scale_denominator` (1, 2, 4, 8) of the stored size
// with the accurate integer transform and smooth upsampling. A progressive
// picture's scans are read first, up to scan `last_scan` (0: all that
// come), and its rows come from them; the library holds its coefficients.
bool jpeg_session_begin(JpegSession& session, int scale_denominator, JpegOutput output, int last_scan = 0);
// Whether the picture is progressive (known once the session is open).
bool jpeg_session_progressive(JpegSession& session);
// The last scan read whole by a progressive `begin`; 0 when none was.
int jpeg_session_complete_scans(const JpegSession& session);
// Restarts a progressive picture's rows from its first without reading the
// file again; false when that cannot be done (the file is read afresh).
bool jpeg_session_rewind(JpegSession& session);
// The next row of the library's output into `row`.
bool jpeg_session_row(JpegSession& session, uint8_t* row);
// Releases everything the library holds; harmless when never opened.
void jpeg_session_close(JpegSession& session);

}  // namespace engine
