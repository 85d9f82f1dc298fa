/*
 * Reads TGA pictures, stored or run-length coded, and delivers their rows as one byte a pixel or
 * as red, green, blue. The probe works alone: it checks the header and fills an ImageHeader with
 * sizes, row order and palette. The start opens the picture again and leaves file, buffers and
 * position in one shared state, which row reading needs and moves on. Stored rows are reached by a
 * seek, while run-length rows are decoded in order from the first, as packets may cross row ends.
 * The raw row stays in the state and is converted into the caller's line.
 */
#include "engine/readers/tga.h"

#include <array>
#include <cstring>
#include <optional>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/readers/byte_source.h"
#include "engine/readers/screen_sizes.h"

namespace engine {
namespace {

constexpr std::size_t header_size = 18;
// Larger colour maps are skipped, not loaded.
constexpr uint32_t largest_loaded_map = 1024;
// A run-length packet holds at most 128 pixels, so a row overruns by at most 127.
constexpr uint32_t packet_pixels = 128;

// The header's image types; each run-length type is its stored type plus 8.
enum TgaImageType : uint8_t {
    colour_mapped_type = 1,
    true_colour_type = 2,
    grey_type = 3,
    run_length_colour_mapped_type = 9,
    run_length_true_colour_type = 10,
    run_length_grey_type = 11,
};

struct TgaHeader {
    uint8_t id_length;
    uint8_t colour_map_type;
    uint8_t image_type;
    uint16_t first_index;
    uint16_t map_length;
    uint8_t map_entry_size;
    uint16_t x_origin;
    uint16_t y_origin;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
    uint8_t descriptor;

