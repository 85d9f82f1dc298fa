// HEIF pictures (HEIC and AVIF) through libheif. The library decodes a whole
// picture at once, so `start` decodes the primary picture, turned and
// mirrored as the file says, into the library's memory (planes of red, green,
// blue and, with transparency, alpha: width x height x 3 or x 4 bytes, beside
// the library's own), and the rows are put together from there. Transparent pixels are laid over white. The
// file's boxes are read through the engine's file layer. libheif is opened
// when a file's brands first say HEIF, and AV1 goes to the engine's own
// dav1d decoder (av1_decoder.h).
#include "engine/base/engine_state.h"
#include "engine/readers/heif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/base/dos_files.h"
#include "engine/readers/av1_decoder.h"
#include "engine/readers/decoded_pictures.h"
#include "engine/readers/heif_library.h"
#include "engine/readers/quiet_stderr.h"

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

// Only what the library made is released, so it is open by then.
struct ContextFree {
    void operator()(heif_context* context) const { heif_library()->context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_library()->image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_library()->image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_library()->decoding_options_free(options); }
};
struct ColourFree {
    void operator()(heif_color_profile_nclx* colour) const { heif_library()->nclx_color_profile_free(colour); }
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
    const HeifLibrary* library = heif_library();
    if (!library) return false;
    heif.context.reset(library->context_alloc());
    if (!heif.context) return false;
    library->context_set_maximum_image_size_limit(heif.context.get(), largest_side);
    const QuietStderr quiet;
    if (library->context_read_from_reader(heif.context.get(), &file_reader, &heif.input, nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle* primary = nullptr;
    if (library->context_get_primary_image_handle(heif.context.get(), &primary).code != heif_error_Ok || !primary)
        return false;
    heif.primary.reset(primary);
    heif.width = library->image_handle_get_width(primary);
    heif.height = library->image_handle_get_height(primary);
    heif.alpha = library->image_handle_has_alpha_channel(primary) != 0;
    return heif.width > 0 && heif.height > 0 && heif.width <= largest_side && heif.height <= largest_side;
}

// One component of the decoded picture: red, green, blue or alpha, `step`
// bytes from one pixel's to the next.
struct Plane {
    const uint8_t* samples = nullptr;
    int stride = 0;
    int step = 1;
    const uint8_t* row(int16_t y) const { return samples + std::size_t(y) * std::size_t(stride); }
};

// An 8-bit picture is asked for as planes (what libheif's conversion makes
// and the AV1 decoder gives), so nothing is interleaved but the rows read;
// libheif brings deeper ones to 8 bits only as interleaved pixels.
struct HeifState {
    FileHandle file;
    HeifFile heif;
    std::unique_ptr<heif_image, ImageRelease> picture;  // decoded, in the library's memory
    std::array<Plane, 4> planes;                         // red, green, blue, alpha
    bool decoded = false;
    int width = 0;
    int height = 0;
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
    state.decoded = false;
    state.heif.primary.reset();
    state.heif.context.reset();
    state.file = FileHandle{};
}

bool is_memory_error(const heif_error& error) {
    return error.code == heif_error_Memory_allocation_error ||
           error.subcode == heif_suberror_Security_limit_exceeded;
}

// The YCbCr matrix of an AV1 picture the AV1 decoder makes RGB of: opaque,
// 8-bit, with a colour box at full range of a matrix it knows.
std::optional<int> rgb_matrix(const HeifLibrary& library, const HeifFile& heif) {
    if (heif.alpha || library.image_handle_get_luma_bits_per_pixel(heif.primary.get()) != 8 ||
        library.image_handle_get_chroma_bits_per_pixel(heif.primary.get()) != 8)
        return std::nullopt;
    heif_color_profile_nclx* read = nullptr;
    const heif_error error = library.image_handle_get_nclx_color_profile(heif.primary.get(), &read);
    const std::unique_ptr<heif_color_profile_nclx, ColourFree> colour(read);  // made even with an error
    if (error.code != heif_error_Ok || !colour || !colour->full_range_flag ||
        !av1_matrix_supported(colour->matrix_coefficients))
        return std::nullopt;
    return static_cast<int>(colour->matrix_coefficients);
}

// The decoded picture's components, of the size probed, each 8 bits; false
// when one is missing.
bool planes_found(const HeifLibrary& library, const heif_image* decoded, int plane_count, bool planar) {
    constexpr heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
    for (int c = 0; c < plane_count; ++c) {
        const heif_channel channel = planar ? channels[c] : heif_channel_interleaved;
        if (library.image_get_width(decoded, channel) != state.heif.width ||
            library.image_get_height(decoded, channel) != state.heif.height ||
            library.image_get_bits_per_pixel_range(decoded, channel) != 8)
            return false;
        Plane& plane = state.planes[c];
        plane.samples = library.image_get_plane_readonly(decoded, channel, &plane.stride);
        plane.step = planar ? 1 : plane_count;
        if (!plane.samples || plane.stride < state.heif.width * plane.step) return false;
        if (!planar) plane.samples += c;
    }
    state.width = state.heif.width;
    state.height = state.heif.height;
    return true;
}

StartResult start_kind(HeifKind kind, std::string_view name) {
    finish();
    state.file = open_picture(name, kind == HeifKind::avif ? ".avi" : ".hei");
    if (!state.file || !open_heif(state.file.get(), kind, state.heif)) return false;
    const int plane_count = state.heif.alpha ? 4 : 3;
    if (uint64_t(state.heif.width) * uint64_t(state.heif.height) * uint64_t(plane_count) > largest_decoded_picture())
        return StartResult::out_of_memory();
    const HeifLibrary& library = *heif_library();
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(library.decoding_options_alloc());
    if (!options) return StartResult::out_of_memory();
    options->ignore_transformations = 0;  // rotation and mirroring applied
    options->convert_hdr_to_8bit = 1;
    std::optional<Av1DecodeRequest> av1;
    if (kind == HeifKind::avif && (options->decoder_id = av1_decoder_id(library)))
        av1.emplace(rgb_matrix(library, state.heif), largest_decoded_picture() / 3);
    heif_image* decoded = nullptr;
    const QuietStderr quiet;
    const bool planar = library.image_handle_get_luma_bits_per_pixel(state.heif.primary.get()) == 8 &&
                        library.image_handle_get_chroma_bits_per_pixel(state.heif.primary.get()) == 8;
    const heif_chroma chroma = planar            ? heif_chroma_444
                               : state.heif.alpha ? heif_chroma_interleaved_RGBA
                                                  : heif_chroma_interleaved_RGB;
    const heif_error error =
        library.decode_image(state.heif.primary.get(), &decoded, heif_colorspace_RGB, chroma, options.get());
    state.picture.reset(decoded);
    if (error.code != heif_error_Ok || !decoded) return is_memory_error(error) ? StartResult::out_of_memory() : false;
    return state.decoded = planes_found(library, decoded, plane_count, planar);
}

int read_line(int16_t row, std::span<uint8_t> line) {
    if (!state.decoded || row < 0 || row >= state.height) return 0;
    if (line.size() < std::size_t(state.width) * 3) return 0;
    const uint8_t* red = state.planes[0].row(row);
    const uint8_t* green = state.planes[1].row(row);
    const uint8_t* blue = state.planes[2].row(row);
    const std::size_t step = std::size_t(state.planes[0].step);
    uint8_t* out = line.data();
    if (!state.heif.alpha) {
        for (std::size_t x = 0, in = 0; x < std::size_t(state.width); ++x, in += step, out += 3) {
            out[0] = red[in];
            out[1] = green[in];
            out[2] = blue[in];
        }
        return 1;
    }
    const uint8_t* alpha = state.planes[3].row(row);
    for (std::size_t x = 0, in = 0; x < std::size_t(state.width); ++x, in += step, out += 3) {
        out[0] = laid_over(red[in], alpha[in]);
        out[1] = laid_over(green[in], alpha[in]);
        out[2] = laid_over(blue[in], alpha[in]);
    }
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

bool has_heif_brand(std::span<const uint8_t> first_bytes) { return kind_of_brands(first_bytes).has_value(); }

}  // namespace engine
