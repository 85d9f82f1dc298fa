#include "engine/readers/gif.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/base/engine_state.h"
#include "engine/readers/byte_source.h"
#include "engine/readers/gif_headers.h"
#include "engine/readers/gif_interlace.h"
#include "engine/readers/gif_lzw.h"
#include "engine/readers/gif_row_store.h"

namespace engine {
namespace {

// Rows are numbered in 16 bits: larger images cannot be delivered.
constexpr uint16_t largest_side = 32767;
// The file is read in blocks of this size.
constexpr uint32_t input_block_size = 4096;

// Sizes the header's signed words hold; a picture without rows or columns is none.
bool deliverable_size(const GifPicture& picture) {
    return picture.width != 0 && picture.height != 0 && picture.width <= largest_side &&
           picture.height <= largest_side;
}

// What the probe needs while it reads the headers.
struct HeaderReading {
    ByteSource input;
    GifPicture picture;
};

// The reader's state from start to finish: one GIF at a time.
struct Decoding {
    FileHandle file;
    ByteSource input;
    GifPicture picture;
    GifLzwDecoder lzw;
    BlockBuffer line;   // the row last decoded (image stored in picture order)
    GifRowStore store;  // the whole picture (interlaced image)
    int32_t rows_decoded = 0;  // in the order the data holds them
    int32_t rows_whole = 0;    // of those, the rows the data completed
    int32_t reached = -1;      // the highest row asked for

    bool interlaced() const { return picture.interlaced; }
    uint16_t width() const { return picture.width; }
    uint16_t height() const { return picture.height; }
};

BlockObject<Decoding>& current() {
    return engine_part<BlockObject<Decoding>>();
}

void fill_header(const GifPicture& picture, ImageHeader& header) {
    header.width = static_cast<int16_t>(picture.width);
    header.height = static_cast<int16_t>(picture.height);
    header.source_width = static_cast<int16_t>(picture.screen_width);
    header.source_height = static_cast<int16_t>(picture.screen_height);
    header.bits_per_pixel = 8;
    header.planes = 1;
    header.bottom_up = 0;
    header.palette = picture.palette;
    header.format_code = format_gif;
    header.page_count = 1;
}

bool probe(std::string_view name, ImageHeader& header) {
    BlockObject<HeaderReading> reading = block_new<HeaderReading>();
    if (!reading) return false;
    FileHandle file = open_picture(name, ".gif");
    if (!file) return false;
    if (!reading->input.attach(file.get(), input_block_size)) return false;
    if (!read_gif_headers(reading->input, reading->picture) || !deliverable_size(reading->picture)) return false;
    fill_header(reading->picture, header);
    return true;
}

// The row buffers: one row, or the whole picture when it is interlaced,
// because its rows come in an order other than the picture's.
bool obtain_rows(Decoding& decoding) {
    if (decoding.interlaced()) return decoding.store.allocate(decoding.width(), decoding.height());
    decoding.line = block_buffer(decoding.width());
    return decoding.line != nullptr;
}

void finish() { current().reset(); }

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    BlockObject<Decoding> decoding = block_new<Decoding>();
    if (!decoding) return false;
    decoding->file = open_picture(name, ".gif");
    if (!decoding->file) return false;
    if (!decoding->input.attach(decoding->file.get(), input_block_size)) return false;
    if (!read_gif_headers(decoding->input, decoding->picture)) return false;
    const GifPicture& picture = decoding->picture;
    if (!deliverable_size(picture)) return false;

    const std::optional<uint8_t> code_size = decoding->input.read<uint8_t>();
    if (!code_size || !GifLzwDecoder::accepts_code_size(*code_size)) return false;
    decoding->lzw.begin(*code_size);
    if (!obtain_rows(*decoding)) return false;
    current() = std::move(decoding);
    return true;
}

int32_t stored_index(const Decoding& decoding, int32_t row) {
    return decoding.interlaced() ? interlaced_stored_index(row, decoding.height()) : row;
}

uint8_t* destination(const Decoding& decoding, int32_t stored) {
    if (!decoding.interlaced()) return decoding.line.get();
    return decoding.store.row(static_cast<uint16_t>(interlaced_picture_row(stored, decoding.height())));
}

// Decodes rows in the data's order until `stored` is done or no data is left.
// Rows of a picture that is not interlaced are handed out as they come, so
// those before `stored` are passed over without being written.
void decode_through(Decoding& decoding, int32_t stored) {
    while (decoding.rows_decoded <= stored && !decoding.lzw.exhausted()) {
        const bool passed_over = !decoding.interlaced() && decoding.rows_decoded < stored;
        const bool whole =
            passed_over ? decoding.lzw.skip_row(decoding.input, decoding.width())
                        : decoding.lzw.fill_row(decoding.input, destination(decoding, decoding.rows_decoded),
                                                decoding.width());
        if (whole) decoding.rows_whole = decoding.rows_decoded + 1;
        ++decoding.rows_decoded;
    }
}

// Hands out the highest row asked for; a row the data never reached is all 0,
// and no row is decoded once the data have ended.
void deliver(const Decoding& decoding, uint8_t* line) {
    int32_t stored = stored_index(decoding, decoding.reached);
    if (stored >= decoding.rows_decoded) {
        std::memset(line, 0, decoding.width());
        return;
    }
    const uint8_t* row = decoding.interlaced() ? decoding.store.row(static_cast<uint16_t>(decoding.reached))
                                               : decoding.line.get();
    std::memcpy(line, row, decoding.width());
}

int read_line(int16_t row, std::span<uint8_t> line) {
    Decoding* decoding = current().get();
    if (!decoding || line.size() < decoding->width() || row < 0 || row >= decoding->height()) return 0;
    if (row > decoding->reached) {
        decoding->reached = row;
        decode_through(*decoding, stored_index(*decoding, row));
    }
    deliver(*decoding, line.data());
    // A row the data did not complete fails (it is delivered all the same).
    return stored_index(*decoding, decoding->reached) < decoding->rows_whole ? 1 : 0;
}

// A byte a pixel.
uint32_t line_size(const ImageHeader& header) { return indexed_line_size(header); }

}  // namespace

const Reader& gif_reader() {
    static const Reader reader{format_gif, "GIF", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
