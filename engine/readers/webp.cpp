// WebP pictures through libwebp's incremental decoder: the coded data are fed
// a block at a time through the file layer, only as far as the rows asked
// for need, so a cut file shows the rows its data reach. The decoder keeps
// the decoded picture in its own memory; the engine holds one block of the
// file. Transparent pixels are laid over white, the EXIF orientation turns
// the picture upright, and an animation shows its first frame on its canvas.
#include "engine/base/engine_state.h"
#include "engine/readers/webp.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/readers/decoded_pictures.h"
#include "engine/readers/exif_orientation.h"
#include "engine/readers/webp_container.h"

namespace engine {
namespace {

constexpr uint32_t feed_block_size = 32768;
constexpr uint32_t largest_side = 32767;
// Enough of a VP8 or VP8L chunk for the library to tell its size.
constexpr uint32_t bitstream_header_bytes = 64;
constexpr uint8_t white = 255;

// What the container and the coded data's header say.
struct WebpPicture {
    WebpLayout layout;
    uint32_t frame_width = 0;  // the coded picture
    uint32_t frame_height = 0;
    bool alpha = false;
    Orientation orientation = Orientation::as_stored;

    uint32_t shown_width() const { return swaps_sides(orientation) ? layout.canvas_height : layout.canvas_width; }
    uint32_t shown_height() const { return swaps_sides(orientation) ? layout.canvas_width : layout.canvas_height; }
    bool in_frame_columns(uint32_t x) const { return x >= layout.frame_left && x - layout.frame_left < frame_width; }
    bool in_frame_rows(uint32_t y) const { return y >= layout.frame_top && y - layout.frame_top < frame_height; }
};

Orientation orientation_of(uint16_t file, const WebpLayout& layout) {
    if (layout.exif_size == 0) return Orientation::as_stored;
    const uint32_t size = std::min(layout.exif_size, largest_block);
    BlockBuffer exif = block_buffer(size);
    if (!exif || !read_at(file, layout.exif_start, exif.get(), size)) return Orientation::as_stored;
    return tiff_orientation(std::span<const uint8_t>(exif.get(), size));
}

std::optional<WebpPicture> describe(uint16_t file) {
    std::optional<WebpLayout> layout = read_webp_layout(file);
    if (!layout || layout->coded_end <= layout->bitstream_start) return std::nullopt;
    uint8_t header[bitstream_header_bytes];
    const uint32_t header_size = std::min(bitstream_header_bytes, layout->coded_end - layout->bitstream_start);
    if (!read_at(file, layout->bitstream_start, header, header_size)) return std::nullopt;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(header, header_size, &features) != VP8_STATUS_OK) return std::nullopt;
    WebpPicture picture;
    picture.layout = *layout;
    picture.frame_width = static_cast<uint32_t>(features.width);
    picture.frame_height = static_cast<uint32_t>(features.height);
    picture.alpha = features.has_alpha || layout->coded_start != layout->bitstream_start;
    WebpLayout& canvas = picture.layout;
    if (canvas.canvas_width == 0) {
        canvas.canvas_width = picture.frame_width;
        canvas.canvas_height = picture.frame_height;
    }
    // A still picture fills its canvas; a frame lies within it.
    const bool fits = canvas.animated ? uint64_t{canvas.frame_left} + picture.frame_width <= canvas.canvas_width &&
                                            uint64_t{canvas.frame_top} + picture.frame_height <= canvas.canvas_height
                                      : canvas.canvas_width == picture.frame_width &&
                                            canvas.canvas_height == picture.frame_height;
    if (!fits || picture.frame_width == 0 || picture.frame_height == 0 || canvas.canvas_width > largest_side ||
        canvas.canvas_height > largest_side)
        return std::nullopt;
    picture.orientation = orientation_of(file, canvas);
    return picture;
}

// The library's decoder and the picture it decodes into (its own memory).
class WebpDecoding {
public:
    WebpDecoding() = default;
    ~WebpDecoding() { close(); }
    WebpDecoding(const WebpDecoding&) = delete;
    WebpDecoding& operator=(const WebpDecoding&) = delete;

