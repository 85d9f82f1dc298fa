#include "engine/display/conversion/conversion_scaling.h"

#include <algorithm>

#include "engine/base/fraction.h"

namespace engine {
namespace {

// A source range along one axis: first and last row or column, inclusive.
struct SourceSpan {
    int16_t first;
    int16_t last;
    int32_t count() const { return last - first + 1; }
};

SourceSpan crop_rows(const JobContext& job) { return SourceSpan{job.crop_top, job.crop_bottom}; }
SourceSpan crop_cols(const JobContext& job) { return SourceSpan{job.crop_left, job.crop_right}; }

// entry i = first + i x step, kept inside the crop: a step trimmed to fit its
// 32 bits can land one past the last row.
void fill_stepped(std::span<int16_t> map, int32_t count, SourceSpan span, Fraction step) {
    for (int32_t i = 0; i < count; ++i) {
        int64_t offset = step.den == 0 ? 0 : (int64_t{i} * step.num) / step.den;
        int64_t entry = std::clamp<int64_t>(span.first + offset, span.first, span.last);
        map[static_cast<std::size_t>(i)] = static_cast<int16_t>(entry);
    }
}

int32_t at_most(int32_t value, int32_t limit) { return std::clamp(value, 0, limit); }

// Size of one source pixel in screen-independent units. A source with a square
// frame of reference has square pixels; any other is taken to have filled a
// 4:3 screen. A source that gives no frame is its own frame.
struct PixelSize {
    Fraction kx;
    Fraction ky;
};

PixelSize source_pixel_size(const ImageHeader& image) {
    int32_t frame_width = image.source_width;
    int32_t frame_height = image.source_height;
    if (frame_width <= 0 || frame_height <= 0) {
        frame_width = image.width;
        frame_height = image.height;
    }
    if (frame_width == frame_height) return PixelSize{Fraction{1, frame_width}, Fraction{1, frame_height}};
    return PixelSize{Fraction{40, frame_width}, Fraction{30, frame_height}};
}

// The screen in the same units, taken to be 4:3: one unit is sx by sy pixels.
struct ScreenUnits {
    Fraction sx;
    Fraction sy;
    Fraction per_pixel_x;
    Fraction per_pixel_y;
};

ScreenUnits screen_units(const ScreenHeader& screen) {
    return ScreenUnits{Fraction{screen.width, 40}, Fraction{screen.height, 30}, Fraction{40, screen.width},
                       Fraction{30, screen.height}};
}

Fraction times(int32_t n, Fraction& f) {
    Fraction whole = make_fraction(n);
    return product(whole, f);
}

Fraction over(int32_t n, Fraction& f) {
    Fraction whole = make_fraction(n);
    return quotient(whole, f);
}

struct Scaled {
    OutputSize size;
    Fraction row_step;
    Fraction column_step;
};

Scaled best_fit(const JobContext& job, const PixelRect& window, const ImageHeader& image,
                const ScreenHeader& screen) {
    PixelSize pixel = source_pixel_size(image);
    ScreenUnits units = screen_units(screen);
    Fraction w = times(crop_cols(job).count(), pixel.kx);
    Fraction h = times(crop_rows(job).count(), pixel.ky);
    Fraction window_w = times(window.cols, units.per_pixel_x);
    Fraction window_h = times(window.rows, units.per_pixel_y);
    Fraction s = quotient(window_w, w);
    Fraction tall = product(h, s);
    if (greater(tall, window_h)) s = quotient(window_h, h);
    Fraction ws = product(w, s);
    Fraction out_w = product(ws, units.sx);
    Fraction hs = product(h, s);
    Fraction out_h = product(hs, units.sy);
    Scaled scaled;
    scaled.column_step = over(crop_cols(job).count(), out_w);
    scaled.row_step = over(crop_rows(job).count(), out_h);
    scaled.size.rows = static_cast<int16_t>(at_most(integer(out_h), window.rows));
    scaled.size.cols = static_cast<int16_t>(at_most(integer(out_w), window.cols));
    return scaled;
}

// As best fit, but scaled by the whole image's shape against 4:3 so that the
// picture fills the window one way and is cut the other.
Scaled fill(const JobContext& job, const PixelRect& window, const ImageHeader& image, const ScreenHeader& screen) {
    PixelSize pixel = source_pixel_size(image);
    ScreenUnits units = screen_units(screen);
    Fraction w = times(image.width, pixel.kx);
    Fraction h = times(image.height, pixel.ky);
    Fraction window_w = times(window.cols, units.per_pixel_x);
    Fraction window_h = times(window.rows, units.per_pixel_y);
    bool wide = integer(times(3, w)) >= integer(times(4, h));
    Fraction s = wide ? quotient(window_h, h) : quotient(window_w, w);
    Fraction ws = product(w, s);
    Fraction out_w = product(ws, units.sx);
    Fraction hs = product(h, s);
    Fraction out_h = product(hs, units.sy);
    Scaled scaled;
    scaled.column_step = over(image.width, out_w);
    scaled.row_step = over(image.height, out_h);
    Fraction crop_w = times(crop_cols(job).count(), pixel.kx);
    Fraction crop_ws = product(crop_w, s);
    Fraction crop_out_w = product(crop_ws, units.sx);
    Fraction crop_h = times(crop_rows(job).count(), pixel.ky);
    Fraction crop_hs = product(crop_h, s);
    Fraction crop_out_h = product(crop_hs, units.sy);
    scaled.size.rows = static_cast<int16_t>(at_most(integer(crop_out_h), window.rows));
    scaled.size.cols = static_cast<int16_t>(at_most(integer(crop_out_w), window.cols));
    return scaled;
}

void pin_ends(std::span<int16_t> map, int32_t count, SourceSpan span) {
    if (count <= 0) return;
    map[0] = span.first;
    map[static_cast<std::size_t>(count - 1)] = span.last;
}

OutputSize stretch(const JobContext& job, const PixelRect& window, std::span<int16_t> row_map,
                   std::span<int16_t> column_map) {
    OutputSize size{window.rows, window.cols};
    fill_stepped(row_map, size.rows, crop_rows(job), Fraction{crop_rows(job).count(), size.rows});
    fill_stepped(column_map, size.cols, crop_cols(job), Fraction{crop_cols(job).count(), size.cols});
    return size;
}

// A window smaller than the crop shows the crop's top rows as the picture
// shows them. A bottom-up picture's crop is in file order (validation turned
// it), its top rows the last ones of that range.
OutputSize size_to_size(const JobContext& job, const PixelRect& window, const ImageHeader& image,
                        std::span<int16_t> row_map, std::span<int16_t> column_map) {
    OutputSize size{static_cast<int16_t>(std::min<int32_t>(crop_rows(job).count(), window.rows)),
                    static_cast<int16_t>(std::min<int32_t>(crop_cols(job).count(), window.cols))};
    SourceSpan rows = crop_rows(job);
    if (image.bottom_up) rows.first = static_cast<int16_t>(rows.last - size.rows + 1);
    fill_stepped(row_map, size.rows, rows, make_fraction(1));
    fill_stepped(column_map, size.cols, crop_cols(job), make_fraction(1));
    return size;
}

}  // namespace

OutputSize build_scale_maps(const JobContext& job, const PixelRect& window, const ImageHeader& image,
                            const ScreenHeader& screen, std::span<int16_t> row_map, std::span<int16_t> column_map) {
    switch (job.scale_mode) {
        case scale_stretch:
            return stretch(job, window, row_map, column_map);
        case scale_size_to_size:
            return size_to_size(job, window, image, row_map, column_map);
        case scale_fill: {
            Scaled scaled = fill(job, window, image, screen);
            fill_stepped(row_map, scaled.size.rows, crop_rows(job), scaled.row_step);
            fill_stepped(column_map, scaled.size.cols, crop_cols(job), scaled.column_step);
            pin_ends(row_map, scaled.size.rows, crop_rows(job));
            pin_ends(column_map, scaled.size.cols, crop_cols(job));
            return scaled.size;
        }
        default: {
            Scaled scaled = best_fit(job, window, image, screen);
            fill_stepped(row_map, scaled.size.rows, crop_rows(job), scaled.row_step);
            fill_stepped(column_map, scaled.size.cols, crop_cols(job), scaled.column_step);
            return scaled.size;
        }
    }
}

}  // namespace engine
