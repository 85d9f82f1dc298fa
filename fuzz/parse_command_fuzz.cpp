// Arbitrary view command strings through the parser and both validations;
// whatever the string, the window must lie on the screen and the crop on the picture.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/image_header.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/validation.h"

namespace {

constexpr std::size_t longest_input = 300;

engine::ImageHeader fixed_picture(bool bottom_up) {
    engine::ImageHeader image{};
    image.width = 640;
    image.height = 480;
    image.bits_per_pixel = 8;
    image.planes = 1;
    image.bottom_up = bottom_up ? 1 : 0;
    return image;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

// One job runs through the whole chain: filled from the text, fitted to the screen, then to the
// picture, with the result of each validation checked before going on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    engine::JobContext job{};
    engine::parse_command(job, text);

    engine::PixelRect window{};
    engine::ScreenHeader screen{};
    engine::validate_screen(job, window, screen);
    // Edges are inclusive, so right must stay below the width: a screen 640 wide ends at column
    // 639. Equal left and right pass, as a window one pixel wide.
    check(window.left >= 0 && window.left <= window.right && window.right < screen.width);
    check(window.top >= 0 && window.top <= window.bottom && window.bottom < screen.height);
    check(job.back_color >= 0 && job.back_color <= 511);

    // The parity of the size sets the row order: 5 bytes give a bottom-up picture, 4 bytes leave
    // the flag at 0.
    const engine::ImageHeader image = fixed_picture(size % 2 == 1);
    engine::validate_crop(job, image);
    check(job.crop_top >= 0 && job.crop_top <= job.crop_bottom && job.crop_bottom < image.height);
    check(job.crop_left >= 0 && job.crop_left <= job.crop_right && job.crop_right < image.width);
    return 0;
}
