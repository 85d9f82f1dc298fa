#include "engine/readers/tiff.h"

#include <algorithm>
#include <cstring>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/readers/ccitt.h"
#include "engine/readers/colour_mixing.h"
#include "engine/readers/packed_pixels.h"
#include "engine/readers/screen_sizes.h"
#include "engine/readers/tiff_directory.h"
#include "engine/readers/tiff_streams.h"
#include "engine/readers/tiff_strips.h"

namespace engine {
namespace {

// Compressed input is read in blocks of a row, but never in smaller pieces
// than this, so narrow pictures do not cost a file call every few bytes.
constexpr uint32_t smallest_input_block = 4096;

constexpr uint32_t wide_sample_bits = 16;
// Facsimile rows tried in each bit order when a file does not say its order.
constexpr int32_t rows_that_show_the_order = 64;
// At most one stream a plane: RGB.
constexpr std::size_t most_planes = 3;

struct TiffReader {
    FileHandle file;
    TiffFile tiff;
    TiffDirectory directory;
    uint32_t row_bytes = 0;
    BlockBuffer decoded;    // the last row decoded, as an uncompressed file stores it
    BlockBuffer reference;  // the row above, for T.6
    bool reversed_bits = false;  // each compressed byte's bits reversed
    ByteSource input;            // PackBits and facsimile strips
    ccitt::BitReader bits;
    // LZW and Deflate strips, and separate planes: one stream a plane.
    std::array<TiffStripStream, most_planes> streams;
    uint32_t plane_count = 0;
    BlockBuffer plane_row;  // one plane's row before it joins the others
    int32_t strip = -1;
    int32_t last_row = -1;
    bool last_row_ok = false;
};

TiffReader& state = engine_part<TiffReader>();

// ---- Probe: the header's fields ----

struct SourceSize {
    uint32_t width;
    uint32_t height;
};

SourceSize source_size(const TiffDirectory& directory) {
    const SourceSize picture{directory.width, directory.height};
    const TiffRational& x = directory.x_resolution;
    const TiffRational& y = directory.y_resolution;
    if ((x.numerator == 0 && y.numerator == 0) || x.denominator == 0 || y.denominator == 0 ||
        is_screen_size(x.numerator, y.numerator))
        return picture;
    uint64_t width = x.numerator / x.denominator;
    uint64_t height = y.numerator / y.denominator;
    if (width != height) {
        width = 4 * uint64_t{x.numerator} / x.denominator;
        height = 3 * uint64_t{y.numerator} / y.denominator;
    }
    // Sizes a header word cannot hold count as zero.
    constexpr uint64_t largest = 32767;
    if (width == 0 || height == 0 || width > largest || height > largest) return picture;
    return SourceSize{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

void grey_ramp(uint32_t depth, ImageHeader& header) {
    int step = 0;
    switch (depth) {
        case 1: step = 255; break;
        case 2: step = 85; break;
        case 4: step = 16; break;
        case 8: step = 1; break;
        default: return;
    }
    const int entries = 1 << depth;
    for (int i = 0; i < entries; ++i) {
        const uint8_t level = i == entries - 1 ? 255 : static_cast<uint8_t>(step * i);
        for (int c = 0; c < 3; ++c) header.palette[static_cast<std::size_t>(i) * 3 + c] = level;
    }
}

// Palette entry i: the high bytes of the map's red, green and blue value i.
bool load_colour_map(const TiffFile& file, const TiffValues& map, ImageHeader& header) {
    if (map.type != tiff_short) return false;
    const uint32_t entries = map.count / 3;
    if (entries == 0) return true;
    std::array<uint8_t, largest_colour_table * 2> bytes{};
    const std::span<uint8_t> values = std::span(bytes).first(std::size_t{map.count} * 2);
    if (!file.read_at(file.u32(map.field.data()), values)) return false;
    for (uint32_t i = 0; i < entries && i < 256; ++i)
        for (uint32_t c = 0; c < 3; ++c)
            header.palette[i * 3 + c] = static_cast<uint8_t>(file.u16(&values[(c * entries + i) * 2]) >> 8);
    return true;
}

// The depth of the rows as delivered: 16-bit samples as 8, colours (with
// alpha laid over white, inks turned to light) as red, green, blue, a grey
// with alpha as a grey.
uint32_t delivered_depth(const TiffDirectory& directory) {
    if (colour_samples(directory) > 1) return 24;
    if (sample_count(directory) > 1) return 8;
    return directory.first_bits == wide_sample_bits ? 8 : directory.first_bits;
}

bool fill_header(const TiffFile& file, const TiffDirectory& directory, ImageHeader& header) {
    header.width = static_cast<int16_t>(directory.width);
    header.height = static_cast<int16_t>(directory.height);
    const SourceSize source = source_size(directory);
    header.source_width = static_cast<int16_t>(source.width);
    header.source_height = static_cast<int16_t>(source.height);
    header.bits_per_pixel = static_cast<int16_t>(delivered_depth(directory));
    header.planes = 1;
    header.bottom_up = 0;
    if (directory.photometric == white_is_zero || directory.photometric == black_is_zero)
        grey_ramp(delivered_depth(directory), header);
    else if (directory.photometric == tiff_palette && directory.colour_map.count != 0 &&
             !load_colour_map(file, directory.colour_map, header))
        return false;
    header.format_code = format_tiff;
    header.page_count = directory.directory_count;
    return true;
}

bool probe(std::string_view name, ImageHeader& header) {
    FileHandle file = open_picture(name, ".tif");
    if (!file) return false;
    TiffFile tiff{file.get()};
    TiffDirectory directory;
    return read_tiff_directory(tiff, directory) && fill_header(tiff, directory, header);
}

// ---- Start ----

// Bits of each byte as stored or reversed: as the fill-order tag says; without
// one, reversed for T.6 alone, which /FIX turns round. Uncompressed rows
// follow the tag too, as the writers of reversed files store them so.
bool bits_reversed(const TiffDirectory& directory, const ReaderOptions& options) {
    if (directory.fill_order != tiff_no_fill_order) return directory.fill_order != tiff_most_significant_first;
    if (directory.compression == tiff_uncompressed) return false;
    return (directory.compression == tiff_t6) != options.alternative_bit_order;
}

const ByteTable* bit_table(bool reversed) { return reversed ? &reversed_bit_order() : nullptr; }

// Rows read through the plane streams rather than the strip input.
bool streamed(const TiffDirectory& directory) {
    return packed_by_a_coder(directory.compression) || separate_planes(directory);
}

bool facsimile(uint16_t compression) {
    return compression == tiff_modified_huffman || compression == tiff_t4 || compression == tiff_t6;
}

bool attach_strip_input(bool reversed) {
    state.reversed_bits = reversed;
    const uint32_t block = std::max(state.row_bytes, smallest_input_block);
    return state.input.attach(state.file.get(), block, bit_table(reversed));
}

bool obtain_streams() {
    const TiffDirectory& directory = state.directory;
    state.plane_count = separate_planes(directory) ? directory.samples_per_pixel : 1;
    for (uint32_t plane = 0; plane < state.plane_count; ++plane)
        if (!state.streams[plane].attach(state.tiff, directory.compression, smallest_input_block)) return false;
    if (state.plane_count > 1) {
        state.plane_row = block_buffer(state.row_bytes / state.plane_count);
        if (!state.plane_row) return false;
    }
    return true;
}

bool obtain_buffers() {
    const uint64_t row_bytes = (uint64_t{state.directory.depth} * state.directory.width + 7) / 8;
    if (row_bytes > largest_block) return false;
    state.row_bytes = static_cast<uint32_t>(row_bytes);
    state.decoded = block_buffer(state.row_bytes);
    if (!state.decoded) return false;
    const uint16_t compression = state.directory.compression;
    if (streamed(state.directory)) return obtain_streams();
    if (compression != tiff_uncompressed && !attach_strip_input(state.reversed_bits)) return false;
    if (compression == tiff_t6) {
        state.reference = block_buffer(state.row_bytes);
        if (!state.reference) return false;
    }
    return true;
}

void finish() { state = TiffReader{}; }

bool decode_compressed_row(int32_t row);

// Whether the first rows of the picture decode in the bit order now set; the
// reader is left as after `start`.
bool first_rows_decode() {
    const int32_t rows = std::min<int32_t>(rows_that_show_the_order, static_cast<int32_t>(state.directory.height));
    bool clean = true;
    for (int32_t row = 0; row < rows && clean; ++row) {
        clean = decode_compressed_row(row);
        state.last_row = row;
    }
    state.strip = -1;
    state.last_row = -1;
    state.last_row_ok = false;
    return clean;
}

// A facsimile file that does not say its bit order: the usual order unless
// only the other one decodes its first rows.
bool choose_bit_order() {
    if (first_rows_decode()) return true;
    const bool usual = state.reversed_bits;
    if (!attach_strip_input(!usual)) return false;
    return first_rows_decode() || attach_strip_input(usual);
}

StartResult start(std::string_view name, const ReaderOptions& options) {
    finish();
    state.file = open_picture(name, ".tif");
    if (!state.file) return false;
    state.tiff.handle = state.file.get();
    const TiffDirectory& directory = state.directory;
    if (!read_tiff_directory(state.tiff, state.directory) || directory.depth == 0) return false;
    state.reversed_bits = bits_reversed(directory, options);
    // Only a picture of LZW or Deflate strips tells a lack of memory from
    // any other failure.
    if (!obtain_buffers()) return packed_by_a_coder(directory.compression) ? StartResult::out_of_memory() : false;
    // /FIX chooses the order itself.
    if (directory.fill_order == tiff_no_fill_order && facsimile(directory.compression) &&
        !options.alternative_bit_order && !choose_bit_order())
        return false;
    std::optional<uint32_t> first_strip = tiff_value(state.tiff, directory.strip_offsets, 0);
    return first_strip && state.tiff.seek(*first_strip);
}

// ---- Rows ----

std::span<uint8_t> row_span(const BlockBuffer& buffer) { return std::span(buffer.get(), state.row_bytes); }

// Positions the file at strip `strip` and starts its byte count.
bool enter_strip(uint32_t strip) {
    state.strip = -1;
    const TiffDirectory& directory = state.directory;
    // Both values may lie elsewhere in the file: read them before seeking.
    std::optional<uint32_t> offset = tiff_value(state.tiff, directory.strip_offsets, strip);
    const bool limited = directory.strip_byte_counts.count != 0;
    const uint32_t length = limited ? tiff_value(state.tiff, directory.strip_byte_counts, strip).value_or(0) : 0;
    if (!offset || !state.tiff.seek(*offset)) return false;
    state.input.restart(limited ? std::optional<uint32_t>(length) : std::nullopt);
    state.bits.attach(&state.input);
    if (state.reference) std::memset(state.reference.get(), 0, state.row_bytes);
    state.strip = static_cast<int32_t>(strip);
    return true;
}

bool read_uncompressed_row(int32_t row) {
    const uint32_t rows_per_strip = state.directory.rows_per_strip;
    const uint32_t strip = static_cast<uint32_t>(row) / rows_per_strip;
    bool positioned = static_cast<int32_t>(strip) == state.strip && row == state.last_row + 1;
    if (!positioned) {
        std::optional<uint32_t> offset = tiff_value(state.tiff, state.directory.strip_offsets, strip);
        const uint64_t within = uint64_t{static_cast<uint32_t>(row) % rows_per_strip} * state.row_bytes;
        positioned = offset && state.tiff.seek(*offset + within);
        state.strip = positioned ? static_cast<int32_t>(strip) : -1;
    }
    uint8_t* decoded = state.decoded.get();
    const std::size_t got = positioned ? file_read(decoded, 1, state.row_bytes, state.file.get()) : 0;
    if (state.reversed_bits)
        for (std::size_t i = 0; i < got; ++i) decoded[i] = reversed_bit_order()[decoded[i]];
    std::memset(decoded + got, 0, state.row_bytes - got);
    return got == state.row_bytes;
}

// The next row of the current strip into the decoded row. Facsimile codes
// stand for bits, "white" for 0 and "black" for 1, whatever the photometric
// interpretation, which the conversion applies afterwards as for stored rows.
bool decode_next_row() {
    const TiffDirectory& directory = state.directory;
    const std::span<uint8_t> decoded = row_span(state.decoded);
    const int32_t width = static_cast<int32_t>(directory.width);
    const std::size_t coded = (std::size_t{directory.width} + 7) / 8;
    bool ok = false;
    switch (directory.compression) {
        case tiff_packbits: return unpack_packbits_row(state.input, decoded);
        case tiff_modified_huffman:
            // Each row begins on a byte of its own.
            state.bits.align_to_byte();
            ok = ccitt::decode_mh_row(state.bits, decoded, width);
            break;
        case tiff_t4:
            ok = state.bits.skip_past_eol();
            ok = ccitt::decode_mh_row(state.bits, decoded, width) && ok;
            break;
        default:
            ok = ccitt::decode_t6_row(state.bits, row_span(state.reference), decoded, width);
            std::memcpy(state.reference.get(), decoded.data(), coded);
            break;
    }
    std::memset(decoded.data() + coded, 0, decoded.size() - coded);
    return ok;
}

// Decodes forward to `row`: from the last row decoded when it lies before it
// in the same strip, else from the first row of its strip. The rows before it
// go through `pass_row`.
bool decode_forward(int32_t row, bool (*enter)(uint32_t strip), bool (*next_row)(), bool (*pass_row)()) {
    const uint32_t rows_per_strip = state.directory.rows_per_strip;
    const uint32_t strip = static_cast<uint32_t>(row) / rows_per_strip;
    int32_t skip = 0;
    if (static_cast<int32_t>(strip) == state.strip && row > state.last_row) {
        skip = row - state.last_row - 1;
    } else {
        if (!enter(strip)) {
            std::memset(state.decoded.get(), 0, state.row_bytes);
            return false;
        }
        skip = static_cast<int32_t>(static_cast<uint32_t>(row) % rows_per_strip);
    }
    for (int32_t i = 0; i < skip; ++i) pass_row();
    return next_row();
}

bool decode_compressed_row(int32_t row) {
    return decode_forward(row, enter_strip, decode_next_row, decode_next_row);
}

// Starts strip `strip` of every plane.
bool enter_stream_strip(uint32_t strip) {
    state.strip = -1;
    const TiffDirectory& directory = state.directory;
    const bool limited = directory.strip_byte_counts.count != 0;
    for (uint32_t plane = 0; plane < state.plane_count; ++plane) {
        const uint32_t index = plane * strips_per_plane(directory) + strip;
        std::optional<uint32_t> offset = tiff_value(state.tiff, directory.strip_offsets, index);
        const uint32_t length = limited ? tiff_value(state.tiff, directory.strip_byte_counts, index).value_or(0) : 0;
        if (!offset || !state.streams[plane].begin_strip(*offset, length, limited)) return false;
    }
    state.strip = static_cast<int32_t>(strip);
    return true;
}

// The next row of every plane, differences undone, samples side by side.
bool read_stream_row() {
    const TiffDirectory& directory = state.directory;
    const bool differenced = directory.predictor == tiff_horizontal_differencing;
    const std::span<uint8_t> decoded = row_span(state.decoded);
    if (state.plane_count == 1) {
        const bool ok = state.streams[0].read(decoded);
        if (differenced)
            undo_horizontal_differencing(decoded, directory.depth / directory.first_bits, directory.first_bits,
                                         state.tiff.big_endian);
        return ok;
    }
    const std::size_t sample_bytes = directory.first_bits / 8;
    const std::span<uint8_t> plane_row(state.plane_row.get(), std::size_t{directory.width} * sample_bytes);
    bool ok = true;
    for (uint32_t plane = 0; plane < state.plane_count; ++plane) {
        ok = state.streams[plane].read(plane_row) && ok;
        if (differenced) undo_horizontal_differencing(plane_row, 1, directory.first_bits, state.tiff.big_endian);
        for (std::size_t x = 0; x < directory.width; ++x)
            std::memcpy(&decoded[(x * state.plane_count + plane) * sample_bytes], &plane_row[x * sample_bytes],
                        sample_bytes);
    }
    return ok;
}

// A row passed over: decoded, as the strip's next rows need, but neither
// written where the decoder can help it nor un-differenced (a row's
// differences stay within the row).
bool pass_stream_row() {
    const TiffDirectory& directory = state.directory;
    // As many bytes a plane as read_stream_row takes.
    const std::size_t plane_bytes =
        state.plane_count == 1 ? state.row_bytes : std::size_t{directory.width} * (directory.first_bits / 8);
    const std::span<uint8_t> scratch(state.plane_count == 1 ? state.decoded.get() : state.plane_row.get(),
                                     plane_bytes);
    bool ok = true;
    for (uint32_t plane = 0; plane < state.plane_count; ++plane) ok = state.streams[plane].skip(scratch) && ok;
    return ok;
}

bool decode_stream_row(int32_t row) {
    return decode_forward(row, enter_stream_strip, read_stream_row, pass_stream_row);
}

// 16-bit samples to 8, rounded as the usual decoders do.
void narrow_wide_samples() {
    uint8_t* decoded = state.decoded.get();
    const std::size_t samples = state.row_bytes / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const uint32_t value = state.tiff.u16(decoded + 2 * i);
        decoded[i] = static_cast<uint8_t>((value * 255 + 32767) / 65535);
    }
}

// ---- Conversion to the line formats ----

// Four bit planes: plane k holds bit k of each 4-bit value.
void write_planes(const uint8_t* packed, int32_t width, uint8_t flip, uint8_t* line) {
    const std::size_t stride = bit_plane_bytes(width) + 1;
    std::memset(line, 0, four_plane_bytes(bit_plane_bytes(width)));
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t byte = packed[x >> 1];
        const uint8_t value = static_cast<uint8_t>(((x & 1) ? byte & 0x0F : byte >> 4) ^ flip);
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        const std::size_t at = static_cast<std::size_t>(x) >> 3;
        for (std::size_t k = 0; k < 4; ++k)
            if (value & (1u << k)) line[k * stride + at] |= bit;
    }
}

// A colour with its alpha laid over white paper.
uint8_t over_white(uint8_t colour, uint8_t alpha, uint16_t kind) {
    switch (kind) {
        case extra_associated_alpha: return static_cast<uint8_t>(std::min(255, colour + 255 - alpha));
        case extra_unassociated_alpha: return laid_over(colour, alpha);
        default: return colour;  // an extra sample of no known meaning is left out
    }
}

// Rows of several 8-bit samples a pixel (16-bit ones already narrowed).
bool convert_samples(std::span<uint8_t> line, const uint8_t* decoded, uint8_t flip) {
    const TiffDirectory& directory = state.directory;
    const std::size_t width = directory.width;
    const uint32_t samples = sample_count(directory);
    const uint16_t extra = directory.extra_sample;
    if (directory.photometric == tiff_rgb || directory.photometric == tiff_separated) {
        if (line.size() < 3 * width) return false;
        if (directory.photometric == tiff_rgb && samples == 3) {
            std::memcpy(line.data(), decoded, 3 * width);  // already red, green, blue
            return true;
        }
        for (std::size_t x = 0; x < width; ++x) {
            const uint8_t* in = decoded + x * samples;
            uint8_t* out = line.data() + 3 * x;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = directory.photometric == tiff_separated ? light_through(255u - in[c], 255u - in[3])
                         : samples > 3                           ? over_white(in[c], in[3], extra)
                                                                 : in[c];
        }
        return true;
    }
    if (line.size() < width) return false;
    for (std::size_t x = 0; x < width; ++x)
        line[x] = over_white(static_cast<uint8_t>(decoded[2 * x] ^ flip), decoded[2 * x + 1], extra);
    return true;
}

// Converts the decoded row into `line` when a line format holds it and the
// line is long enough.
bool convert_row(std::span<uint8_t> line) {
    const TiffDirectory& directory = state.directory;
    const int32_t width = static_cast<int32_t>(directory.width);
    const uint32_t bits = directory.first_bits == wide_sample_bits ? 8 : directory.first_bits;
    const uint8_t* decoded = state.decoded.get();
    const bool indexed = directory.photometric == white_is_zero || directory.photometric == black_is_zero ||
                         directory.photometric == tiff_palette;
    // White-is-zero values are turned round: v becomes the largest value - v.
    const uint8_t flip = directory.photometric == white_is_zero ? static_cast<uint8_t>((1u << bits) - 1) : 0;
    if (sample_count(directory) > 1) return convert_samples(line, decoded, flip);
    const std::size_t pixels = static_cast<std::size_t>(width);
    if (!indexed) return false;
    if (bits == 4) {
        if (line.size() < four_plane_bytes(bit_plane_bytes(width))) return false;
        write_planes(decoded, width, flip, line.data());
        return true;
    }
    if (line.size() < pixels) return false;
    if (bits == 1) {
        // White-is-zero: every bit turned round before it is unpacked.
        unpack_bits(decoded, width, flip ? 0xFF : 0, line.data());
        return true;
    }
    if (bits == 2) {
        unpack_pixels(decoded, width, static_cast<int>(bits), line.data());
        if (flip)
            for (int32_t x = 0; x < width; ++x) line[x] ^= flip;
        return true;
    }
    for (int32_t x = 0; x < width; ++x) line[x] = decoded[x] ^ flip;
    return true;
}

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.decoded || row < 0 || static_cast<uint32_t>(row) >= state.directory.height) return 0;
    if (row != state.last_row) {
        if (streamed(state.directory))
            state.last_row_ok = decode_stream_row(row);
        else if (state.directory.compression == tiff_uncompressed)
            state.last_row_ok = read_uncompressed_row(row);
        else
            state.last_row_ok = decode_compressed_row(row);
        if (state.directory.first_bits == wide_sample_bits) narrow_wide_samples();
        state.last_row = row;
    }
    const bool converted = convert_row(line);
    return state.last_row_ok && converted;
}

}  // namespace

const Reader& tiff_reader() {
    // The probe takes no depth that line_size_of_depth does not size.
    static const Reader reader{format_tiff, "TIF", probe, start, read_line, line_size_of_depth, finish};
    return reader;
}

}  // namespace engine
