// Arbitrary print command strings through the print parser, the page
// geometry and the crop, then a few printer rows of a small picture: whatever
// the switches, the placement lies on the page, the crop on the picture, and
// no row is written past its buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/print/page_geometry.h"
#include "engine/print/print_options.h"
#include "engine/print/raster.h"

namespace {

constexpr std::size_t longest_input = 200;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

engine::ImageHeader small_picture(const uint8_t* data, std::size_t size) {
    static constexpr int16_t depths[] = {1, 2, 4, 8, 24, 3};
    engine::ImageHeader picture{};
    picture.clear_for_probe();
    picture.width = 37;
    picture.height = 23;
    picture.source_width = 72;
    picture.source_height = size % 3 == 0 ? 72 : 96;
    picture.bits_per_pixel = depths[size % 6];
    picture.bottom_up = size % 2;
    for (std::size_t i = 0; i < picture.palette.size(); ++i) picture.palette[i] = size ? data[i % size] : 0;
    return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > longest_input) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    engine::PrintJob job;
    engine::parse_print_switches(job, text);
    if (job.driver < 0 || job.driver > 5) return 0;

    const engine::ImageHeader picture = small_picture(data, size);
    engine::clip_crop(picture, job);
    check(job.crop.top >= 0 && job.crop.top <= job.crop.bottom && job.crop.bottom < picture.height);
    check(job.crop.left >= 0 && job.crop.left <= job.crop.right && job.crop.right < picture.width);

    engine::PixelRect placement{};
    engine::PageHeader page{};
    engine::page_geometry(job, placement, page);
    // Pages of more than 32767 dots do not fit the 16-bit records.
    const int32_t width = int32_t{job.dpi} * job.paper_width / 10;
    const int32_t height = int32_t{job.dpi} * job.paper_height / 10;
    if (width > 0 && width <= INT16_MAX && height > 0 && height <= INT16_MAX) {
        check(placement.left >= 0 && placement.right < page.width);
        check(placement.top >= 0 && placement.bottom < page.height);
    }

    engine::PixelRect scaled{};
    if (engine::prepare_maps(job, placement, scaled, picture, page)) {
        const int16_t cols = placement.cols = std::max<int16_t>(0, std::min(scaled.cols, placement.cols));
        std::vector<uint8_t> source(static_cast<std::size_t>(picture.width) * 3);
        for (std::size_t i = 0; i < source.size(); ++i) source[i] = size ? data[(i * 7) % size] : 0;
        const std::size_t printer_bytes = static_cast<std::size_t>((job.output_bits + 7) / 8) * cols;
        std::vector<uint8_t> printer(printer_bytes);
        for (int row = 0; row < 3; ++row) {
            check(engine::source_row(row) >= 0 || scaled.rows <= 0);
            engine::convert_row(source, printer, picture, placement, job);
        }
    }
    engine::free_maps();
    return 0;
}
