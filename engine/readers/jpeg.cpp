// JPEG pictures, a row at a time through the library's scanline interface.
// Camera pictures turned by their orientation tag are shown upright: a
// picture shown upside down or sideways is gathered in bands of shown rows,
// each band one decoding pass, so memory stays bounded whatever the size.
#include "engine/base/engine_state.h"
#include "engine/readers/jpeg.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/readers/colour_mixing.h"
#include "engine/readers/exif_orientation.h"
#include "engine/readers/gif_row_store.h"
#include "engine/readers/jpeg_library.h"
#include "machine/machine.h"

namespace engine {
namespace {

constexpr uint32_t input_buffer_size = 16384;
constexpr uint32_t band_budget = 8u * 1024 * 1024;
constexpr uint32_t largest_side = 32767;
constexpr int scale_denominators[] = {8, 4, 2};

// What the markers say about the picture.
struct StoredPicture {
    uint32_t width = 0;  // stored, at full scale
    uint32_t height = 0;
    JpegOutput output = JpegOutput::rgb;
    bool inverted_cmyk = false;  // Adobe's form: 255 is no ink
    Orientation orientation = Orientation::as_stored;

    int library_components() const { return output == JpegOutput::grey ? 1 : output == JpegOutput::rgb ? 3 : 4; }
    int delivered_components() const { return output == JpegOutput::grey ? 1 : 3; }
    uint32_t scaled(uint32_t side, int denominator) const { return (side + denominator - 1) / denominator; }
    // The size as shown, at 1 / denominator.
    uint32_t shown_width(int denominator) const {
        return scaled(swaps_sides(orientation) ? height : width, denominator);
    }
    uint32_t shown_height(int denominator) const {
        return scaled(swaps_sides(orientation) ? width : height, denominator);
    }
};

// Closes the library's session when the frame that opened it ends.
struct SessionScope {
    JpegSession& session;
    ~SessionScope() { jpeg_session_close(session); }
};

std::optional<StoredPicture> describe(const JpegSession& session) {
    const jpeg_decompress_struct& info = session.info;
    StoredPicture picture;
    picture.width = info.image_width;
    picture.height = info.image_height;
    if (picture.width == 0 || picture.height == 0 || picture.width > largest_side || picture.height > largest_side)
        return std::nullopt;
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE: picture.output = JpegOutput::grey; break;
        case JCS_YCbCr:
        case JCS_RGB: picture.output = JpegOutput::rgb; break;
        case JCS_CMYK:
        case JCS_YCCK:
            picture.output = JpegOutput::cmyk;
            picture.inverted_cmyk = info.saw_Adobe_marker;
            break;
        default: return std::nullopt;
    }
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1) continue;
        Orientation o = exif_orientation(std::span<const uint8_t>(marker->data, marker->data_length));
        if (o != Orientation::as_stored) {
            picture.orientation = o;
            break;
        }
    }
    return picture;
}

bool has_signature(uint16_t file) {
    uint8_t signature[3] = {};
    return file_read(signature, 1, sizeof signature, file) == sizeof signature && signature[0] == 0xFF &&
           signature[1] == 0xD8 && signature[2] == 0xFF && file_seek(file, 0, SeekOrigin::from_start);
}

// The picture of the last probe, and the scale chosen for it since.
struct Probed {
    StoredPicture picture;
    int denominator = 1;
    bool valid = false;
};
Probed& probed = engine_part<Probed>();

struct JpegState {
    FileHandle file;
    BlockBuffer input;
    JpegSession session;
    StoredPicture picture;
    int denominator = 1;
    uint32_t width = 0;  // stored size at the chosen scale
    uint32_t height = 0;
    uint32_t shown_width = 0;
    uint32_t shown_height = 0;
    BlockBuffer decoded;  // one row as the library gives it
    uint32_t next_stored_row = 0;
    bool pass_started = false;
    // Shown rows band_first .. band_first + band_rows - 1, when gathered.
    GifRowStore band;
    uint32_t band_capacity = 0;
    uint32_t band_first = 0;
    uint32_t band_rows = 0;
    bool band_ok = false;
    int32_t last_row = -1;
    bool last_ok = false;
    // A progressive picture whose data break off in a scan is shown from the
    // scans before it: the last of them (0: every scan there is).
    int last_scan = 0;
};
JpegState& state = engine_part<JpegState>();

// What the library may take: PIXMATE_DECODER_MB.
long library_memory() { return static_cast<long>(machine::pc().decoder_memory_bytes()); }

// One pixel as the library gives it to one delivered pixel.
void deliver_pixel(const uint8_t* in, uint8_t* out) {
    switch (state.picture.output) {
        case JpegOutput::grey: out[0] = in[0]; break;
        case JpegOutput::rgb: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; break;
        case JpegOutput::cmyk: {
            const bool inverted = state.picture.inverted_cmyk;
            auto free_of = [inverted](uint8_t v) { return inverted ? unsigned{v} : 255u - v; };
            const unsigned black = free_of(in[3]);
            for (int c = 0; c < 3; ++c) out[c] = light_through(free_of(in[c]), black);
            break;
        }
    }
}

