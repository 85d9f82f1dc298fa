/*
 * Blanks the picture record ahead of the probes and turns format codes into fixed-width tags.
 */
#include "engine/base/image_header.h"

namespace engine {

// mem_handle and reserved are not touched and keep their earlier values.
void ImageHeader::clear_for_probe() {
    height = width = source_height = source_width = 0;
    bits_per_pixel = planes = fixed_palette = bottom_up = 0;
    palette.fill(0);
    format_code = 0;
    page_count = 0;
    bytes_per_line = -1;
}

// Short names are padded to four characters, and an unknown code gives four spaces.
const char* format_tag(int16_t format_code) {
    switch (format_code) {
        case format_pcx: return "PCX ";
        case format_gif: return "GIF ";
        case format_tga: return "TGA ";
        case format_tiff: return "TIF ";
        case format_bmp: return "BMP ";
        case format_dcx: return "DCX ";
        case format_memory: return "XMB ";
        case format_jpeg: return "JPG ";
        case format_png: return "PNG ";
        case format_webp: return "WEB ";
        case format_heic: return "HEI ";
        case format_avif: return "AVI ";
        default: return "    ";
    }
}

}  // namespace engine
