/*
 * Plugs dav1d into libheif as a decoder that is registered once and then driven through callbacks.
 * libheif creates a decoder, pushes the coded bytes, which are only gathered, and asks for the
 * image; decode_image then feeds dav1d, takes one picture and builds either RGB planes or a plain
 * copy of the YCbCr planes. The choice and the frame size limit come from the file-wide request,
 * which Av1DecodeRequest sets and clears. It has no lock, so the object must live from the
 * decoder's creation to the end of decoding, with one picture decoded at a time.
 */
#include "engine/readers/av1_decoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/readers/heif_library.h"

namespace engine {
namespace {

constexpr const char* decoder_id = "pixmate-dav1d";
// Below libheif's own AV1 decoders: chosen only by name.
constexpr int decoder_priority = 1;
// dav1d asks to be fed again while a frame is in flight; a stream that never
// gives a picture in this many rounds is broken.
constexpr int most_decode_rounds = 4096;
// The YCbCr to RGB rows' threads: past a few, the memory is the bound.
constexpr int most_conversion_threads = 4;

struct DecodeRequest {
    std::optional<int> rgb_matrix;
    uint64_t largest_frame_pixels = 0;
};
// Read at two moments: new_decoder takes the pixel limit, decode_image the matrix.
DecodeRequest request;

// Set by av1_decoder_id before the plugin is registered, so the callbacks can rely on it. The
// library object must outlive all decoding.
const HeifLibrary* heif = nullptr;

// YCbCr to RGB as libheif's 8-bit conversion makes it: the same float
// coefficients and arithmetic, so that its pictures come out alike.
struct RgbCoefficients {
    float r_cr, g_cb, g_cr, b_cb;
};

std::optional<RgbCoefficients> coefficients_of(int matrix) {
    float kr = 0, kb = 0;
    switch (matrix) {
    case 1: kr = 0.2126f; kb = 0.0722f; break;  // BT.709
    case 4: kr = 0.30f; kb = 0.11f; break;      // FCC
    case 5:                                     // BT.470 B/G
    case 6: kr = 0.299f; kb = 0.114f; break;    // BT.601
    case 7: kr = 0.212f; kb = 0.087f; break;    // SMPTE 240M
    case 9: kr = 0.2627f; kb = 0.0593f; break;  // BT.2020, non-constant luminance
    default: return std::nullopt;
    }
    // The divisor kb + kr - 1 is minus the green weight, which makes both green terms negative.
    // For BT.601 the four values come to about 1.402, -0.344, -0.714 and 1.772.
    return RgbCoefficients{2 * (-kr + 1), 2 * kb * (-kb + 1) / (kb + kr - 1), 2 * kr * (-kr + 1) / (kb + kr - 1),
                           2 * (-kb + 1)};
}

// Truncated and held to 0..255, as libheif's conversion does (the values
// lie within -300..600).
uint8_t clipped(float value) {
    // rgb_row has already added 0.5, so truncating rounds to nearest. Luma 255 with Cr 255 under
    // BT.601 gives about 433.6, which is held to 255.
    const int whole = static_cast<int>(value);
    return static_cast<uint8_t>(whole < 0 ? 0 : whole > 255 ? 255 : whole);
}

// One row of full-width chroma into the red, green and blue planes.
void rgb_row(const uint8_t* __restrict y, const uint8_t* __restrict cb, const uint8_t* __restrict cr, int width,
             const RgbCoefficients& k, uint8_t* __restrict red_out, uint8_t* __restrict green_out,
             uint8_t* __restrict blue_out) {
    const RgbCoefficients c = k;
    for (int x = 0; x < width; ++x) {
        const float luma = y[x];
        // Chroma is stored around 128, the value for no colour; with both samples at 128 all three
        // outputs equal the luma.
        const float blue = static_cast<float>(cb[x] - 128);
        const float red = static_cast<float>(cr[x] - 128);
        red_out[x] = clipped(luma + c.r_cr * red + 0.5f);
        green_out[x] = clipped(luma + c.g_cb * blue + c.g_cr * red + 0.5f);
        blue_out[x] = clipped(luma + c.b_cb * blue + 0.5f);
    }
}

// A subsampled chroma row at full width: each sample repeated (as libheif
// does, without interpolation).
void widened(const uint8_t* chroma, int width, uint8_t* out) {
    // An odd width needs the rounded-up number of samples: 5 pixels read samples 0, 0, 1, 1, 2.
    for (int x = 0; x < width; ++x) out[x] = chroma[x >> 1];
}

// heif_error carries only the pointer, so message must outlive the call; the callers here pass
// string literals.
heif_error failure(heif_error_code code, const char* message) {
    return heif_error{code, heif_suberror_Unspecified, message};
}
constexpr heif_error success{heif_error_Ok, heif_suberror_Unspecified, "Success"};

struct Av1Decoder {
    Dav1dContext* context = nullptr;
    std::vector<uint8_t> data;
};

struct PictureRelease {
    const Dav1dLibrary& dav1d;
    Dav1dPicture& picture;
    ~PictureRelease() { dav1d.picture_unref(&picture); }
};
// Holds a reference because send_data changes the Dav1dData as dav1d takes bytes over; whatever is
// left when decode_image returns is released here.
struct DataRelease {
    const Dav1dLibrary& dav1d;
    Dav1dData& data;
    ~DataRelease() { dav1d.data_unref(&data); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif->image_release(image); }
};
using Image = std::unique_ptr<heif_image, ImageRelease>;

const char* plugin_name() { return "dav1d (PIX-MATE's threads, rows made as RGB)"; }

int supports(heif_compression_format format) { return format == heif_compression_AV1 ? decoder_priority : 0; }

heif_error new_decoder(void** out) {
    const Dav1dLibrary* dav1d = dav1d_library();
    if (!dav1d) return failure(heif_error_Unsupported_feature, "dav1d cannot be loaded");
    // The unique_ptr frees the decoder if dav1d does not open; ownership passes to libheif only at
    // release(). The non-throwing new lets lack of memory be reported as an error code.
    auto decoder = std::unique_ptr<Av1Decoder>(new (std::nothrow) Av1Decoder);
    if (!decoder) return failure(heif_error_Memory_allocation_error, "no memory for the decoder");
    Dav1dSettings settings;
    dav1d->default_settings(&settings);
    settings.n_threads = 0;  // one a core
    settings.max_frame_delay = 1;
    // decode_image keeps the first picture it gets, so dav1d must not hand out the lower spatial
    // layers of a scalable stream as pictures of their own.
    settings.all_layers = 0;
    // Capped rather than cut to 32 bits: 5000000000 would otherwise wrap to 705032704 and refuse
    // frames that are allowed. To dav1d a limit of 0 means no limit.
    settings.frame_size_limit = static_cast<unsigned>(std::min<uint64_t>(request.largest_frame_pixels, UINT32_MAX));
    settings.logger = Dav1dLogger{nullptr, nullptr};  // its messages stay off the terminal
    if (dav1d->open(&decoder->context, &settings) != 0)
        return failure(heif_error_Memory_allocation_error, "dav1d cannot start");
    *out = decoder.release();
    return success;
}

void free_decoder(void* opaque) {
    auto* decoder = static_cast<Av1Decoder*>(opaque);
    if (decoder->context) dav1d_library()->close(&decoder->context);
    delete decoder;
}

heif_error push_data(void* opaque, const void* bytes, size_t size) {
    auto& data = static_cast<Av1Decoder*>(opaque)->data;
    // Successive pieces are appended in the order they come. Lack of memory becomes an error code,
    // since an exception must not pass through libheif's C interface.
    try {
        data.insert(data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    } catch (const std::bad_alloc&) {
        return failure(heif_error_Memory_allocation_error, "no memory for the coded picture");
    }
    return success;
}

// The picture's planes as libheif's own dav1d decoder gives them.
heif_error planes_of(const Dav1dPicture& picture, Image& image) {
    const Dav1dPixelLayout layout = picture.p.layout;
    const bool grey = layout == DAV1D_PIXEL_LAYOUT_I400;
    const heif_chroma chroma = grey                               ? heif_chroma_monochrome
                               : layout == DAV1D_PIXEL_LAYOUT_I420 ? heif_chroma_420
                               : layout == DAV1D_PIXEL_LAYOUT_I422 ? heif_chroma_422
                                                                   : heif_chroma_444;
    heif_image* made = nullptr;
    heif->image_create(picture.p.w, picture.p.h, grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma,
                       &made);
    image.reset(made);
    if (!image) return failure(heif_error_Memory_allocation_error, "no memory for the picture");
    // dav1d keeps samples of more than 8 bits in two bytes each, so a row's byte count doubles.
    const int sample_bytes = picture.p.bpc > 8 ? 2 : 1;
    const int shift_x = layout == DAV1D_PIXEL_LAYOUT_I420 || layout == DAV1D_PIXEL_LAYOUT_I422 ? 1 : 0;
    const int shift_y = layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int plane = 0; plane < (grey ? 1 : 3); ++plane) {
        // Chroma sizes round up, so a 4:2:0 picture 5 wide has 3 chroma samples a row. With a
        // shift of 0 the size is unchanged.
        const int width = plane ? (picture.p.w + shift_x) >> shift_x : picture.p.w;
        const int height = plane ? (picture.p.h + shift_y) >> shift_y : picture.p.h;
        if (heif->image_add_plane(image.get(), channels[plane], width, height, picture.p.bpc).code != heif_error_Ok)
            return failure(heif_error_Memory_allocation_error, "no memory for the picture");
        int stride = 0;
        uint8_t* out = heif->image_get_plane(image.get(), channels[plane], &stride);
        const auto* in = static_cast<const uint8_t*>(picture.data[plane]);
        // dav1d gives one stride for luma and one shared by both chroma planes. It can differ from
        // libheif's, hence the copy row by row.
        const ptrdiff_t in_stride = picture.stride[plane ? 1 : 0];
        for (int row = 0; row < height; ++row)
            std::memcpy(out + std::ptrdiff_t(row) * stride, in + row * in_stride, std::size_t(width) * sample_bytes);
    }
    // The samples are still unconverted, so the matrix and range from the sequence header must
    // travel with the image for a later conversion to be right.
    heif_color_profile_nclx* colour = heif->nclx_color_profile_alloc();
    if (!colour) return failure(heif_error_Memory_allocation_error, "no memory for the colour profile");
    const Dav1dSequenceHeader& sequence = *picture.seq_hdr;
    colour->color_primaries = static_cast<heif_color_primaries>(sequence.pri);
    colour->transfer_characteristics = static_cast<heif_transfer_characteristics>(sequence.trc);
    colour->matrix_coefficients = static_cast<heif_matrix_coefficients>(sequence.mtrx);
    colour->full_range_flag = static_cast<uint8_t>(sequence.color_range != 0);
    const heif_error set = heif->image_set_nclx_color_profile(image.get(), colour);
    heif->nclx_color_profile_free(colour);
    return set;
}

struct RgbPlanes {
    std::array<uint8_t*, 3> rows{};  // red, green, blue
    std::array<int, 3> strides{};
};

// Rows [first, end) of the picture into the planes; `wide` has room for two
// rows of widened chroma.
void rgb_rows(const Dav1dPicture& picture, const RgbCoefficients& k, const RgbPlanes& out, int first, int end,
              uint8_t* wide) {
    const int width = picture.p.w;
    const bool subsampled_x = picture.p.layout != DAV1D_PIXEL_LAYOUT_I444;
    const int shift_y = picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    const auto* y = static_cast<const uint8_t*>(picture.data[0]);
    const auto* cb = static_cast<const uint8_t*>(picture.data[1]);
    const auto* cr = static_cast<const uint8_t*>(picture.data[2]);
    for (int row = first; row < end; ++row) {
        const ptrdiff_t chroma = (row >> shift_y) * picture.stride[1];
        const uint8_t* row_cb = cb + chroma;
        const uint8_t* row_cr = cr + chroma;
        if (subsampled_x) {
            // Widened rows are reused while the chroma row stays the same, but a band's first row
            // must always fill them, as its buffer starts without any. In a 4:2:0 band from row 5,
            // chroma row 2 is widened at 5 and chroma row 3 at 6, which row 7 reuses.
            if (row == first || (row >> shift_y) != ((row - 1) >> shift_y)) {
                widened(row_cb, width, wide);
                widened(row_cr, width, wide + width);
            }
            row_cb = wide;
            row_cr = wide + width;
        }
        rgb_row(y + row * picture.stride[0], row_cb, row_cr, width, k, out.rows[0] + ptrdiff_t(row) * out.strides[0],
                out.rows[1] + ptrdiff_t(row) * out.strides[1], out.rows[2] + ptrdiff_t(row) * out.strides[2]);
    }
}

// The picture as planes of red, green and blue: what the reader asks libheif
// for, so that it has nothing left to convert. The rows go in bands to a few
// threads (dav1d's have ended by then); a thread that cannot start leaves
// its band to this one.
heif_error rgb_of(const Dav1dPicture& picture, const RgbCoefficients& k, Image& image) {
    const int width = picture.p.w, height = picture.p.h;
    heif_image* made = nullptr;
    heif->image_create(width, height, heif_colorspace_RGB, heif_chroma_444, &made);
    image.reset(made);
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B};
    RgbPlanes out;
    for (int c = 0; c < 3; ++c) {
        if (!image || heif->image_add_plane(image.get(), channels[c], width, height, 8).code != heif_error_Ok ||
            !(out.rows[c] = heif->image_get_plane(image.get(), channels[c], &out.strides[c])))
            return failure(heif_error_Memory_allocation_error, "no memory for the picture");
    }
    // hardware_concurrency may return 0 when the count is unknown; the lower bound still leaves
    // one band.
    const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most_conversion_threads);
    std::vector<uint8_t> wide;
    // Declared after everything the bands refer to, so that its destructor joins the threads
    // before wide, out and the sizes go. The join also comes before the caller releases the
    // picture.
    std::vector<std::jthread> helpers;
    try {
        wide.resize(std::size_t(bands) * 2 * std::size_t(width));
        // Reserving now means emplace_back below need not grow the vector while threads run.
        helpers.reserve(std::size_t(bands));
    } catch (const std::bad_alloc&) {
        return failure(heif_error_Memory_allocation_error, "no memory for the picture");
    }
    const auto band = [&](int b) {
        // Each band ends where the next begins, so no row is missed or done twice: 1001 rows in 4
        // bands split at 250, 500 and 750. The product is taken in 64 bits so that it cannot
        // overflow.
        rgb_rows(picture, k, out, int(int64_t(height) * b / bands), int(int64_t(height) * (b + 1) / bands),
                 wide.data() + std::size_t(b) * 2 * std::size_t(width));
    };
    for (int b = 1; b < bands; ++b) {
        try {
            helpers.emplace_back(band, b);
        } catch (const std::system_error&) {
            band(b);
        }
    }
    band(0);
    return success;  // the helpers are joined as they go
}

