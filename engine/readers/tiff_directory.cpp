/*
 * Reads the first directory of a TIFF file into a TiffDirectory and refuses pictures whose layout
 * cannot be read. The header fixes the base offset and byte order in the TiffFile, and later reads
 * depend on both. Most values are decoded as their entries come by, while the strip tables and
 * colour map are kept as TiffValues for tiff_value to look up. Defaults and combinations are
 * settled once all entries are in, since tags affect each other. The directory chain is counted
 * last, for accepted files only.
 */
#include "engine/readers/tiff_directory.h"

#include <limits>
#include <numeric>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

constexpr std::size_t entry_size = 12;
// read_header looks for the byte order mark at offset 0 and, failing that, this many bytes in.
constexpr uint32_t prefix_size = 128;
// More directories than a 16-bit count holds are not counted.
constexpr int32_t most_directories = std::numeric_limits<int16_t>::max();
// A bits-per-sample list longer than this is not a picture we read.
constexpr uint32_t most_samples = 16;
// The header: the byte order ("II" or "MM"), then this number.
constexpr uint8_t little_endian_mark = 'I';
constexpr uint8_t big_endian_mark = 'M';
constexpr uint16_t tiff_magic = 42;
// Rationals with a larger numerator are reduced.
constexpr uint32_t largest_unreduced_numerator = 7999;

enum Tag : uint16_t {
    tag_width = 256,
    tag_length = 257,
    tag_bits_per_sample = 258,
    tag_compression = 259,
    tag_photometric = 262,
    tag_fill_order = 266,
    tag_strip_offsets = 273,
    tag_samples_per_pixel = 277,
    tag_rows_per_strip = 278,
    tag_strip_byte_counts = 279,
    tag_x_resolution = 282,
    tag_y_resolution = 283,
    tag_planar_configuration = 284,
    tag_t4_options = 292,
    tag_response_curves = 301,
    tag_predictor = 317,
    tag_colour_map = 320,
    tag_ink_set = 332,
    tag_extra_samples = 338,
    // Tiled pictures are not read: any of these refuses the file.
    tag_tile_width = 322,
    tag_tile_length = 323,
    tag_tile_offsets = 324,
    tag_tile_byte_counts = 325,
};

struct Entry {
    uint16_t tag;
    TiffValues values;
};

Entry parse_entry(const TiffFile& file, const uint8_t* bytes) {
    Entry entry{file.u16(bytes), {}};
    entry.values.type = file.u16(bytes + 2);
    entry.values.count = file.u32(bytes + 4);
    // The field stays in file order because its meaning is not known yet: tiff_value decides from
    // type and count whether it holds the values themselves or the offset where they lie.
    for (std::size_t i = 0; i < 4; ++i) entry.values.field[i] = bytes[8 + i];
    return entry;
}

// SHORT, LONG (as numerator) or RATIONAL; large rationals reduced.
std::optional<TiffRational> read_resolution(const TiffFile& file, const TiffValues& values) {
    if (values.type != tiff_rational) {
        std::optional<uint32_t> value = tiff_value(file, values, 0);
        if (!value) return std::nullopt;
        return TiffRational{*value, 1};
    }
    if (values.count == 0) return std::nullopt;
    std::array<uint8_t, 8> pair{};
    if (!file.read_at(file.u32(values.field.data()), pair)) return std::nullopt;
    TiffRational rational{file.u32(pair.data()), file.u32(pair.data() + 4)};
    // 720000/10000 has a common divisor of 10000 and becomes 72/1. settle multiplies the numerator
    // alone when the height is missing.
    if (rational.numerator > largest_unreduced_numerator) {
        uint32_t divisor = std::gcd(rational.numerator, rational.denominator);
        if (divisor > 1) {
            rational.numerator /= divisor;
            rational.denominator /= divisor;
        }
    }
    return rational;
}

// Adds up the sizes of the listed samples, so 8, 8, 8 gives a depth of 24, and keeps the first
// size by itself. readable_samples later compares the two to find mixed sizes. An empty list, an
// overlong one or an unreadable value refuses the file.
bool read_bits_per_sample(const TiffFile& file, const TiffValues& values, TiffDirectory& directory) {
    if (values.count == 0 || values.count > most_samples) return false;
    uint32_t depth = 0;
    for (uint32_t i = 0; i < values.count; ++i) {
        std::optional<uint32_t> bits = tiff_value(file, values, i);
        if (!bits) return false;
        if (i == 0) directory.first_bits = static_cast<uint16_t>(*bits);
        depth += *bits;
    }
    directory.depth = depth;
    directory.bits_values = values.count;
    return true;
}

