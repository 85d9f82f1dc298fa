// Random pictures, screens, windows and rows through prepare_conversion,
// convert_line and finish_conversion: every map entry stays inside the crop,
// every converted row lies inside the buffer it came from, and the tables are
// all given back.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/display/conversion/conversion.h"

namespace {

// Takes bytes from the input; zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int word() { return byte() | byte() << 8; }
    // 0 <= value < limit.
    int below(int limit) { return limit <= 0 ? 0 : word() % limit; }
    template <class T, std::size_t N>
    T pick(const T (&choices)[N]) {
        // One input byte chooses, so a list longer than 256 entries would have entries that are
        // never picked.
        return choices[byte() % N];
    }
    void fill(uint8_t* out, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) out[i] = byte();
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Image and screen draw from this list separately, so unlike pairs come up as well as the odd
// depths 0, 7 and -4.
const int16_t depths[] = {1, 2, 4, 8, 15, 16, 24, 32, 0, 7, -4};

// A line length of zero or less falls back to one bit per pixel rounded up to whole bytes: width
// 300 gives 38.
int plane_length(const engine::ImageHeader& image) {
    return image.bytes_per_line > 0 ? image.bytes_per_line : (image.width + 7) / 8;
}

std::size_t source_size(const engine::ImageHeader& image) {
    int width = image.width;
    switch (image.bits_per_pixel) {
        // The larger of two needs: width 300 with 87 bytes per line gives max(214, 352) = 352, and
        // with no line length max(214, 156) = 214.
        case 4: return static_cast<std::size_t>(std::max(width / 2 + 64, 4 * (plane_length(image) + 1)));
        case 16: case 24: case 32: return static_cast<std::size_t>(3 * width);
        default: return static_cast<std::size_t>(width);
    }
}

// The line lies in the buffer and holds at least `bytes`.
bool inside(std::span<const uint8_t> line, std::size_t bytes, const std::vector<uint8_t>& buffer) {
    // Start, end and length are all tested, so a line that begins in the buffer but runs past it
    // fails too.
    const uint8_t* end = buffer.data() + buffer.size();
    return line.data() >= buffer.data() && line.data() + line.size() <= end && line.size() >= bytes;
}

// Palettes from a seed, so that the input goes to the records and rows.
void fill_palette(std::array<uint8_t, 768>& palette, uint8_t seed) {
    // One seed byte yields all 768 palette bytes. The arithmetic wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat after short cycles.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : palette) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 24);
    }
}

void check_maps(const engine::JobContext& job) {
    // Both crop edges are inclusive, so an entry equal to crop_bottom or crop_right passes.
    for (int16_t row : engine::conversion_row_map())
        if (row < job.crop_top || row > job.crop_bottom) __builtin_trap();
    for (int16_t column : engine::conversion_column_map())
        if (column < job.crop_left || column > job.crop_right) __builtin_trap();
}