    bool open(bool alpha) {
        close();
        if (!WebPInitDecBuffer(&output_)) return false;
        output_.colorspace = alpha ? MODE_RGBA : MODE_RGB;
        bytes_per_pixel_ = alpha ? 4 : 3;
        decoder_ = WebPINewDecoder(&output_);
        return decoder_ != nullptr;
    }
    void close() {
        if (decoder_) WebPIDelete(decoder_);
        decoder_ = nullptr;
        WebPFreeDecBuffer(&output_);
        rows_ = 0;
    }
    // Gives the decoder the next coded bytes; false once it wants no more
    // (the picture is whole, or the data are broken).
    bool append(const uint8_t* bytes, std::size_t size) {
        const VP8StatusCode status = WebPIAppend(decoder_, bytes, size);
        out_of_memory_ = status == VP8_STATUS_OUT_OF_MEMORY;
        int last_y = 0;
        if (WebPIDecGetRGB(decoder_, &last_y, nullptr, nullptr, &stride_)) rows_ = static_cast<uint32_t>(std::max(last_y, 0));
        return status == VP8_STATUS_SUSPENDED;
    }
    bool is_open() const { return decoder_ != nullptr; }
    bool out_of_memory() const { return out_of_memory_; }
    // Rows of the coded picture decoded so far, from the top.
    uint32_t rows() const { return rows_; }
    const uint8_t* pixel(uint32_t x, uint32_t y) const {
        return output_.u.RGBA.rgba + std::size_t{y} * static_cast<std::size_t>(stride_) + std::size_t{x} * bytes_per_pixel_;
    }
    bool alpha() const { return bytes_per_pixel_ == 4; }

private:
    WebPIDecoder* decoder_ = nullptr;
    WebPDecBuffer output_{};
    int stride_ = 0;
    uint32_t bytes_per_pixel_ = 3;
    uint32_t rows_ = 0;
    bool out_of_memory_ = false;
};

struct WebpState {
    FileHandle file;
    BlockBuffer block;  // file data on their way to the decoder
    WebpPicture picture;
    WebpDecoding decoding;
    uint32_t fed = 0;  // coded bytes given to the decoder
    bool input_over = false;
    int32_t last_row = -1;
    bool last_ok = false;
};
WebpState& state = engine_part<WebpState>();

// Feeds the decoder until `rows` rows of the coded picture are decoded or it
// can have no more.
void decode_rows(uint32_t rows) {
    const uint32_t coded_size = state.picture.layout.coded_end - state.picture.layout.coded_start;
    while (state.decoding.rows() < rows && !state.input_over) {
        const uint32_t wanted = std::min(coded_size - state.fed, feed_block_size);
        const uint32_t position = state.picture.layout.coded_start + state.fed;
        std::size_t got = 0;
        if (wanted > 0 && file_seek(state.file.get(), static_cast<int32_t>(position), SeekOrigin::from_start))
            got = file_read(state.block.get(), 1, wanted, state.file.get());
        state.fed += static_cast<uint32_t>(got);
        // A cut file: what was given is all there is.
        state.input_over = got == 0 || !state.decoding.append(state.block.get(), got) || got < wanted;
    }
}

// Rows of the coded picture that shown row `row` needs.
uint32_t rows_needed(uint32_t row) {
    const WebpPicture& p = state.picture;
    const Orientation o = p.orientation;
    if (swaps_sides(o)) {
        const Position stored = stored_position(o, 0, static_cast<int32_t>(row), static_cast<int32_t>(p.layout.canvas_width),
                                                static_cast<int32_t>(p.layout.canvas_height));
        return p.in_frame_columns(static_cast<uint32_t>(stored.x)) ? p.frame_height : 0;
    }
    const bool upside = o == Orientation::upside_down || o == Orientation::flipped;
    const uint32_t y = upside ? p.layout.canvas_height - 1 - row : row;
    return p.in_frame_rows(y) ? y - p.layout.frame_top + 1 : 0;
}

// A picture shown as stored: the frame's row, copied or laid over white.
void deliver_as_stored(uint32_t row, uint8_t* line) {
    const WebpPicture& p = state.picture;
    const uint32_t width = p.layout.canvas_width;
    std::fill_n(line, std::size_t{width} * 3, white);
    const uint32_t left = p.layout.frame_left;
    if (!p.in_frame_rows(row) || left >= width) return;
    const uint32_t frame_y = row - p.layout.frame_top;
    const std::size_t count = std::min(p.frame_width, width - left);
    uint8_t* out = line + std::size_t{left} * 3;
    if (frame_y >= state.decoding.rows()) {
        std::fill_n(out, count * 3, uint8_t{0});
        return;
    }
    const uint8_t* in = state.decoding.pixel(0, frame_y);
    if (!state.decoding.alpha()) {
        std::memcpy(out, in, count * 3);
        return;
    }
    for (std::size_t x = 0; x < count; ++x, in += 4, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = laid_over(in[c], in[3]);
}

// Shown row `row` into `line`: pixels outside the frame and transparent ones
// white, pixels the data did not reach black.
void deliver(uint32_t row, uint8_t* line) {
    const WebpPicture& p = state.picture;
    if (p.orientation == Orientation::as_stored) {
        deliver_as_stored(row, line);
        return;
    }
    const auto width = static_cast<int32_t>(p.layout.canvas_width);
    const auto height = static_cast<int32_t>(p.layout.canvas_height);
    const uint32_t shown_width = p.shown_width();
    for (uint32_t x = 0; x < shown_width; ++x) {
        const Position stored = stored_position(p.orientation, static_cast<int32_t>(x), static_cast<int32_t>(row), width, height);
        const auto sx = static_cast<uint32_t>(stored.x);
        const auto sy = static_cast<uint32_t>(stored.y);
        uint8_t* out = line + std::size_t{x} * 3;
        if (!p.in_frame_columns(sx) || !p.in_frame_rows(sy)) {
            std::fill_n(out, 3, white);
            continue;
        }
        const uint32_t frame_y = sy - p.layout.frame_top;
        if (frame_y >= state.decoding.rows()) {
            std::fill_n(out, 3, uint8_t{0});
            continue;
        }
        const uint8_t* in = state.decoding.pixel(sx - p.layout.frame_left, frame_y);
        const unsigned alpha = state.decoding.alpha() ? in[3] : 255;
        for (int c = 0; c < 3; ++c) out[c] = laid_over(in[c], alpha);
    }
}

// ---- Operations ----

bool probe(std::string_view name, ImageHeader& header) {
    FileHandle file = open_picture(name, ".web");
    if (!file) return false;
    std::optional<WebpPicture> picture = describe(file.get());
    if (!picture) return false;
    describe_rgb_picture(header, picture->shown_width(), picture->shown_height(), format_webp);
    return true;
}

void finish() {
    state.decoding.close();
    state.block.reset();
    state.file = FileHandle{};
    state.fed = 0;
    state.input_over = false;
    state.last_row = -1;
}

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    state.file = open_picture(name, ".web");
    if (!state.file) return false;
    std::optional<WebpPicture> picture = describe(state.file.get());
    if (!picture) return false;
    state.picture = *picture;
    const uint64_t decoded_bytes = uint64_t{picture->frame_width} * picture->frame_height * (picture->alpha ? 4 : 3);
    if (decoded_bytes > largest_decoded_picture()) return StartResult::out_of_memory();
    state.block = block_buffer(feed_block_size);
    if (!state.block) return StartResult::out_of_memory();
    if (!state.decoding.open(picture->alpha)) return StartResult::out_of_memory();
    // A picture of which not one row decodes cannot be shown.
    decode_rows(1);
    if (state.decoding.rows() > 0) return true;
    return state.decoding.out_of_memory() ? StartResult::out_of_memory() : StartResult(false);
}

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.decoding.is_open() || row < 0 || uint32_t(row) >= state.picture.shown_height()) return 0;
    if (line.size() < std::size_t{state.picture.shown_width()} * 3) return 0;
    if (row == state.last_row) return state.last_ok;
    state.last_row = row;
    const uint32_t needed = rows_needed(static_cast<uint32_t>(row));
    decode_rows(needed);
    deliver(static_cast<uint32_t>(row), line.data());
    return state.last_ok = state.decoding.rows() >= needed;
}

// Red, green, blue a pixel.
uint32_t line_size(const ImageHeader& header) { return rgb_line_size(header); }

}  // namespace

const Reader& webp_reader() {
    static const Reader reader{format_webp, "WEB", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