bool known_compression(uint32_t compression) {
    switch (compression) {
        case tiff_uncompressed:
        case tiff_modified_huffman:
        case tiff_t4:
        case tiff_t6:
        case tiff_lzw:
        case tiff_deflate:
        case tiff_old_deflate:
        case tiff_packbits: return true;
        default: return false;
    }
}

// Acts on one entry; false when its value refuses the file.
bool take_entry(const TiffFile& file, const Entry& entry, TiffDirectory& directory) {
    const TiffValues& values = entry.values;
    // Empty when the entry has no value, is neither SHORT nor LONG, or points to bytes that cannot
    // be read. The cases that test it with a plain if then keep what the directory already holds.
    auto first = [&]() { return tiff_value(file, values, 0); };
    switch (entry.tag) {
        case tag_width:
            if (auto value = first()) directory.width = *value;
            return true;
        case tag_length:
            if (auto value = first()) directory.height = *value;
            return true;
        case tag_bits_per_sample: return read_bits_per_sample(file, values, directory);
        case tag_compression: {
            auto value = first();
            // Compared at full width before the cast, as 65537 would otherwise narrow to 1. An
            // unreadable value also refuses the file here, instead of falling back on the default.
            if (!value || !known_compression(*value)) return false;
            directory.compression = static_cast<uint16_t>(*value);
            return true;
        }
        case tag_photometric:
            if (auto value = first()) directory.photometric = static_cast<uint16_t>(*value);
            return true;
        case tag_fill_order:
            if (auto value = first()) directory.fill_order = static_cast<uint16_t>(*value);
            return true;
        case tag_strip_offsets: directory.strip_offsets = values; return true;
        case tag_samples_per_pixel:
            if (auto value = first()) directory.samples_per_pixel = static_cast<uint16_t>(*value);
            return true;
        case tag_rows_per_strip:
            if (auto value = first()) directory.rows_per_strip = *value;
            return true;
        case tag_strip_byte_counts: directory.strip_byte_counts = values; return true;
        case tag_x_resolution:
            if (auto value = read_resolution(file, values)) directory.x_resolution = *value;
            return true;
        case tag_y_resolution:
            if (auto value = read_resolution(file, values)) directory.y_resolution = *value;
            return true;
        case tag_planar_configuration:
            if (auto value = first()) directory.planar_configuration = static_cast<uint16_t>(*value);
            return true;
        case tag_t4_options: {
            auto value = first();
            if (value) directory.t4_options = *value;
            // Two-dimensional coding and the uncompressed mode are not read.
            return (directory.t4_options & (t4_two_dimensional | t4_uncompressed_mode)) == 0;
        }
        case tag_response_curves:
            // The curves themselves are not kept, only the fact that they are there, which lets
            // settle accept a palette picture without a colour map.
            directory.response_curves = true;
            return values.count <= largest_colour_table;
        case tag_colour_map: directory.colour_map = values; return values.count <= largest_colour_table;
        case tag_predictor:
            if (auto value = first()) directory.predictor = static_cast<uint16_t>(*value);
            return true;
        case tag_ink_set:
            if (auto value = first()) directory.ink_set = static_cast<uint16_t>(*value);
            return true;
        case tag_extra_samples:
            if (auto value = first()) directory.extra_sample = static_cast<uint16_t>(*value);
            return true;
        case tag_tile_width:
        case tag_tile_length:
        case tag_tile_offsets:
        case tag_tile_byte_counts: return false;
        default: return true;
    }
}

// Finds where the TIFF starts and sets file.base and file.big_endian. This has to succeed before
// anything else is read, because read_at adds the base and u16 and u32 follow the byte order.
bool read_header(TiffFile& file, uint32_t& first_directory) {
    std::array<uint8_t, 8> header{};
    for (uint32_t base : {0u, prefix_size}) {
        file.base = base;
        if (!file.read_at(0, std::span(header).first(2))) return false;
        if (header[0] == header[1] && (header[0] == little_endian_mark || header[0] == big_endian_mark)) break;
        if (base == prefix_size) return false;
    }
    file.big_endian = header[0] == big_endian_mark;
    // The byte order has to be set first: 42 is stored as 00 2A in one order and 2A 00 in the
    // other.
    if (!file.read_at(0, header) || file.u16(header.data() + 2) != tiff_magic) return false;
    first_directory = file.u32(header.data() + 4);
    return true;
}

bool read_entries(const TiffFile& file, uint32_t offset, TiffDirectory& directory) {
    std::array<uint8_t, 2> count_bytes{};
    if (!file.read_at(offset, count_bytes)) return false;
    const uint32_t count = file.u16(count_bytes.data());
    std::array<uint8_t, 32 * entry_size> chunk{};
    for (uint32_t done = 0; done < count;) {
        const uint32_t now = std::min<uint32_t>(count - done, chunk.size() / entry_size);
        // Worked out afresh for each chunk, because take_entry may have moved the file position to
        // fetch values stored elsewhere. With 40 entries at offset 8, the chunks start at 10 and
        // 394. The sum is made in 64 bits so that a large offset cannot wrap round.
        const uint64_t at = uint64_t{offset} + 2 + uint64_t{done} * entry_size;
        if (!file.read_at(at, std::span(chunk).first(now * entry_size))) return false;
        for (uint32_t i = 0; i < now; ++i)
            if (!take_entry(file, parse_entry(file, chunk.data() + i * entry_size), directory)) return false;
        done += now;
    }
    return true;
}

