#pragma once
// Reading whole pictures through a reader, and decoding them with tools that
// no one here wrote, so the two can be compared pixel for pixel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/image_header.h"
#include "engine/jobs/readers.h"
#include "machine/render.h"

namespace testing_support {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    bool operator==(const RgbPicture&) const = default;
};

// Probes, starts, reads every row in order, finishes; the rows as RGB through
// the header's palette (1, 2, 8 bits), the four planes (4 bits) or the triples
// (16, 24, 32 bits), turned top first when the reader delivers bottom-up.
// Nothing when the probe or the start refuses or a row fails.
std::optional<RgbPicture> read_picture(const engine::Reader& reader, const std::string& dos_name,
                                       engine::ImageHeader* header_out = nullptr,
                                       const engine::ReaderOptions& options = {});

// ImageMagick's decode (/usr/bin/convert, the real one) of one frame as RGB.
std::optional<RgbPicture> decode_with_imagemagick(const std::filesystem::path& file, int frame = 0);
// Runs /usr/bin/convert with these arguments (no shell); true on success.
bool imagemagick(const std::vector<std::string>& args);

// A JPEG file with an EXIF segment holding only the orientation tag (1 to
// 8), put right after the start marker.
std::string with_orientation(const std::string& jpeg, int orientation);

// A picture file (a decoder's PNG or PAM, transparent or not) laid over white
// by ImageMagick.
std::optional<RgbPicture> decode_over_white(const std::filesystem::path& file);

// The top-left `width` x `height` pixels of what the screen shows.
RgbPicture screen_top_left(const machine::RgbImage& screen, int width, int height);

class ScratchDir;

// What a print job sends, as drive C:'s standard printer file PRN.OUT grows:
// the bytes QV_PRANY(`command`) added, and its answer.
struct Printed {
    std::string answer;
    std::string bytes;
};
Printed print_to_prn(const ScratchDir& dir, const std::string& command);

// A binary PPM or PGM of maxval 255 as RGB.
std::optional<RgbPicture> parse_netpbm(const std::string& bytes);
// Runs a decoder that writes netpbm to its output (djpeg, pngtopam | pamdepth
// 255 as two runs) and parses it; nothing when it fails.
std::optional<RgbPicture> decode_with_tool(const std::vector<std::string>& argv);

// The largest difference of one component between two pictures of one size
// (999 when the sizes differ).
int largest_component_difference(const RgbPicture& a, const RgbPicture& b);

// Where two pictures first differ, for failure messages ("" when equal).
std::string first_difference(const RgbPicture& got, const RgbPicture& want);

class ScratchDir;

// Flips one bit every `step` bytes of `good` from byte 8 to `end`, writes each
// damaged copy as drive C:'s `name`, and expects a size-to-size view and a
// LaserJet print of it to answer "00" or "13", never anything else.
void expect_bit_flips_answer_a_code(const ScratchDir& dir, const std::string& good, const std::string& name,
                                    std::size_t end, std::size_t step);

}  // namespace testing_support