void deliver_row(const uint8_t* decoded, uint8_t* line, bool mirrored) {
    const int in = state.picture.library_components();
    const int out = state.picture.delivered_components();
    const uint32_t width = state.width;
    // Grey and colour rows the library gives as they are delivered: one copy.
    if (!mirrored && state.picture.output != JpegOutput::cmyk && in == out) {
        std::memcpy(line, decoded, std::size_t{width} * static_cast<std::size_t>(out));
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t target = mirrored ? width - 1 - x : x;
        deliver_pixel(decoded + std::size_t{x} * in, line + std::size_t{target} * out);
    }
}

// Reads the file afresh up to the first row (of a progressive picture, its
// scans up to `last_scan` first).
bool open_pass(int last_scan) {
    jpeg_session_close(state.session);
    state.next_stored_row = 0;
    state.pass_started = false;
    if (!file_seek(state.file.get(), 0, SeekOrigin::from_start)) return false;
    if (!jpeg_session_open(state.session, state.file.get(), state.input.get(), input_buffer_size, library_memory()))
        return false;
    if (!jpeg_session_begin(state.session, state.denominator, state.picture.output, last_scan)) return false;
    state.pass_started = true;
    return state.session.info.output_width == state.width && state.session.info.output_height == state.height;
}

bool begin_pass() {
    if (state.pass_started && jpeg_session_rewind(state.session)) {
        state.next_stored_row = 0;
        return true;
    }
    const bool opened = open_pass(state.last_scan);
    // A scan cut short: the rows come from the whole scans before it.
    const int complete = jpeg_session_complete_scans(state.session);
    if (state.last_scan == 0 && state.session.lost_scan != 0 && complete > 0 &&
        jpeg_session_progressive(state.session)) {
        state.last_scan = complete;
        return open_pass(complete);
    }
    return opened;
}

bool decode_next_row() {
    if (!state.pass_started || !jpeg_session_row(state.session, state.decoded.get())) return false;
    ++state.next_stored_row;
    return !state.session.damaged;
}

// ---- Operations ----

bool probe(std::string_view name, ImageHeader& header) {
    probed = Probed{};
    FileHandle file = open_picture(name, ".jpg");
    if (!file || !has_signature(file.get())) return false;
    BlockBuffer input = block_buffer(input_buffer_size);
    if (!input) return false;
    JpegSession& session = state.session;  // not in use between jobs
    if (state.file) return false;
    SessionScope scope{session};
    if (!jpeg_session_open(session, file.get(), input.get(), input_buffer_size, library_memory())) return false;
    std::optional<StoredPicture> picture = describe(session);
    if (!picture) return false;
    header.width = static_cast<int16_t>(picture->shown_width(1));
    header.height = static_cast<int16_t>(picture->shown_height(1));
    header.source_width = header.width;
    header.source_height = header.height;
    header.planes = 1;
    if (picture->output == JpegOutput::grey) {
        header.bits_per_pixel = 8;
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 3; ++c) header.palette[i * 3 + c] = static_cast<uint8_t>(i);
    } else {
        header.bits_per_pixel = 24;
    }
    header.format_code = format_jpeg;
    header.page_count = 1;
    probed.picture = *picture;
    probed.valid = true;
    return true;
}

bool reduce(ImageHeader& header, int16_t cols, int16_t rows) {
    if (!probed.valid || header.format_code != format_jpeg || cols <= 0 || rows <= 0) return false;
    for (int denominator : scale_denominators) {
        const uint32_t width = probed.picture.shown_width(denominator);
        const uint32_t height = probed.picture.shown_height(denominator);
        if (width < uint32_t(cols) || height < uint32_t(rows)) continue;
        probed.denominator = denominator;
        header.width = header.source_width = static_cast<int16_t>(width);
        header.height = header.source_height = static_cast<int16_t>(height);
        return true;
    }
    return false;
}

void finish() {
    jpeg_session_close(state.session);
    state.band.release();
    state.decoded.reset();
    state.input.reset();
    state.file = FileHandle{};
    state.pass_started = false;
    state.band_capacity = state.band_first = state.band_rows = 0;
    state.last_row = -1;
    state.last_scan = 0;
}

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    const int denominator = probed.valid ? probed.denominator : 1;
    probed = Probed{};
    state.file = open_picture(name, ".jpg");
    if (!state.file) return false;
    state.input = block_buffer(input_buffer_size);
    if (!state.input) return false;
    if (!jpeg_session_open(state.session, state.file.get(), state.input.get(), input_buffer_size, library_memory()))
        return false;
    std::optional<StoredPicture> picture = describe(state.session);
    if (!picture) return false;
    state.picture = *picture;
    state.denominator = denominator;
    state.width = picture->scaled(picture->width, denominator);
    state.height = picture->scaled(picture->height, denominator);
    state.shown_width = picture->shown_width(denominator);
    state.shown_height = picture->shown_height(denominator);
    const uint32_t decoded_bytes = state.width * static_cast<uint32_t>(picture->library_components());
    if (decoded_bytes > largest_block) return false;
    state.decoded = block_buffer(decoded_bytes);
    if (!state.decoded) return false;
    // Broken data leaves the rows failing; only a picture too large for the
    // library's memory (PIXMATE_DECODER_MB) cannot start.
    return begin_pass() || !state.session.out_of_memory;
}

