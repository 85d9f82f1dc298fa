#pragma once
// The bitmap font of the text writer: one font at a time, loaded for a video
// mode from a font file, the built-in font or the adapter's ROM font, and kept
// from job to job only when the job asks for it.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/job_context.h"

namespace engine {

constexpr uint32_t font_scanline_size = 3072;
constexpr uint32_t text_palette_size = 768;

// What the text writer reads while a font is loaded.
struct LoadedFont {
    int16_t mode;
    bool native;
    int16_t height;
    int16_t width;
    int16_t bytes_per_row;
    const uint8_t* glyphs;
    const std::array<uint16_t, 256>& row_offset;  // glyph c at row_offset[c]
    const std::array<uint16_t, 256>& colours_15;  // modes 51 to 53
    uint8_t* scanline;                            // font_scanline_size bytes
    uint8_t* text_palette;                        // modes 71 to 73, else null
};

// Loads the font for `mode`: the file `file_name` when one is named, else the
// engine's choice for the mode. A font already loaded for the same mode is
// kept when no file is named. Returns 1, or 0 with `result` 42 or 80 and no
// font loaded.
int load_font(int16_t mode, std::string_view file_name, int16_t& result, bool native);
// Frees the font and its buffers; nothing happens when none is loaded.
void release_font();
// Whether a font is loaded, and its parts; only valid until the next load or
// release.
bool font_loaded();
LoadedFont loaded_font();

// For a view job: loads the job's font when it needs one, and at the end
// releases the font unless the job keeps it.
class JobFont {
public:
    explicit JobFont(JobContext& job) : job_(job) {}
    ~JobFont() {
        if (!job_.keep_font) release_font();
    }
    JobFont(const JobFont&) = delete;
    JobFont& operator=(const JobFont&) = delete;
    // False (with the job's result set) when the font could not be loaded.
    bool load();

private:
    JobContext& job_;
};

}  // namespace engine
