#include "engine/readers/bmp.h"

#include <cstring>
#include <limits>

#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/readers/bmp_header.h"
#include "engine/readers/bmp_rle.h"
#include "engine/readers/bmp_rows.h"
#include "engine/readers/byte_source.h"

namespace engine {
namespace {

constexpr uint32_t input_buffer_size = 1024;
// The row buffer holds no row, and the file position is unknown.
constexpr int32_t no_row = -2;

bool probe(std::string_view name, ImageHeader& header) {
    FileHandle file = open_picture(name, ".bmp");
    if (!file) return false;
    auto picture = read_bmp_headers(file.get());
    if (!picture) return false;
    describe_bmp(*picture, header);
    return true;
}

// Reading state between start and finish. Uncompressed rows are found by
// seeking, so any row can be had in any order; run-length rows are decoded
// forward and again from the first row when an earlier one is asked for.
struct BmpContext {
    FileHandle file;
    BmpLayout layout{};
    BlockBuffer row;                    // one stored row with its fill bytes
    BlockObject<ColourMasks> channels;  // 16 and 32 bits
    ByteSource input;                   // run-length data
    BmpRunLengthRows run_length;
    int32_t last_row = no_row;
    bool last_row_ok = false;
};

BmpContext& context() {
    return engine_part<BmpContext>();
}

bool is_run_length(const BmpLayout& layout) {
    return layout.coding == BmpCoding::run_length8 || layout.coding == BmpCoding::run_length4;
}

bool seek_to(uint16_t file, int64_t position) {
    if (position > std::numeric_limits<int32_t>::max()) return false;
    return file_seek(file, static_cast<int32_t>(position), SeekOrigin::from_start);
}

void finish() { context() = BmpContext{}; }

bool obtain_buffers(BmpContext& bmp) {
    bmp.row = block_buffer(bmp.layout.row_length);
    if (!bmp.row) return false;
    if (bmp.layout.depth == 16 || bmp.layout.depth == 32) {
        bmp.channels = block_new<ColourMasks>();
        if (!bmp.channels) return false;
        prepare_colour_masks(bmp.layout.masks, bmp.layout.alpha_mask, *bmp.channels);
    }
    if (is_run_length(bmp.layout)) {
        if (!bmp.input.attach(bmp.file.get(), input_buffer_size)) return false;
        bmp.run_length.restart(bmp.layout.width, bmp.layout.coding == BmpCoding::run_length4);
    }
    return true;
}

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    BmpContext& bmp = context();
    bmp.file = open_picture(name, ".bmp");
    if (!bmp.file) return false;
    auto picture = read_bmp_headers(bmp.file.get());
    if (!picture) {
        finish();
        return false;
    }
    bmp.layout = picture->layout;
    if (!obtain_buffers(bmp) || !seek_to(bmp.file.get(), bmp.layout.data_offset)) {
        finish();
        return false;
    }
    bmp.last_row = -1;
    return true;
}

bool fetch_stored(BmpContext& bmp, int32_t row) {
    const BmpLayout& layout = bmp.layout;
    bool follows = bmp.last_row != no_row && row == bmp.last_row + 1;
    if (!follows && !seek_to(bmp.file.get(), layout.data_offset + int64_t(row) * layout.row_length)) {
        bmp.last_row = no_row;
        return false;
    }
    std::size_t got = file_read(bmp.row.get(), 1, layout.row_length, bmp.file.get());
    if (got == 0) {
        bmp.last_row = no_row;
        return false;
    }
    // A row cut short by the end of the file is completed with 0, and fails
    // unless only its fill bytes are missing.
    std::memset(bmp.row.get() + got, 0, layout.row_length - got);
    bmp.last_row = row;
    bmp.last_row_ok = got >= layout.pixel_bytes;
    return bmp.last_row_ok;
}

bool fetch_run_length(BmpContext& bmp, int32_t row) {
    if (bmp.last_row == no_row || row < bmp.last_row) {
        if (!seek_to(bmp.file.get(), bmp.layout.data_offset)) {
            bmp.last_row = no_row;
            return false;
        }
        bmp.input.restart();
        bmp.run_length.restart(bmp.layout.width, bmp.layout.coding == BmpCoding::run_length4);
        bmp.last_row = -1;
    }
    bool ok = true;
    for (; bmp.last_row < row; ++bmp.last_row)
        ok = bmp.run_length.next_row(bmp.input, bmp.row.get(), bmp.layout.row_length);
    bmp.last_row_ok = ok;
    return ok;
}

int read_line(int16_t row, std::span<uint8_t> line) {
    BmpContext& bmp = context();
    const BmpLayout& layout = bmp.layout;
    if (!bmp.row || layout.coding == BmpCoding::unreadable || row < 0 || row >= layout.height) return 0;
    if (line.size() < bmp_line_bytes(layout)) return 0;
    bool ok = row == bmp.last_row ? bmp.last_row_ok
              : is_run_length(layout) ? fetch_run_length(bmp, row)
                                      : fetch_stored(bmp, row);
    // A stored row cut short by the end of the file is shown as far as it goes.
    const bool cut_short = !ok && !is_run_length(layout) && bmp.last_row == row;
    if (ok || cut_short) deliver_bmp_row(layout, bmp.row.get(), bmp.channels.get(), line.data());
    return ok ? 1 : 0;
}

// A byte a pixel for 1 and 8 bits, four planes for 4, red, green, blue for 16 to 32.
uint32_t line_size(const ImageHeader& header) {
    switch (header.bits_per_pixel) {
        case 1: case 8: return indexed_line_size(header);
        case 4: return planar_line_size(header);
        case 16: case 24: case 32: return rgb_line_size(header);
        default: return 0;
    }
}

}  // namespace

const Reader& bmp_reader() {
    static const Reader reader{format_bmp, "BMP", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
