// PNG pictures. Palettes stay indexed and greys become a grey palette, so
// they are shown as GIFs are; 16-bit samples are reduced to 8; transparent
// pixels are laid over the file's background colour, else over white. Plain
// files are read a row at a time, their picture data decoded by the engine
// where it can match libpng byte for byte (png_rows.h), else by libpng;
// interlaced ones are gathered whole in the store the interlaced GIF uses.
#include "engine/base/engine_state.h"
#include "engine/readers/png.h"

#include <cstring>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/readers/colour_mixing.h"
#include "engine/readers/gif_row_store.h"
#include "engine/readers/png_library.h"
#include "engine/readers/png_rows.h"

namespace engine {
namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t largest_side = 32767;
// An interlaced picture is held whole; past this it cannot start.
constexpr uint64_t largest_interlaced_store = 256u * 1024 * 1024;

// How a row as the library delivers it becomes a row of the line format.
enum class RowKind { indexed, grey, grey_alpha, rgb, rgb_alpha };

struct Background {
    uint8_t red = 255, green = 255, blue = 255;
};

struct PngState {
    FileHandle file;
    PngSession session{};
    PngRows own_rows;      // the engine's decoding, when `own` is set
    bool own = false;
    RowKind kind = RowKind::rgb;
    Background background;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t row_bytes = 0;
    BlockBuffer decoded;  // one row as the library delivers it
    GifRowStore store;    // the whole picture of an interlaced file
    bool interlaced = false;
    bool gathered = false;
    bool gathered_ok = false;
    uint32_t next_row = 0;
    int32_t last_row = -1;
    bool last_ok = false;
};
PngState& state = engine_part<PngState>();

struct SessionScope {
    PngSession& session;
    ~SessionScope() { png_session_close(session); }
};

RowKind kind_of(const PngFacts& facts) {
    const bool alpha = (facts.colour_type & PNG_COLOR_MASK_ALPHA) != 0 || facts.has_transparency;
    switch (facts.colour_type) {
        case PNG_COLOR_TYPE_PALETTE: return RowKind::indexed;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: return alpha ? RowKind::grey_alpha : RowKind::grey;
        default: return alpha ? RowKind::rgb_alpha : RowKind::rgb;
    }
}

bool is_grey(RowKind kind) { return kind == RowKind::grey || kind == RowKind::grey_alpha; }

// A sample of the file's depth on the 0 to 255 scale.
uint8_t to_eight_bits(unsigned value, int bit_depth) {
    if (bit_depth == 16) return static_cast<uint8_t>((value * 255 + 32895) >> 16);
    if (bit_depth == 8) return static_cast<uint8_t>(value);
    const unsigned top = (1u << bit_depth) - 1;
    return static_cast<uint8_t>((std::min(value, top) * 255) / top);
}

Background background_of(const PngSession& session, const PngFacts& facts) {
    Background background;
    png_color_16p colour = nullptr;
    if (!png_get_bKGD(session.png, session.info, &colour) || !colour) return background;
    if (facts.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(session.png, session.info, &palette, &entries) && colour->index < entries)
            background = {palette[colour->index].red, palette[colour->index].green, palette[colour->index].blue};
    } else if (facts.colour_type & PNG_COLOR_MASK_COLOR) {
        background = {to_eight_bits(colour->red, facts.bit_depth), to_eight_bits(colour->green, facts.bit_depth),
                      to_eight_bits(colour->blue, facts.bit_depth)};
    } else {
        const uint8_t grey = to_eight_bits(colour->gray, facts.bit_depth);
        background = {grey, grey, grey};
    }
    return background;
}

// The file's palette, transparent entries laid over the background.
void fill_palette(const PngSession& session, const PngFacts& facts, const Background& background,
                  ImageHeader& header) {
    png_colorp palette = nullptr;
    int entries = 0;
    if (!png_get_PLTE(session.png, session.info, &palette, &entries)) entries = 0;
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    if (facts.has_transparency) png_get_tRNS(session.png, session.info, &alphas, &alpha_count, nullptr);
    for (int i = 0; i < entries && i < 256; ++i) {
        const unsigned alpha = i < alpha_count && alphas ? alphas[i] : 255;
        uint8_t* entry = &header.palette[static_cast<std::size_t>(i) * 3];
        entry[0] = laid_over(palette[i].red, alpha, background.red);
        entry[1] = laid_over(palette[i].green, alpha, background.green);
        entry[2] = laid_over(palette[i].blue, alpha, background.blue);
    }
}

void fill_grey_palette(int levels_bit_depth, ImageHeader& header) {
    // Without transparency, greys of fewer bits arrive as their own values.
    const unsigned top = levels_bit_depth < 8 ? (1u << levels_bit_depth) - 1 : 255;
    for (unsigned i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(std::min(i, top) * 255 / top);
        for (std::size_t c = 0; c < 3; ++c) header.palette[i * 3 + c] = v;
    }
}

