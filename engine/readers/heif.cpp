// HEIF pictures (HEIC and AVIF) through libheif. The library decodes a whole
// picture at once, so `start` decodes the primary picture, turned and
// mirrored as the file says, into the library's memory (width x height x 4
// bytes, or x 3 without transparency, beside the library's own), and the rows
// are handed out from there. Transparent pixels are laid over white. The
// file's boxes are read through the engine's file layer.
#include "engine/base/engine_state.h"
#include "engine/readers/heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/base/dos_files.h"
#include "engine/readers/decoded_pictures.h"

namespace engine {
namespace {

constexpr int largest_side = 32767;
// Room for the file type box's brands that matter.
constexpr uint32_t file_type_bytes = 256;

enum class HeifKind { heic, avif };

// The brands of the file type box: AV1 brands make it an AVIF file, HEVC
// brands and the plain image brand a HEIC file.
std::optional<HeifKind> kind_of_brands(std::span<const uint8_t> box) {
    constexpr std::array<const char*, 6> hevc{"heic", "heix", "heim", "heis", "hevc", "hevx"};
    constexpr std::array<const char*, 2> av1{"avif", "avis"};
    constexpr std::array<const char*, 2> image{"mif1", "msf1"};
    if (box.size() < 16 || std::memcmp(box.data() + 4, "ftyp", 4) != 0) return std::nullopt;
    const uint32_t size = uint32_t{box[0]} << 24 | uint32_t{box[1]} << 16 | uint32_t{box[2]} << 8 | box[3];
    if (size < 16) return std::nullopt;
    const std::size_t end = std::min<std::size_t>(size, box.size());
    bool hevc_seen = false, av1_seen = false, image_seen = false;
    auto among = [](const uint8_t* brand, auto& names) {
        return std::ranges::any_of(names, [brand](const char* name) { return std::memcmp(brand, name, 4) == 0; });
    };
    // The major brand, then the compatible brands after the minor version.
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const uint8_t* brand = box.data() + at;
        hevc_seen |= among(brand, hevc);
        av1_seen |= among(brand, av1);
        image_seen |= among(brand, image);
    }
    if (av1_seen) return HeifKind::avif;
    if (hevc_seen || image_seen) return HeifKind::heic;
    return std::nullopt;
}

// The file as libheif reads it: through the file layer, the window's bytes.
struct HeifInput {
    uint16_t file = 0;
    int64_t size = 0;
};

int64_t input_position(void* input) { return file_tell(static_cast<HeifInput*>(input)->file); }

int input_read(void* data, std::size_t size, void* input) {
    return file_read(data, 1, size, static_cast<HeifInput*>(input)->file) == size ? 0 : -1;
}

int input_seek(int64_t position, void* input) {
    if (position < 0 || position > INT32_MAX) return -1;
    return file_seek(static_cast<HeifInput*>(input)->file, static_cast<int32_t>(position), SeekOrigin::from_start) ? 0 : -1;
}

heif_reader_grow_status input_wait(int64_t target, void* input) {
    return target <= static_cast<HeifInput*>(input)->size ? heif_reader_grow_status_size_reached
                                                          : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader file_reader{1, input_position, input_read, input_seek, input_wait};

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// A file read by libheif and its primary picture's handle.
struct HeifFile {
    HeifInput input;
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> primary;
    int width = 0;  // as shown: turned and mirrored
    int height = 0;
    bool alpha = false;
};

bool open_heif(uint16_t file, HeifKind kind, HeifFile& heif) {
    uint8_t box[file_type_bytes];
    const std::size_t got = file_read(box, 1, sizeof box, file);
    if (kind_of_brands(std::span<const uint8_t>(box, got)) != kind) return false;
    if (!file_seek(file, 0, SeekOrigin::from_end)) return false;
    heif.input = HeifInput{file, file_tell(file)};
    if (heif.input.size <= 0 || !file_seek(file, 0, SeekOrigin::from_start)) return false;
    heif.context.reset(heif_context_alloc());
    if (!heif.context) return false;
    heif_context_set_maximum_image_size_limit(heif.context.get(), largest_side);
    if (heif_context_read_from_reader(heif.context.get(), &file_reader, &heif.input, nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(heif.context.get(), &primary).code != heif_error_Ok || !primary)
        return false;
    heif.primary.reset(primary);
    heif.width = heif_image_handle_get_width(primary);
    heif.height = heif_image_handle_get_height(primary);
    heif.alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    return heif.width > 0 && heif.height > 0 && heif.width <= largest_side && heif.height <= largest_side;
}

struct HeifState {
    FileHandle file;
    HeifFile heif;
    std::unique_ptr<heif_image, ImageRelease> picture;  // decoded, in the library's memory
    const uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int bytes_per_pixel = 3;
};
HeifState& state = engine_part<HeifState>();

bool probe_kind(HeifKind kind, std::string_view name, ImageHeader& header, int16_t format_code) {
    FileHandle file = open_picture(name, kind == HeifKind::avif ? ".avi" : ".hei");
    if (!file) return false;
    HeifFile heif;
    if (!open_heif(file.get(), kind, heif)) return false;
    describe_rgb_picture(header, static_cast<uint32_t>(heif.width), static_cast<uint32_t>(heif.height), format_code);
    return true;
}

void finish() {
    // The picture, its handle, then the file's context.
    state.picture.reset();
    state.pixels = nullptr;
    state.heif.primary.reset();
    state.heif.context.reset();
    state.file = FileHandle{};
}

bool is_memory_error(const heif_error& error) {
    return error.code == heif_error_Memory_allocation_error ||
           error.subcode == heif_suberror_Security_limit_exceeded;
}

StartResult start_kind(HeifKind kind, std::string_view name) {
    finish();
    state.file = open_picture(name, kind == HeifKind::avif ? ".avi" : ".hei");
    if (!state.file || !open_heif(state.file.get(), kind, state.heif)) return false;
    state.bytes_per_pixel = state.heif.alpha ? 4 : 3;
    if (uint64_t(state.heif.width) * uint64_t(state.heif.height) * uint64_t(state.bytes_per_pixel) >
        largest_decoded_picture())
        return StartResult::out_of_memory();
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    if (!options) return StartResult::out_of_memory();
    options->ignore_transformations = 0;  // rotation and mirroring applied
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error error =
        heif_decode_image(state.heif.primary.get(), &decoded, heif_colorspace_RGB,
                          state.heif.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    state.picture.reset(decoded);
    if (error.code != heif_error_Ok || !decoded) return is_memory_error(error) ? StartResult::out_of_memory() : false;
    state.pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &state.stride);
    state.width = heif_image_get_width(decoded, heif_channel_interleaved);
    state.height = heif_image_get_height(decoded, heif_channel_interleaved);
    // The rows as probed, or none at all.
    return state.pixels && state.width == state.heif.width && state.height == state.heif.height &&
           state.stride >= state.width * state.bytes_per_pixel;
}

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.pixels || row < 0 || row >= state.height) return 0;
    if (line.size() < std::size_t(state.width) * 3) return 0;
    const uint8_t* in = state.pixels + std::size_t(row) * std::size_t(state.stride);
    if (state.bytes_per_pixel == 3) {
        std::memcpy(line.data(), in, std::size_t(state.width) * 3);
        return 1;
    }
    for (int x = 0; x < state.width; ++x, in += 4)
        for (int c = 0; c < 3; ++c) line[std::size_t(x) * 3 + c] = laid_over(in[c], in[3]);
    return 1;
}

// Red, green, blue a pixel.
uint32_t line_size(const ImageHeader& header) { return rgb_line_size(header); }

bool probe_heic(std::string_view name, ImageHeader& header) { return probe_kind(HeifKind::heic, name, header, format_heic); }
bool probe_avif(std::string_view name, ImageHeader& header) { return probe_kind(HeifKind::avif, name, header, format_avif); }
StartResult start_heic(std::string_view name, const ReaderOptions&) { return start_kind(HeifKind::heic, name); }
StartResult start_avif(std::string_view name, const ReaderOptions&) { return start_kind(HeifKind::avif, name); }

}  // namespace

const Reader& heic_reader() {
    static const Reader reader{format_heic, "HEI", probe_heic, start_heic, read_line, line_size, finish};
    return reader;
}

const Reader& avif_reader() {
    static const Reader reader{format_avif, "AVI", probe_avif, start_avif, read_line, line_size, finish};
    return reader;
}

}  // namespace engine