// The offset of the directory after the one at `offset`; 0 at the end of the
// chain or when the link or the directory it names cannot be read.
uint32_t next_directory(const TiffFile& file, uint32_t offset) {
    std::array<uint8_t, 4> bytes{};
    if (!file.read_at(offset, std::span(bytes).first(2))) return 0;
    // The link follows the last entry: with ten entries at offset 8 it lies at 8 + 2 + 120 = 130.
    const uint64_t link = uint64_t{offset} + 2 + uint64_t{file.u16(bytes.data())} * entry_size;
    if (!file.read_at(link, bytes)) return 0;
    const uint32_t next = file.u32(bytes.data());
    if (next != 0 && !file.read_at(next, std::span(bytes).first(2))) return 0;
    return next;
}

// Directories in the chain from `first`, each counted once even when the
// chain loops back (Brent's cycle finding, so nothing is stored).
int16_t count_directories(const TiffFile& file, uint32_t first) {
    uint32_t tortoise = first;
    uint32_t hare = next_directory(file, first);
    int32_t visited = 1;
    int32_t power = 1;
    int32_t cycle = 1;
    while (hare != 0 && hare != tortoise) {
        // Stopping at 32767 keeps the result within 16 bits and bounds the walk.
        if (visited >= most_directories) return static_cast<int16_t>(visited);
        // The tortoise jumps to the hare after 1, 2, 4, 8 steps and so on. Once it stands inside
        // the loop with a span at least as long as the loop, the hare comes back to it, and cycle
        // then holds the loop's length.
        if (power == cycle) {
            tortoise = hare;
            power *= 2;
            cycle = 0;
        }
        hare = next_directory(file, hare);
        ++cycle;
        ++visited;
    }
    if (hare == 0) return static_cast<int16_t>(visited);
    // A loop of `cycle` directories; count those before it.
    uint32_t behind = first;
    uint32_t ahead = first;
    // Puts ahead one full loop in front of behind; moving in step, they first meet where the loop
    // begins. For A to B to C and back to B, cycle is 2 and ahead starts at C. One step brings
    // both to B, giving 1 + 2 = 3.
    for (int32_t i = 0; i < cycle; ++i) ahead = next_directory(file, ahead);
    int32_t lead_in = 0;
    while (behind != ahead && lead_in + cycle < most_directories) {
        behind = next_directory(file, behind);
        ahead = next_directory(file, ahead);
        ++lead_in;
    }
    return static_cast<int16_t>(lead_in + cycle);
}

// Differences are undone for whole 8- and 16-bit samples only, and only on
// rows that a coder packs (LZW, Deflate).
bool readable_prediction(const TiffDirectory& directory) {
    if (directory.predictor == tiff_no_prediction) return true;
    return directory.predictor == tiff_horizontal_differencing && packed_by_a_coder(directory.compression) &&
           (directory.first_bits == 8 || directory.first_bits == 16);
}

// Separate planes are read for RGB of 8 or 16 bits a sample, stored or
// packed by LZW or Deflate, with a strip offset for every plane's strips;
// others are refused rather than shown as garbage.
bool readable_planes(const TiffDirectory& directory) {
    const bool streamed = directory.compression == tiff_uncompressed || packed_by_a_coder(directory.compression);
    const uint32_t samples = directory.samples_per_pixel;
    // Each plane has its own run of strips: if strips_per_plane gives 10, the table must list at
    // least 30 offsets. settle has brought rows_per_strip into range by now.
    return streamed && directory.photometric == tiff_rgb && samples == 3 &&
           (directory.first_bits == 8 || directory.first_bits == 16) &&
           directory.depth == uint32_t{directory.first_bits} * samples &&
           directory.strip_offsets.count >= uint64_t{strips_per_plane(directory)} * samples;
}