    // Any type past the stored ones counts as run-length.
    bool run_length() const { return image_type >= run_length_colour_mapped_type; }
    bool colour_mapped() const {
        return image_type == colour_mapped_type || image_type == run_length_colour_mapped_type;
    }
    bool grey() const { return image_type == grey_type || image_type == run_length_grey_type; }
    uint32_t pixel_bytes() const { return (depth + 7u) / 8; }
    // Entries are rounded up to whole bytes: 256 entries of 15 bits take 2 * 256 = 512 bytes. The
    // length alone decides, so a map is stepped over even in a picture that is not colour-mapped.
    uint32_t map_bytes() const { return (map_entry_size + 7u) / 8 * map_length; }
    uint32_t data_offset() const { return header_size + id_length + map_bytes(); }
    bool top_first() const { return descriptor & 0x20; }
    bool right_to_left() const { return descriptor & 0x10; }
};

struct TgaReader {
    FileHandle file;
    TgaHeader header{};
    uint32_t row_bytes = 0;
    ByteSource input;     // run-length data
    BlockBuffer row;      // the row decoded, as stored
    BlockBuffer carry;    // pixels of a packet that ran past the row
    uint32_t carried = 0;
    int32_t next_row = 0;
    int32_t last_row = -1;
    bool last_row_ok = false;
    bool data_ended = false;  // the run-length data ran out
    bool row_blank = false;   // the row decoded had no pixel left to take
};

TgaReader& state = engine_part<TgaReader>();

// ---- Header ----

std::optional<TgaHeader> parse_header(std::span<const uint8_t> bytes) {
    ByteSource source(bytes);
    TgaHeader h{};
    // Gives false when the bytes run out; the chain of && below keeps the reads in header order.
    auto take = [&source](auto& field) {
        auto value = source.read<std::remove_reference_t<decltype(field)>>();
        if (value) field = *value;
        return value.has_value();
    };
    if (!(take(h.id_length) && take(h.colour_map_type) && take(h.image_type) && take(h.first_index) &&
          take(h.map_length) && take(h.map_entry_size) && take(h.x_origin) && take(h.y_origin) && take(h.width) &&
          take(h.height) && take(h.depth) && take(h.descriptor)))
        return std::nullopt;
    return h;
}

bool acceptable(const TgaHeader& h) {
    // The image header holds the sides as int16_t and rows are asked for by int16_t, so a larger
    // side would turn negative.
    constexpr uint16_t largest_side = 32767;
    const bool map_size_known = h.map_entry_size == 0 || h.map_entry_size == 15 || h.map_entry_size == 16 ||
                                h.map_entry_size == 24 || h.map_entry_size == 32;
    const bool depth_known = h.depth == 8 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    return map_size_known && depth_known && h.width != 0 && h.height != 0 && h.width <= largest_side &&
           h.height <= largest_side;
}

// The header of the open file, when this reader takes it.
std::optional<TgaHeader> read_header(uint16_t handle) {
    std::array<uint8_t, header_size> bytes{};
    if (file_read(bytes.data(), 1, bytes.size(), handle) != bytes.size()) return std::nullopt;
    std::optional<TgaHeader> header = parse_header(bytes);
    if (!header || !acceptable(*header)) return std::nullopt;
    return header;
}

// Only the listed sizes are kept and only 320 by 240 is doubled; a 1000 by 700 picture gets 400 by
// 300.
void set_source_size(const TgaHeader& tga, ImageHeader& header) {
    if (is_screen_size(tga.width, tga.height)) {
        header.source_width = static_cast<int16_t>(tga.width);
        header.source_height = static_cast<int16_t>(tga.height);
    } else if (tga.width == 320 && tga.height == 240) {
        header.source_width = 640;
        header.source_height = 480;
    } else {
        header.source_width = 400;
        header.source_height = 300;
    }
}

// 24-bit map entries (blue, green, red) from the first index on; entries
// past the palette's 256 are dropped.
bool load_colour_map(uint16_t handle, const TgaHeader& tga, ImageHeader& header) {
    // A map that is not loaded is no error: the palette stays as it was and the probe goes on.
    if (!tga.colour_mapped() || tga.map_entry_size != 24 || tga.map_bytes() > largest_loaded_map) return true;
    std::array<uint8_t, largest_loaded_map> map{};
    if (file_read(map.data(), 1, tga.map_bytes(), handle) != tga.map_bytes()) return false;
    for (uint32_t j = 0; j < tga.map_length && tga.first_index + j < 256; ++j) {
        uint8_t* entry = &header.palette[(tga.first_index + j) * 3];
        entry[0] = map[j * 3 + 2];
        entry[1] = map[j * 3 + 1];
        entry[2] = map[j * 3];
    }
    return true;
}

void grey_ramp(ImageHeader& header) {
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c) header.palette[i * 3 + c] = static_cast<uint8_t>(i);
}

bool probe(std::string_view name, ImageHeader& header) {
    FileHandle file = open_picture(name, ".tga");
    if (!file) return false;
    std::optional<TgaHeader> tga = read_header(file.get());
    if (!tga) return false;
    header.width = static_cast<int16_t>(tga->width);
    header.height = static_cast<int16_t>(tga->height);
    set_source_size(*tga, header);
    header.bits_per_pixel = tga->depth;
    header.planes = 1;
    // Rows are delivered in file order; this flag tells the caller that the first is the bottom
    // one.
    header.bottom_up = tga->top_first() ? 0 : 1;
    if (!file_seek(file.get(), static_cast<int32_t>(header_size + tga->id_length), SeekOrigin::from_start)) return false;
    if (!load_colour_map(file.get(), *tga, header)) return false;
    if (tga->grey() && tga->depth == 8) grey_ramp(header);
    header.format_code = format_tga;
    header.page_count = 1;
    return true;
}

// ---- Start ----

void finish() { state = TgaReader{}; }

// Back to the first row.
bool rewind() {
    // Carried pixels and the end-of-data mark belong to a later place in the data; left standing,
    // they would spoil the first row.
    state.carried = 0;
    state.data_ended = false;
    state.next_row = 0;
    state.input.restart();
    return file_seek(state.file.get(), static_cast<int32_t>(state.header.data_offset()), SeekOrigin::from_start);
}

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    state.file = open_picture(name, ".tga");
    if (!state.file) return false;
    std::optional<TgaHeader> tga = read_header(state.file.get());
    if (!tga) return false;
    state.header = *tga;
    const uint32_t pixel_bytes = tga->pixel_bytes();
    state.row_bytes = tga->width * pixel_bytes;
    if (!tga->run_length()) {
        state.row = block_buffer(state.row_bytes);
        return state.row && rewind();
    }
    // A packet is begun only while the row is short of its width, and is then unpacked whole. With
    // a width of 100 and 99 pixels filled, 128 more make 227, within the 228 that fit here; the
    // 127 past the row go to the carry.
    const uint32_t read_size = state.row_bytes + packet_pixels * pixel_bytes;
    state.carry = block_buffer(packet_pixels * pixel_bytes);
    state.row = block_buffer(read_size);
    if (!state.carry || !state.row || !state.input.attach(state.file.get(), read_size)) return false;
    // A run-length file without any pixel data cannot be started.
    return rewind() && state.input.peek().has_value();
}