bool ended_early() { return state.session.ended_early; }

// Gathers the shown rows from `first` on in one pass over the stored rows.
bool fill_band(uint32_t first) {
    const uint32_t components = static_cast<uint32_t>(state.picture.delivered_components());
    const uint32_t row_bytes = state.shown_width * components;
    if (row_bytes > largest_block) return state.band_ok = false;
    if (state.band_capacity == 0) {
        uint32_t rows = std::clamp<uint32_t>(band_budget / row_bytes, 1, state.shown_height);
        while (!state.band.allocate(static_cast<uint16_t>(row_bytes), static_cast<uint16_t>(rows))) {
            if (rows == 1) return false;
            rows /= 2;
        }
        state.band_capacity = rows;
    }
    state.band_first = first;
    state.band_rows = std::min(state.band_capacity, state.shown_height - first);
    for (uint32_t r = 0; r < state.band_rows; ++r) std::memset(state.band.row(static_cast<uint16_t>(r)), 0, row_bytes);
    if (state.next_stored_row != 0 && !begin_pass()) return state.band_ok = false;

    const Orientation o = state.picture.orientation;
    const int in = state.picture.library_components();
    const auto width = static_cast<int32_t>(state.width);
    const auto height = static_cast<int32_t>(state.height);
    const uint32_t last = first + state.band_rows - 1;
    bool ok = true;
    for (int32_t y = 0; y < height; ++y) {
        // Past damage nothing more is decoded: the band keeps what came before.
        if (!decode_next_row()) {
            ok = false;
            break;
        }
        if (!swaps_sides(o)) {
            const Position shown = shown_position(o, 0, y, width, height);
            const auto shown_row = static_cast<uint32_t>(shown.y);
            if (shown_row < first) break;  // upside down: the band is complete
            if (shown_row > last) continue;
            deliver_row(state.decoded.get(), state.band.row(static_cast<uint16_t>(shown_row - first)),
                        o == Orientation::upside_down);
            continue;
        }
        // Sideways: this stored row is one column of every shown row.
        for (uint32_t r = first; r <= last; ++r) {
            const bool from_left = o == Orientation::transposed || o == Orientation::turned_right;
            const uint32_t x = from_left ? r : state.width - 1 - r;
            const Position shown = shown_position(o, static_cast<int32_t>(x), y, width, height);
            deliver_pixel(state.decoded.get() + std::size_t{x} * in,
                          state.band.row(static_cast<uint16_t>(r - first)) + std::size_t(shown.x) * components);
        }
    }
    return state.band_ok = ok;
}

// Bytes of a delivered row: a grey level or red, green, blue a shown pixel.
uint32_t delivered_size() { return state.shown_width * static_cast<uint32_t>(state.picture.delivered_components()); }

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.file || row < 0 || uint32_t(row) >= state.shown_height) return 0;
    if (line.size() < delivered_size()) return 0;
    if (row == state.last_row) return state.last_ok;
    state.last_row = row;
    const auto wanted = static_cast<uint32_t>(row);
    const Orientation o = state.picture.orientation;
    if (o == Orientation::as_stored || o == Orientation::mirrored) {
        // Past damage nothing more is decoded: the line keeps the last good row.
        bool ok = !state.session.damaged;
        while (state.next_stored_row <= wanted && ok) ok = decode_next_row();
        if (state.next_stored_row > wanted) deliver_row(state.decoded.get(), line.data(), o == Orientation::mirrored);
        state.last_ok = ok && state.next_stored_row == wanted + 1;
        return state.last_ok;
    }
    if (state.band_rows == 0 || wanted < state.band_first || wanted >= state.band_first + state.band_rows)
        fill_band(wanted);
    if (state.band_rows == 0) return state.last_ok = false;
    std::memcpy(line.data(), state.band.row(static_cast<uint16_t>(wanted - state.band_first)), delivered_size());
    return state.last_ok = state.band_ok;
}

// A grey level (8 bits) or red, green, blue a pixel.
uint32_t line_size(const ImageHeader& header) {
    return header.bits_per_pixel == 8 ? indexed_line_size(header) : rgb_line_size(header);
}

}  // namespace

const Reader& jpeg_reader() {
    static const Reader reader{format_jpeg, "JPG", probe, start, read_line, line_size, finish, reduce, ended_early};
    return reader;
}

}  // namespace engine
