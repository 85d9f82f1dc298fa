/*
 * Looks for the orientation tag in the TIFF directory that the header points to, and answers
 * as_stored whenever the data is too short, damaged or without the tag. exif_orientation insists
 * on the "Exif" name and hands the rest to tiff_orientation, which takes data with or without it.
 * Offsets from the data are followed only through ExifBytes, which checks them against the end.
 */
#include "engine/readers/exif_orientation.h"

#include <algorithm>
#include <optional>

namespace engine {
namespace {

constexpr uint16_t orientation_tag = 274;
constexpr uint16_t type_short = 3;
constexpr std::size_t tiff_start = 6;  // after "Exif\0\0"
// Tag (2 bytes), type (2), count (4) and value (4).
constexpr std::size_t entry_size = 12;

// Values of either byte order from the TIFF structure; nothing past its end.
class ExifBytes {
public:
    ExifBytes(std::span<const uint8_t> bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

    std::optional<uint32_t> value(std::size_t at, std::size_t size) const {
        // Testing `at` first keeps the subtraction from wrapping below 0.
        if (at > bytes_.size() || bytes_.size() - at < size) return std::nullopt;
        uint32_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // Bytes are taken from the most significant down: a little-endian 12 01 is read from
            // its end and gives 0x0112, the tag 274.
            std::size_t k = big_endian_ ? i : size - 1 - i;
            v = (v << 8) | bytes_[at + k];
        }
        return v;
    }

private:
    std::span<const uint8_t> bytes_;
    bool big_endian_;
};

bool has_exif_name(std::span<const uint8_t> bytes) {
    static constexpr uint8_t exif_name[tiff_start] = {'E', 'x', 'i', 'f', 0, 0};
    return bytes.size() >= tiff_start && std::equal(exif_name, exif_name + tiff_start, bytes.begin());
}

}  // namespace

Orientation exif_orientation(std::span<const uint8_t> segment) {
    if (segment.size() < tiff_start + 8 || !has_exif_name(segment)) return Orientation::as_stored;
    return tiff_orientation(segment.subspan(tiff_start));
}

Orientation tiff_orientation(std::span<const uint8_t> tiff) {
    if (has_exif_name(tiff)) tiff = tiff.subspan(tiff_start);
    if (tiff.size() < 8) return Orientation::as_stored;
    bool big_endian = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big_endian && !(tiff[0] == 'I' && tiff[1] == 'I')) return Orientation::as_stored;
    ExifBytes bytes(tiff, big_endian);
    std::optional<uint32_t> directory = bytes.value(4, 4);
    if (!directory) return Orientation::as_stored;
    std::optional<uint32_t> count = bytes.value(*directory, 2);
    if (!count) return Orientation::as_stored;
    for (uint32_t i = 0; i < *count; ++i) {
        // With the directory at 8, the entry with i = 2 starts at 8 + 2 + 24 = 34.
        std::size_t entry = std::size_t{*directory} + 2 + i * entry_size;
        std::optional<uint32_t> tag = bytes.value(entry, 2);
        std::optional<uint32_t> type = bytes.value(entry + 2, 2);
        // A short stands in the first two bytes of the four-byte value field in either byte order.
        std::optional<uint32_t> value = bytes.value(entry + 8, 2);
        if (!tag || !type || !value) break;
        if (*tag != orientation_tag) continue;
        // The range is checked before the cast, so the result is always a named orientation. The
        // first orientation tag decides, even when it is unusable.
        if (*type != type_short || *value < 1 || *value > 8) break;
        return static_cast<Orientation>(*value);
    }
    return Orientation::as_stored;
}

}  // namespace engine
