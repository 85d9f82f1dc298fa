#pragma once
// AV1 pictures for libheif, decoded by dav1d with its threads and one frame
// of delay (a still picture needs no more), and turned from 8-bit YCbCr into
// the planes of red, green and blue the reader asks for in one pass, with
// libheif's own arithmetic (it would copy the planes, then convert them).
#include <cstdint>
#include <optional>

namespace engine {

struct HeifLibrary;

// The name libheif knows the decoder by (the decoding options' decoder_id),
// registered with it at the first call; null when dav1d cannot be had.
const char* av1_decoder_id(const HeifLibrary& heif);

// What the decoder is asked while an object of this class lives (the engine
// decodes one picture at a time): a frame of more than `largest_frame_pixels`
// is refused as beyond memory; with `rgb_matrix` (the file's colour box: the
// YCbCr matrix, at full range) 8-bit YCbCr frames of that matrix come out as
// RGB planes, every other frame as the YCbCr planes libheif's own decoder
// gives (a picture with transparency asks for none: its alpha is a frame too).
class Av1DecodeRequest {
public:
    Av1DecodeRequest(std::optional<int> rgb_matrix, uint64_t largest_frame_pixels);
    ~Av1DecodeRequest();
    Av1DecodeRequest(const Av1DecodeRequest&) = delete;
    Av1DecodeRequest& operator=(const Av1DecodeRequest&) = delete;
};

// The YCbCr matrices (ISO/IEC 23091-2 codes) turned into RGB here.
bool av1_matrix_supported(int matrix);

}  // namespace engine
