#pragma once
// The RIFF container of a WebP file, walked chunk by chunk through the
// engine's file layer: where the picture's coded data lie (the still picture,
// or the first frame of an animation) and where its EXIF data lie. The coded
// data themselves are the library's to read.
#include <cstdint>
#include <optional>

namespace engine {

struct WebpLayout {
    // The picture as shown, before its orientation: the canvas of an
    // extended file, else the coded picture's own size (0 until known).
    uint32_t canvas_width = 0;
    uint32_t canvas_height = 0;
    // The coded data: an optional ALPH chunk and the VP8 or VP8L chunk, as
    // bytes of the file (the end may lie past the end of a cut file).
    uint32_t coded_start = 0;
    uint32_t coded_end = 0;
    // The VP8 or VP8L chunk itself, whose header gives the coded size.
    uint32_t bitstream_start = 0;
    // Where the coded picture lies on the canvas (a frame of an animation
    // may be smaller); its size is the coded picture's own.
    uint32_t frame_left = 0;
    uint32_t frame_top = 0;
    bool animated = false;
    // The EXIF chunk's data, when the file has one.
    uint32_t exif_start = 0;
    uint32_t exif_size = 0;
};

// The layout of the open file `file` (at the file window's start); nothing
// when it is no WebP file or holds no coded picture.
std::optional<WebpLayout> read_webp_layout(uint16_t file);

// `count` bytes of the file from `position`; false unless all of them came.
bool read_at(uint16_t file, uint32_t position, uint8_t* bytes, uint32_t count);

}  // namespace engine