// ---- Rows ----

bool read_stored_row(int32_t row) {
    if (row != state.next_row) {
        // Row 32766 at 131068 bytes a row lies past 4 billion, more than the int32_t seek can
        // take; such a row comes out blank.
        const uint64_t offset = state.header.data_offset() + uint64_t{static_cast<uint32_t>(row)} * state.row_bytes;
        if (offset > 0x7FFFFFFF || !file_seek(state.file.get(), static_cast<int32_t>(offset), SeekOrigin::from_start)) {
            std::memset(state.row.get(), 0, state.row_bytes);
            return false;
        }
    }
    const std::size_t got = file_read(state.row.get(), 1, state.row_bytes, state.file.get());
    // After a short read the bytes that came are kept and the rest is zeroed, so nothing of an
    // earlier row shows through.
    std::memset(state.row.get() + got, 0, state.row_bytes - got);
    state.next_row = row + 1;
    return got == state.row_bytes;
}

// Reads `count` pixels into `pixels`; gives how many came whole.
uint32_t read_pixels(uint8_t* pixels, uint32_t count, uint32_t pixel_bytes) {
    const std::size_t wanted = std::size_t{count} * pixel_bytes;
    std::size_t got = 0;
    while (got < wanted) {
        const std::span<const uint8_t> bytes = state.input.next_bytes(wanted - got);
        if (bytes.empty()) break;
        std::memcpy(pixels + got, bytes.data(), bytes.size());
        got += bytes.size();
    }
    return static_cast<uint32_t>(got / pixel_bytes);
}

// One run-length row into the row buffer, beginning with the pixels carried
// over from the previous row.
bool decode_run_length_row() {
    const uint32_t pixel_bytes = state.header.pixel_bytes();
    const uint32_t width = state.header.width;
    uint8_t* row = state.row.get();
    // Past the end of the data every row is blank: a picture that claims far
    // more rows than its file holds costs no decoding for them.
    state.row_blank = state.data_ended && state.carried == 0;
    // Data may end while pixels are still carried over, so ended data alone does not make a row
    // blank.
    if (state.row_blank) {
        std::memset(row, 0, std::size_t{width} * pixel_bytes);
        return false;
    }
    // The carry may hold more than a row: with a width of 10, a run of 128 fills one row and
    // leaves 118; the next row takes 10, puts 108 back and reads no packet.
    uint32_t filled = state.carried;
    std::memcpy(row, state.carry.get(), std::size_t{filled} * pixel_bytes);
    state.carried = 0;
    bool complete = true;
    while (filled < width && complete) {
        const std::optional<uint8_t> packet = state.input.read<uint8_t>();
        if (!packet) {
            complete = false;
            break;
        }
        // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x03 is
        // followed by 4 separate pixels.
        const uint32_t count = (*packet & 0x7Fu) + 1;
        uint8_t* first = row + std::size_t{filled} * pixel_bytes;
        if (*packet & 0x80) {
            complete = read_pixels(first, 1, pixel_bytes) == 1;
            if (!complete) break;
            for (uint32_t i = 1; i < count; ++i) std::memcpy(first + i * pixel_bytes, first, pixel_bytes);
            filled += count;
        } else {
            const uint32_t whole = read_pixels(first, count, pixel_bytes);
            filled += whole;
            complete = whole == count;
        }
    }
    if (filled > width) {
        // Never more than 127 pixels: a packet begins inside the row, and pixels already carried
        // only grow fewer.
        state.carried = filled - width;
        std::memcpy(state.carry.get(), row + std::size_t{width} * pixel_bytes, std::size_t{state.carried} * pixel_bytes);
    } else if (filled < width) {
        std::memset(row + std::size_t{filled} * pixel_bytes, 0, std::size_t{width - filled} * pixel_bytes);
    }
    // Holds until a rewind, so later rows leave the input alone once the carry is empty.
    if (!complete) state.data_ended = true;
    return complete;
}