heif_error decode_image(void* opaque, heif_image** out) {
    auto* decoder = static_cast<Av1Decoder*>(opaque);
    const Dav1dLibrary& dav1d = *dav1d_library();
    if (decoder->data.empty()) return failure(heif_error_Decoder_plugin_error, "the picture has no AV1 data");
    Dav1dData data{};
    uint8_t* bytes = dav1d.data_create(&data, decoder->data.size());
    if (!bytes) return failure(heif_error_Memory_allocation_error, "no memory for the coded picture");
    DataRelease data_release{dav1d, data};
    std::memcpy(bytes, decoder->data.data(), decoder->data.size());
    Dav1dPicture picture{};
    // Starting from EAGAIN lets the loop run its first round.
    int got = DAV1D_ERR(EAGAIN);
    for (int round = 0; round < most_decode_rounds && got == DAV1D_ERR(EAGAIN); ++round) {
        // dav1d lowers data.sz as it takes bytes. EAGAIN from send_data means a picture must be
        // fetched before it accepts more, so the round goes on to get_picture; other errors end
        // the loop with got still EAGAIN.
        const int sent = data.sz ? dav1d.send_data(decoder->context, &data) : 0;
        if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) break;
        got = dav1d.get_picture(decoder->context, &picture);
        if (got == DAV1D_ERR(EAGAIN) && !data.sz) break;  // all sent, no picture
    }
    if (got != 0) {
        return got == DAV1D_ERR(ENOMEM) ? failure(heif_error_Memory_allocation_error, "no memory for the picture")
                                        : failure(heif_error_Decoder_plugin_error, "the AV1 data do not decode");
    }
    // Made only once get_picture has succeeded, when there is a picture reference to give back.
    PictureRelease picture_release{dav1d, picture};
    if (picture.p.w <= 0 || picture.p.h <= 0 || !picture.seq_hdr)
        return failure(heif_error_Decoder_plugin_error, "the AV1 data hold no picture");
    const Dav1dSequenceHeader& sequence = *picture.seq_hdr;
    const auto coefficients = coefficients_of(static_cast<int>(sequence.mtrx));
    // Each condition guards something rgb_of assumes: rows are read as single bytes, both chroma
    // planes exist, and luma is used without the offset and scaling limited range would need. An
    // empty rgb_matrix never compares equal, so without a request the planes are copied.
    const bool as_rgb = request.rgb_matrix == static_cast<int>(sequence.mtrx) && coefficients &&
                        picture.p.bpc == 8 && picture.p.layout != DAV1D_PIXEL_LAYOUT_I400 && sequence.color_range;
    Image image;
    const heif_error made = as_rgb ? rgb_of(picture, *coefficients, image) : planes_of(picture, image);
    if (made.code != heif_error_Ok) return made;
    *out = image.release();
    return success;
}

void set_strict_decoding(void*, int) {}

// The entries follow the field order of libheif's version 3 plugin structure. libheif keeps the
// pointer, so the table must have static lifetime.
const heif_decoder_plugin plugin{
    3,            plugin_name,  nullptr,      nullptr, supports, new_decoder, free_decoder, push_data, decode_image,
    set_strict_decoding, decoder_id};

}  // namespace

const char* av1_decoder_id(const HeifLibrary& library) {
    // The static runs this once and remembers a failure too; later calls ignore their library
    // argument.
    static const bool registered = [&library] {
        heif = &library;
        return dav1d_library() && library.register_decoder_plugin(&plugin).code == heif_error_Ok;
    }();
    return registered ? decoder_id : nullptr;
}

bool av1_matrix_supported(int matrix) { return coefficients_of(matrix).has_value(); }

Av1DecodeRequest::Av1DecodeRequest(std::optional<int> rgb_matrix, uint64_t largest_frame_pixels) {
    request = DecodeRequest{rgb_matrix, largest_frame_pixels};
}

// Goes back to the defaults, not to an earlier request, so these objects must not be nested.
Av1DecodeRequest::~Av1DecodeRequest() { request = DecodeRequest{}; }

}  // namespace engine
