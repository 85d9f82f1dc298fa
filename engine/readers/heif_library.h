#pragma once
// libheif and dav1d as the HEIF readers call them: the functions of each,
// found in the library opened by its soname when a HEIF picture is first read
// (libheif's plug-ins, libde265 and the AV1 decoders start up only then).
#include <dav1d/dav1d.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

namespace engine {

#define PIXMATE_HEIF_FUNCTIONS(F)                                                                            \
    F(context_alloc) F(context_free) F(context_set_maximum_image_size_limit) F(context_read_from_reader)     \
    F(context_get_primary_image_handle) F(image_handle_release) F(image_handle_get_width)                    \
    F(image_handle_get_height) F(image_handle_has_alpha_channel) F(image_handle_get_luma_bits_per_pixel)     \
    F(image_handle_get_chroma_bits_per_pixel) F(image_handle_get_nclx_color_profile)                         \
    F(nclx_color_profile_alloc) F(nclx_color_profile_free) F(decoding_options_alloc)                         \
    F(decoding_options_free) F(decode_image) F(image_release) F(image_get_plane_readonly) F(image_get_width) \
    F(image_get_height) F(image_get_bits_per_pixel_range) F(image_create) F(image_add_plane)                 \
    F(image_get_plane) F(image_set_nclx_color_profile) F(register_decoder_plugin)

#define PIXMATE_DAV1D_FUNCTIONS(F) \
    F(default_settings) F(open) F(close) F(data_create) F(data_unref) F(send_data) F(get_picture) F(picture_unref)

// libheif's functions by their names without "heif_".
struct HeifLibrary {
#define PIXMATE_HEIF_FIELD(name) decltype(&heif_##name) name = nullptr;
    PIXMATE_HEIF_FUNCTIONS(PIXMATE_HEIF_FIELD)
#undef PIXMATE_HEIF_FIELD
};

// dav1d's functions by their names without "dav1d_".
struct Dav1dLibrary {
#define PIXMATE_DAV1D_FIELD(name) decltype(&dav1d_##name) name = nullptr;
    PIXMATE_DAV1D_FUNCTIONS(PIXMATE_DAV1D_FIELD)
#undef PIXMATE_DAV1D_FIELD
};

// Opened at the first call; null when the library or one of its functions
// cannot be had (then no HEIF picture is read, or AV1 goes to libheif's own
// decoder).
const HeifLibrary* heif_library();
const Dav1dLibrary* dav1d_library();

}  // namespace engine