// With row 5 next, a request for row 7 decodes 5 and 6 only to move the input and the carry on,
// ignoring their results, then decodes 7. A request for row 2 rewinds and passes over 0 and 1
// first.
bool decode_run_length_rows_to(int32_t row) {
    if (row < state.next_row && !rewind()) {
        std::memset(state.row.get(), 0, state.row_bytes);
        return false;
    }
    while (state.next_row < row) {
        decode_run_length_row();
        ++state.next_row;
    }
    ++state.next_row;
    return decode_run_length_row();
}

// ---- Conversion ----

// A 5-bit component as 8 bits: c * 8 + c / 4, so 31 becomes 255.
constexpr std::array<uint8_t, 32> five_bit_levels = [] {
    std::array<uint8_t, 32> levels{};
    for (int c = 0; c < 32; ++c) levels[c] = static_cast<uint8_t>(c * 8 + c / 4);
    return levels;
}();

// Leaves the raw row unchanged, so it can be converted again. In a mirrored row of width 4, pixel
// 0 goes to place 3. The line must hold delivered_size bytes, which read_line checks.
void convert_row(uint8_t* line) {
    const uint8_t* row = state.row.get();
    const uint32_t width = state.header.width;
    const bool mirrored = state.header.right_to_left();
    auto target = [&](uint32_t x) { return mirrored ? width - 1 - x : x; };
    switch (state.header.depth) {
        case 8:
            for (uint32_t x = 0; x < width; ++x) line[target(x)] = row[x];
            break;
        case 16:
            for (uint32_t x = 0; x < width; ++x) {
                // Low byte first, with red in bits 10 to 14, green in 5 to 9, blue in 0 to 4 and
                // bit 15 dropped: 0x7C00 gives 255, 0, 0.
                const uint32_t word = row[x * 2] | row[x * 2 + 1] << 8;
                uint8_t* out = line + target(x) * 3;
                out[0] = five_bit_levels[(word >> 10) & 31];
                out[1] = five_bit_levels[(word >> 5) & 31];
                out[2] = five_bit_levels[word & 31];
            }
            break;
        default: {
            // Depths 24 and 32, as the header check lets no others reach here; a fourth byte is
            // left out.
            const uint32_t pixel_bytes = state.header.pixel_bytes();
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* in = row + x * pixel_bytes;
                uint8_t* out = line + target(x) * 3;
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
            break;
        }
    }
}

// Bytes of a delivered row: a byte a pixel for 8 bits, red, green, blue for more.
uint32_t delivered_size(const TgaHeader& tga) { return uint32_t{tga.width} * (tga.depth == 8 ? 1 : 3); }

// Gives 0 with the line untouched when no row buffer exists, the row is out of range or the line
// is too short. A row cut short also gives 0, but its pixels are delivered, with zeros for the
// missing ones.
int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.row || row < 0 || row >= state.header.height) return 0;
    if (line.size() < delivered_size(state.header)) return 0;
    // The buffer still holds the last row asked for, so a repeated request only converts it and
    // gives the same result.
    if (row != state.last_row) {
        state.last_row_ok = state.header.run_length() ? decode_run_length_rows_to(row) : read_stored_row(row);
        state.last_row = row;
    }
    if (state.row_blank)
        std::memset(line.data(), 0, delivered_size(state.header));  // what converting a blank row gives
    else
        convert_row(line.data());
    return state.last_row_ok;
}

uint32_t line_size(const ImageHeader& header) {
    return header.bits_per_pixel == 8 ? indexed_line_size(header) : rgb_line_size(header);
}

}  // namespace

// These operations share one state, so one picture is read at a time; a new start or a finish
// drops the one before.
const Reader& tga_reader() {
    static const Reader reader{format_tga, "TGA", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