// Opens the file at its signature and reads the chunks before the data.
bool open_png(std::string_view name, FileHandle& file, PngSession& session, PngFacts& facts) {
    file = open_picture(name, ".png");
    if (!file) return false;
    uint8_t signature[sizeof png_signature] = {};
    if (file_read(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        std::memcmp(signature, png_signature, sizeof signature) != 0 || !file_seek(file.get(), 0, SeekOrigin::from_start))
        return false;
    if (!png_session_open(session, file.get(), facts)) return false;
    return facts.width > 0 && facts.height > 0 && facts.width <= largest_side && facts.height <= largest_side;
}

bool probe(std::string_view name, ImageHeader& header) {
    if (state.file) return false;  // the session is in use
    FileHandle file;
    PngFacts facts{};
    SessionScope scope{state.session};
    if (!open_png(name, file, state.session, facts)) return false;
    const RowKind kind = kind_of(facts);
    header.width = header.source_width = static_cast<int16_t>(facts.width);
    header.height = header.source_height = static_cast<int16_t>(facts.height);
    header.planes = 1;
    header.bits_per_pixel = kind == RowKind::indexed || is_grey(kind) ? 8 : 24;
    if (kind == RowKind::indexed) fill_palette(state.session, facts, background_of(state.session, facts), header);
    if (is_grey(kind)) fill_grey_palette(kind == RowKind::grey ? facts.bit_depth : 8, header);
    header.format_code = format_png;
    header.page_count = 1;
    return true;
}

void finish() {
    png_session_close(state.session);
    state.own_rows.stop();
    state.own = false;
    state.store.release();
    state.decoded.reset();
    state.file = FileHandle{};
    state.gathered = state.gathered_ok = false;
    state.next_row = 0;
    state.last_row = -1;
}

StartResult start(std::string_view name, const ReaderOptions&) {
    finish();
    PngFacts facts{};
    if (!open_png(name, state.file, state.session, facts)) return false;
    state.kind = kind_of(facts);
    state.background = background_of(state.session, facts);
    state.width = facts.width;
    state.height = facts.height;
    state.interlaced = facts.interlaced;
    state.own = PngRows::suits(facts);
    if (state.own) {
        if (!state.own_rows.start(state.file.get(), facts, state.row_bytes)) return false;
        return state.row_bytes > 0 && state.row_bytes <= largest_block;
    }
    if (!png_session_begin(state.session, state.row_bytes)) return false;
    if (state.row_bytes == 0 || state.row_bytes > largest_block) return false;
    if (state.interlaced) {
        if (uint64_t{state.row_bytes} * state.height > largest_interlaced_store) return false;
        return state.store.allocate(static_cast<uint16_t>(state.row_bytes), static_cast<uint16_t>(state.height));
    }
    state.decoded = block_buffer(state.row_bytes);
    return static_cast<bool>(state.decoded);
}

void deliver(const uint8_t* decoded, uint8_t* line) {
    const Background& b = state.background;
    const uint32_t width = state.width;
    switch (state.kind) {
        case RowKind::indexed:
        case RowKind::grey: std::memcpy(line, decoded, width); break;
        case RowKind::rgb: std::memcpy(line, decoded, std::size_t{width} * 3); break;
        case RowKind::grey_alpha:
            for (uint32_t x = 0; x < width; ++x) line[x] = laid_over(decoded[2 * x], decoded[2 * x + 1], b.red);
            break;
        case RowKind::rgb_alpha:
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* in = decoded + std::size_t{x} * 4;
                uint8_t* out = line + std::size_t{x} * 3;
                out[0] = laid_over(in[0], in[3], b.red);
                out[1] = laid_over(in[1], in[3], b.green);
                out[2] = laid_over(in[2], in[3], b.blue);
            }
            break;
    }
}

// Every pass of an interlaced file into the store; what a broken file
// leaves undecoded stays blank.
void gather() {
    state.gathered = true;
    for (uint32_t y = 0; y < state.height; ++y) std::memset(state.store.row(static_cast<uint16_t>(y)), 0, state.row_bytes);
    const int passes = PNG_INTERLACE_ADAM7_PASSES;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < state.height; ++y)
            if (!png_session_row(state.session, state.store.row(static_cast<uint16_t>(y)))) return;
    state.gathered_ok = true;
}

// Bytes of a delivered row: a byte a pixel for palette and grey rows, red,
// green, blue for the others.
uint32_t delivered_size() {
    return state.width * (state.kind == RowKind::indexed || is_grey(state.kind) ? 1 : 3);
}

// The next row of a plain file; rows passed over are only unfiltered.
bool decode_next_row(bool delivered) {
    if (state.own) return state.own_rows.next(delivered);
    return png_session_row(state.session, state.decoded.get());
}

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.file || row < 0 || uint32_t(row) >= state.height) return 0;
    if (line.size() < delivered_size()) return 0;
    if (row == state.last_row) return state.last_ok;
    state.last_row = row;
    const auto wanted = static_cast<uint32_t>(row);
    if (state.interlaced) {
        if (!state.gathered) gather();
        deliver(state.store.row(static_cast<uint16_t>(wanted)), line.data());
        return state.last_ok = state.gathered_ok;
    }
    bool ok = true;
    while (state.next_row <= wanted && ok) {
        ok = decode_next_row(state.next_row == wanted);
        if (ok) ++state.next_row;
    }
    if (ok) deliver(state.own ? state.own_rows.row() : state.decoded.get(), line.data());
    return state.last_ok = ok;
}

// A palette index or grey level (8 bits), or red, green, blue a pixel.
uint32_t line_size(const ImageHeader& header) {
    return header.bits_per_pixel == 8 ? indexed_line_size(header) : rgb_line_size(header);
}

}  // namespace

const Reader& png_reader() {
    static const Reader reader{format_png, "PNG", probe, start, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