void run(Input& in) {
    engine::ImageHeader image{};
    image.width = static_cast<int16_t>(1 + in.below(300));
    image.height = static_cast<int16_t>(1 + in.below(40));
    // Any 16-bit pattern is let through here, so the source size can be negative or disagree with
    // width and height.
    image.source_width = static_cast<int16_t>(in.word());
    image.source_height = static_cast<int16_t>(in.word());
    image.bits_per_pixel = in.pick(depths);
    // The range is -2 to 87; zero and the negative values take the fallback in plane_length.
    image.bytes_per_line = static_cast<int16_t>(in.below(90) - 2);

    engine::ScreenHeader screen{};
    screen.width = static_cast<int16_t>(in.below(1100) - 1);
    screen.height = static_cast<int16_t>(in.below(800) - 1);
    screen.bits_per_pixel = in.pick(depths);
    screen.fixed_palette = static_cast<int16_t>(in.byte() & 1);

    engine::JobContext job{};
    job.scale_mode = static_cast<int16_t>(in.below(5));
    job.palette_mode = static_cast<int16_t>(1 + in.below(2));
    job.mem_mode = in.byte() & 1 ? 1 : 3;
    job.crop_left = static_cast<int16_t>(in.below(image.width));
    // The right edge is drawn from what remains of the width: with width 100 and left 30 it falls
    // between 30 and 99, so the crop starts out inside the image.
    job.crop_right = static_cast<int16_t>(job.crop_left + in.below(image.width - job.crop_left));
    job.crop_top = static_cast<int16_t>(in.below(image.height));
    job.crop_bottom = static_cast<int16_t>(job.crop_top + in.below(image.height - job.crop_top));
    job.crop_cols = static_cast<int16_t>(job.crop_right - job.crop_left + 1);
    job.crop_rows = static_cast<int16_t>(job.crop_bottom - job.crop_top + 1);
    // crop_cols keeps the value worked out above, so here the right edge may also contradict the
    // column count.
    if (in.byte() == 0xFF) job.crop_right = static_cast<int16_t>(in.word());  // a crop the image does not hold

    engine::PixelRect window{};
    window.left = static_cast<int16_t>(in.below(1024) - 1);
    window.top = static_cast<int16_t>(in.below(768));
    window.cols = static_cast<int16_t>(in.below(1030) - 1);
    window.rows = static_cast<int16_t>(in.below(610) - 1);
    // Right and bottom are inclusive: left 10 with 5 columns ends at 14, and an empty window ends
    // before it starts.
    window.right = static_cast<int16_t>(window.left + window.cols - 1);
    window.bottom = static_cast<int16_t>(window.top + window.rows - 1);

    fill_palette(image.palette, in.byte());
    fill_palette(screen.palette, in.byte());

    engine::OutputSize size{};
    // Counted before any conversion call, so that the check at the end sees only blocks taken by
    // this run.
    std::size_t blocks_before = engine::block_pool_stats().blocks_in_use;
    if (engine::prepare_conversion(job, window, size, image, screen)) {
        if (size.cols != window.cols || size.rows != window.rows) __builtin_trap();
        check_maps(job);
        int cols = window.cols;
        // Room for three bytes per column or for four planes with a spare byte each. The planes
        // need more only in very narrow windows: 1 column gives max(3, 8) = 8, 10 columns give
        // max(30, 12) = 30.
        std::size_t work = static_cast<std::size_t>(std::max(3 * cols, 4 * ((cols + 7) / 8 + 1)));
        if (image.bits_per_pixel == 4) work = std::max(work, static_cast<std::size_t>(4 * (plane_length(image) + 1)));
        std::vector<uint8_t> source(source_size(image));
        std::vector<uint8_t> work1(work);
        std::vector<uint8_t> work2(work);
        int rows = std::min<int>(window.rows, 6);
        for (int row = 0; row < rows; ++row) {
            in.fill(source.data(), source.size());
            // The copy shows whether convert_line wrote into its source row, which it must leave
            // alone.
            std::vector<uint8_t> unchanged = source;
            engine::ConvertedLine line =
                engine::convert_line(source, work1, work2, image, window, job, screen);
            if (source != unchanged) __builtin_trap();
            // A positive stride means four planes of that length, so a stride of 13 asks for 52
            // bytes; otherwise one byte per column is expected.
            std::size_t extent = line.plane_stride > 0 ? static_cast<std::size_t>(4 * line.plane_stride)
                                                       : static_cast<std::size_t>(cols);
            // The result may be the source itself or either work buffer, but it must fit wholly
            // within one of them.
            if (!inside(line.pixels, extent, source) && !inside(line.pixels, extent, work1) &&
                !inside(line.pixels, extent, work2))
                __builtin_trap();
        }
    }
    // Called even when prepare_conversion refused, so tables taken before a refusal must be given
    // back as well.
    engine::finish_conversion();
    if (engine::block_pool_stats().blocks_in_use != blocks_before) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    run(in);
    return 0;
}
