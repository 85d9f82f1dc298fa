#include "engine/readers/pcx.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/readers/byte_source.h"
#include "engine/readers/packed_pixels.h"
#include "engine/readers/pcx_header.h"

namespace engine {
namespace {

constexpr uint32_t input_buffer_size = 1024;
constexpr uint8_t run_flag = 0xC0;
constexpr uint8_t run_count_mask = 0x3F;
// The 8-bit palette block closes the file: a marker byte and 256 triples.
constexpr int32_t palette_block_size = 769;
constexpr uint8_t palette_marker = 12;
constexpr uint8_t old_palette_marker = 10;

struct OpenedPcx {
    FileHandle file;
    PcxPicture picture;
};

// The name unchanged; a name without extension as ".dcx" when that file holds
// a PCX picture where the file window points, else as ".pcx".
std::optional<OpenedPcx> open_pcx(std::string_view name) {
    FileHandle file(open_read(name));
    if (file) {
        auto picture = read_pcx_header(file.get());
        if (!picture) return std::nullopt;
        return OpenedPcx{std::move(file), *picture};
    }
    for (std::string_view extension : {".dcx", ".pcx"}) {
        FileHandle other = open_with_extension(name, extension);
        if (!other) continue;
        if (auto picture = read_pcx_header(other.get())) return OpenedPcx{std::move(other), *picture};
    }
    return std::nullopt;
}

// The 256 colours of the closing block, when its marker is there; the block
// never reaches back into the header.
void read_closing_palette(uint16_t file, ImageHeader& header) {
    if (!file_seek(file, -palette_block_size, SeekOrigin::from_end) || file_tell(file) < pcx_data_start) return;
    uint8_t marker = 0;
    if (file_read(&marker, 1, 1, file) != 1) return;
    if (marker != palette_marker && marker != old_palette_marker) return;
    std::array<uint8_t, 768> colours{};
    file_read(colours.data(), 1, colours.size(), file);
    header.palette = colours;
}

bool probe(std::string_view name, ImageHeader& header) {
    auto opened = open_pcx(name);
    if (!opened) return false;
    describe_pcx(opened->picture, header);
    if (opened->picture.depth() == 8) read_closing_palette(opened->file.get(), header);
    return true;
}

// Decoding state between start and finish. A run that passes the end of a
// plane goes on in the next plane, one that passes the end of the row goes
// on in the next row.
struct PcxContext {
    FileHandle file;
    ByteSource input;
    BlockBuffer row;  // one plane line, or four each followed by a 0 byte
    PcxPicture picture{};
    uint8_t run_value = 0;
    uint8_t run_left = 0;
    bool input_ended = false;
    int32_t last_row = -1;
    bool last_row_whole = false;  // the last row came from the data, not from its end
};

PcxContext& context() {
    return engine_part<PcxContext>();
}

uint32_t plane_stride(const PcxPicture& picture) {
    return picture.four_planes() ? uint32_t(picture.bytes_per_plane_line) + 1 : picture.bytes_per_plane_line;
}

uint32_t row_size(const PcxPicture& picture) { return plane_stride(picture) * picture.planes; }

void finish() { context() = PcxContext{}; }

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    PcxContext& pcx = context();
    auto opened = open_pcx(name);
    if (!opened || !file_seek(opened->file.get(), pcx_data_start, SeekOrigin::from_start)) return false;
    pcx.picture = opened->picture;
    pcx.file = std::move(opened->file);
    pcx.row = block_buffer(row_size(pcx.picture));
    if (!pcx.row || !pcx.input.attach(pcx.file.get(), input_buffer_size)) {
        finish();
        return false;
    }
    std::memset(pcx.row.get(), 0, row_size(pcx.picture));
    return true;
}

// Fills `length` bytes of a plane line from the pending run and the codes
// that follow; a file that ends leaves the rest of the line 0.
void decode_plane(PcxContext& pcx, uint8_t* out, uint32_t length) {
    uint32_t at = 0;
    while (at < length) {
        if (pcx.run_left > 0) {
            uint32_t count = std::min<uint32_t>(pcx.run_left, length - at);
            std::memset(out + at, pcx.run_value, count);
            at += count;
            pcx.run_left = static_cast<uint8_t>(pcx.run_left - count);
            continue;
        }
        std::optional<uint8_t> code = pcx.input.read<uint8_t>();
        if (code && *code >= run_flag) {
            std::optional<uint8_t> value = pcx.input.read<uint8_t>();
            if (value) {
                pcx.run_value = *value;
                pcx.run_left = static_cast<uint8_t>(*code & run_count_mask);
                continue;
            }
            code.reset();
        }
        if (!code) {
            pcx.input_ended = true;
            std::memset(out + at, 0, length - at);
            return;
        }
        out[at++] = *code;
    }
}

void decode_row(PcxContext& pcx) {
    const uint32_t stride = plane_stride(pcx.picture);
    for (uint32_t plane = 0; plane < pcx.picture.planes; ++plane)
        decode_plane(pcx, pcx.row.get() + plane * stride, pcx.picture.bytes_per_plane_line);
}

// Bytes of a delivered row: the four planes, or a byte a pixel.
uint32_t delivered_size(const PcxPicture& picture) {
    return picture.four_planes() ? row_size(picture) : static_cast<uint32_t>(picture.width);
}

void deliver_row(const PcxContext& pcx, uint8_t* line) {
    const PcxPicture& picture = pcx.picture;
    if (picture.four_planes())
        std::memcpy(line, pcx.row.get(), row_size(picture));
    else if (picture.bits_per_plane == 8)
        std::memcpy(line, pcx.row.get(), static_cast<std::size_t>(picture.width));
    else
        unpack_pixels(pcx.row.get(), picture.width, picture.bits_per_plane, line);
}

// Rows come forward only: a row already passed leaves the line as it is. Once
// the data have ended no row is decoded: the rows after it are blank, and
// every row the data did not complete fails.
int read_line(int16_t row, std::span<uint8_t> line) {
    PcxContext& pcx = context();
    if (!pcx.row || line.size() < delivered_size(pcx.picture)) return 0;
    if (row <= pcx.last_row) return pcx.last_row_whole ? 1 : 0;
    while (pcx.last_row < row && !pcx.input_ended) {
        decode_row(pcx);
        ++pcx.last_row;
    }
    pcx.last_row_whole = !pcx.input_ended;
    if (pcx.last_row < row) {
        // A blank row delivers as zeros in every layout: no decoding nor
        // unpacking (no row is decoded after the data ended), so a tiny
        // file claiming a huge picture costs no more than its zeros.
        std::memset(line.data(), 0, delivered_size(pcx.picture));
        pcx.last_row = row;
        return 0;
    }
    deliver_row(pcx, line.data());
    return pcx.last_row_whole ? 1 : 0;
}

// Four planes of the header's plane line (`bytes_per_line`), or a byte a pixel.
uint32_t line_size(const ImageHeader& header) {
    return header.bits_per_pixel == 4 ? planar_line_size(header) : indexed_line_size(header);
}

}  // namespace

const Reader& pcx_reader() {
    static const Reader reader{format_pcx, "PCX", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