// The sample layouts whose rows a line format holds: grey and palette of 1,
// 2, 4 or 8 bits (grey also 16), grey with one extra sample, RGB with or
// without one, and CMYK inks, each of 8 or 16 bits a sample. Others are
// refused rather than shown blank.
bool readable_samples(const TiffDirectory& directory) {
    const uint32_t bits = directory.first_bits;
    const uint32_t samples = sample_count(directory);
    // Samples of 5, 6 and 5 bits add up to 16, but 5 times 3 is 15, so they are refused.
    if (directory.depth != bits * samples) return false;  // samples of mixed sizes
    const bool wide = bits == 8 || bits == 16;
    const uint32_t colours = colour_samples(directory);
    switch (directory.photometric) {
        case white_is_zero:
        case black_is_zero:
            if (samples == 1) return bits == 1 || bits == 2 || bits == 4 || wide;
            return samples == 2 && wide;
        case tiff_palette: return samples == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
        case tiff_rgb: return (samples == colours || samples == colours + 1) && wide;
        case tiff_separated: return directory.ink_set == tiff_cmyk_inks && samples == colours && wide;
        default: return false;
    }
}

// The defaults that depend on other tags, and what no reader of ours takes.
bool settle(TiffDirectory& directory) {
    // One bits-per-sample value stands for every sample.
    if (directory.bits_values <= 1 && directory.samples_per_pixel > 1)
        directory.depth = uint32_t{directory.first_bits} * directory.samples_per_pixel;
    constexpr uint32_t largest_side = std::numeric_limits<int16_t>::max();
    // A numerator of 200 gives 2200 rows. The largest that fits is 2978; above it the height stays
    // 0 and the next test refuses the file. The product is compared in 64 bits, so it cannot wrap
    // first.
    if (directory.height == 0) {
        // A facsimile page without its length: eleven inches.
        directory.height = uint64_t{directory.y_resolution.numerator} * 11 <= largest_side
                               ? directory.y_resolution.numerator * 11
                               : 0;
    }
    if (directory.height == 0 || directory.height > largest_side) return false;
    if (directory.width == 0 || directory.width > largest_side) return false;
    if (directory.depth > largest_side) return false;
    // Zero and values above the height mean one strip for the whole picture. So does 4294967295,
    // which the cast turns into -1. This has to come after the height is settled and before
    // readable_planes, which counts strips.
    const int32_t rows_per_strip = static_cast<int32_t>(directory.rows_per_strip);
    if (rows_per_strip <= 0 || directory.rows_per_strip > directory.height) directory.rows_per_strip = directory.height;
    if (directory.photometric == tiff_palette && directory.colour_map.count == 0 && !directory.response_curves)
        return false;
    if (!readable_prediction(directory) || !readable_samples(directory)) return false;
    return separate_planes(directory) ? readable_planes(directory) : true;
}

}  // namespace

// Offsets in a TIFF count from its own start, so the base is added here. file_seek takes a signed
// 32-bit position, and anything beyond 2147483647 is refused before the cast could make it
// negative.
bool TiffFile::seek(uint64_t offset) const {
    const uint64_t position = offset + base;
    if (position > uint64_t{std::numeric_limits<int32_t>::max()}) return false;
    return file_seek(handle, static_cast<int32_t>(position), SeekOrigin::from_start);
}

// A short read counts as failure, though part of bytes may have been overwritten by then.
bool TiffFile::read_at(uint64_t offset, std::span<uint8_t> bytes) const {
    if (!seek(offset)) return false;
    return file_read(bytes.data(), 1, bytes.size(), handle) == bytes.size();
}

uint16_t TiffFile::u16(const uint8_t* bytes) const {
    return big_endian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t TiffFile::u32(const uint8_t* bytes) const {
    // Widened to unsigned first, as a byte of 128 or more shifted left by 24 as an int would reach
    // the sign bit.
    const uint32_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
    return big_endian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
}

std::optional<uint32_t> tiff_value(const TiffFile& file, const TiffValues& values, uint32_t index) {
    if (index >= values.count) return std::nullopt;
    uint32_t size = 0;
    if (values.type == tiff_short)
        size = 2;
    else if (values.type == tiff_long)
        size = 4;
    else
        return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    // Two SHORTs fill the four bytes exactly, with index 1 at bytes 2 and 3; three need six bytes,
    // so the field holds an offset instead. Values sit at the start of the field in either byte
    // order, so no shifting is needed.
    if (uint64_t{values.count} * size <= 4) {
        for (uint32_t i = 0; i < size; ++i) bytes[i] = values.field[index * size + i];
    } else {
        const uint64_t at = uint64_t{file.u32(values.field.data())} + uint64_t{index} * size;
        if (!file.read_at(at, std::span(bytes).first(size))) return std::nullopt;
    }
    return size == 2 ? file.u16(bytes.data()) : file.u32(bytes.data());
}

bool read_tiff_directory(TiffFile& file, TiffDirectory& directory) {
    directory = TiffDirectory{};
    uint32_t first = 0;
    if (!read_header(file, first)) return false;
    if (!read_entries(file, first, directory)) return false;
    if (!settle(directory)) return false;
    directory.directory_count = count_directories(file, first);
    return true;
}

}  // namespace engine
