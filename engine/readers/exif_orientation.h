#pragma once
// The EXIF orientation tag (274) of a camera picture, and where a pixel of the
// picture as stored lands in the picture as shown.
#include <cstdint>
#include <span>

namespace engine {

enum class Orientation : uint8_t {
    as_stored = 1,
    mirrored = 2,
    upside_down = 3,
    flipped = 4,
    transposed = 5,
    turned_right = 6,  // shown turned a quarter clockwise
    transversed = 7,
    turned_left = 8,
};

// The orientation in an APP1 segment's data ("Exif\0\0" and a TIFF
// structure); as stored when there is none or the data is damaged.
Orientation exif_orientation(std::span<const uint8_t> segment);
// The same from the TIFF structure alone, as a WebP file's EXIF chunk holds
// it; a leading "Exif\0\0" is passed over.
Orientation tiff_orientation(std::span<const uint8_t> tiff);

// Shown rows are stored columns.
inline bool swaps_sides(Orientation o) { return static_cast<uint8_t>(o) >= 5; }

struct Position {
    int32_t x;
    int32_t y;
};

// Where the stored pixel (x, y) of a stored picture `width` x `height` is shown.
inline Position shown_position(Orientation o, int32_t x, int32_t y, int32_t width, int32_t height) {
    switch (o) {
        case Orientation::mirrored: return {width - 1 - x, y};
        case Orientation::upside_down: return {width - 1 - x, height - 1 - y};
        case Orientation::flipped: return {x, height - 1 - y};
        case Orientation::transposed: return {y, x};
        case Orientation::turned_right: return {height - 1 - y, x};
        case Orientation::transversed: return {height - 1 - y, width - 1 - x};
        case Orientation::turned_left: return {y, width - 1 - x};
        default: return {x, y};
    }
}

// Which stored pixel is shown at (x, y) of the shown picture, for a stored
// picture `width` x `height`: the inverse of shown_position.
inline Position stored_position(Orientation o, int32_t x, int32_t y, int32_t width, int32_t height) {
    switch (o) {
        case Orientation::mirrored: return {width - 1 - x, y};
        case Orientation::upside_down: return {width - 1 - x, height - 1 - y};
        case Orientation::flipped: return {x, height - 1 - y};
        case Orientation::transposed: return {y, x};
        case Orientation::turned_right: return {y, height - 1 - x};
        case Orientation::transversed: return {width - 1 - y, height - 1 - x};
        case Orientation::turned_left: return {width - 1 - y, x};
        default: return {x, y};
    }
}

}  // namespace engine
