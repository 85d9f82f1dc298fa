#pragma once
// The first image file directory of a TIFF file: the header (either byte
// order, at byte 0 or after a 128-byte prefix), the tags the reader uses with
// their defaults, and the number of directories in the file.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace engine {

// An open TIFF file: where its offsets count from and its byte order.
struct TiffFile {
    uint16_t handle = 0;
    uint32_t base = 0;  // 0, or 128 after a prefix
    bool big_endian = false;

    // The bytes at `offset` (from the base); false unless all of them are read.
    bool read_at(uint64_t offset, std::span<uint8_t> bytes) const;
    // Positions the file at `offset` (from the base).
    bool seek(uint64_t offset) const;
    uint16_t u16(const uint8_t* bytes) const;
    uint32_t u32(const uint8_t* bytes) const;
};

enum TiffType : uint16_t { tiff_short = 3, tiff_long = 4, tiff_rational = 5 };

// A tag's values where they lie: in the entry itself or at an offset.
struct TiffValues {
    uint16_t type = 0;
    uint32_t count = 0;  // 0: the tag is absent
    std::array<uint8_t, 4> field{};  // the entry's value part, as stored
};

// SHORT or LONG value `index`; nothing when out of range, of another type or
// unreadable.
std::optional<uint32_t> tiff_value(const TiffFile& file, const TiffValues& values, uint32_t index);

struct TiffRational {
    uint32_t numerator = 1;
    uint32_t denominator = 1;
};

enum TiffCompression : uint16_t {
    tiff_uncompressed = 1,
    tiff_modified_huffman = 2,
    tiff_t4 = 3,
    tiff_t6 = 4,
    tiff_lzw = 5,
    tiff_deflate = 8,
    tiff_packbits = 32773,
    tiff_old_deflate = 32946,
};

enum TiffFillOrder : uint16_t {
    tiff_no_fill_order = 0,  // the file has no fill-order tag
    tiff_most_significant_first = 1,
    tiff_least_significant_first = 2,
};

// T.4 options the reader does not take.
enum TiffT4Option : uint32_t { t4_two_dimensional = 1, t4_uncompressed_mode = 2 };

enum TiffPredictor : uint16_t { tiff_no_prediction = 1, tiff_horizontal_differencing = 2 };
enum TiffPlanarConfiguration : uint16_t { tiff_chunky = 1, tiff_separate_planes = 2 };

enum TiffPhotometric : uint16_t {
    white_is_zero = 0,
    black_is_zero = 1,
    tiff_rgb = 2,
    tiff_palette = 3,
    tiff_separated = 5,  // inks: cyan, magenta, yellow, black with InkSet 1
};

// What an extra sample after the colours is.
enum TiffExtraSample : uint16_t { extra_unspecified = 0, extra_associated_alpha = 1, extra_unassociated_alpha = 2 };
constexpr uint16_t tiff_cmyk_inks = 1;

// What the reader takes from the first directory, defaults applied.
struct TiffDirectory {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t first_bits = 1;  // the first bits-per-sample value
    uint32_t depth = 1;       // the sum of the bits per sample
    uint16_t compression = tiff_uncompressed;
    uint16_t photometric = black_is_zero;
    uint16_t fill_order = tiff_no_fill_order;
    uint16_t samples_per_pixel = 1;
    uint32_t bits_values = 0;  // values of the bits-per-sample tag
    uint16_t extra_sample = extra_unspecified;  // the first extra sample's kind
    uint16_t ink_set = tiff_cmyk_inks;
    uint32_t rows_per_strip = 0;
    TiffValues strip_offsets;
    TiffValues strip_byte_counts;  // absent: one strip of unlimited length
    TiffRational x_resolution;
    TiffRational y_resolution;
    uint16_t planar_configuration = 0;
    uint16_t predictor = tiff_no_prediction;
    uint32_t t4_options = 0;
    bool response_curves = false;
    TiffValues colour_map;  // absent: none
    int16_t directory_count = 0;
};

// Samples a pixel: the colours, then any extra ones (alpha).
inline uint32_t sample_count(const TiffDirectory& directory) {
    return directory.first_bits == 0 ? 0 : directory.depth / directory.first_bits;
}
// Samples of colour alone: 1 grey or palette, 3 RGB, 4 inks.
inline uint32_t colour_samples(const TiffDirectory& directory) {
    switch (directory.photometric) {
        case tiff_rgb: return 3;
        case tiff_separated: return 4;
        default: return 1;
    }
}

// Strips packed by LZW or Deflate.
inline bool packed_by_a_coder(uint16_t compression) {
    return compression == tiff_lzw || compression == tiff_deflate || compression == tiff_old_deflate;
}

// Planes stored one after another (RGB in three sets of strips).
inline bool separate_planes(const TiffDirectory& directory) {
    return directory.planar_configuration == tiff_separate_planes && directory.samples_per_pixel > 1;
}

// Strips of one plane.
inline uint32_t strips_per_plane(const TiffDirectory& directory) {
    return (directory.height + directory.rows_per_strip - 1) / directory.rows_per_strip;
}

// The largest colour map or set of response curves accepted, in values.
constexpr uint32_t largest_colour_table = 768;

// Reads the header and the first directory of the file open as `file.handle`,
// setting the file's base and byte order. False when the file is refused: no
// header, an unreadable directory, or values the reader does not take.
bool read_tiff_directory(TiffFile& file, TiffDirectory& directory);

}  // namespace engine
