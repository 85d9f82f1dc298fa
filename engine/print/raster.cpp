/*
 * Works out which source pixel feeds each printer dot and keeps the answer in the shared
 * RasterState until the next job. prepare_maps picks a scaling, turns it into a stored column map
 * and a row ratio, then allocates the working rows for error diffusion and 4-bit unpacking.
 * prepare_sample_maps is a front end that chooses its own window and runs prepare_maps as a
 * stretch. One of these two has to succeed before source_row, column_map or convert_row give
 * useful results, and preparing again or calling free_maps discards the earlier maps.
 */
#include "engine/print/raster.h"

#include <algorithm>
#include <cstring>

#include "engine/base/engine_state.h"
#include "engine/base/fraction.h"
#include "engine/print/raster_state.h"
#include "engine/print/raster_tables.h"

namespace engine {

RasterState& raster_state() {
    return engine_part<RasterState>();
}

// The length comes from the shared error_entries, not from the buffer, so that count must match
// what allocate_error_rows allocated.
std::span<int16_t> ErrorRows::current_row() const {
    if (!current) return {};
    return {reinterpret_cast<int16_t*>(current.get()), static_cast<std::size_t>(raster_state().error_entries)};
}

std::span<int16_t> ErrorRows::next_row() const {
    if (!next) return {};
    return {reinterpret_cast<int16_t*>(next.get()), static_cast<std::size_t>(raster_state().error_entries)};
}

// With 100 columns a row has 102 entries, and the clear covers entries 0 to 99. The last two keep
// older values; a dot that spreads its error replaces the entry two to its right instead of adding
// to it.
void ErrorRows::advance(int32_t cols) {
    std::swap(current, next);
    std::span<int16_t> row = next_row();
    std::fill_n(row.begin(), std::min<std::size_t>(row.size(), static_cast<std::size_t>(std::max(cols, 0))), 0);
}

namespace {

// Wraps instead of saturating: 40000 becomes -25536.
int16_t narrow(int32_t value) { return static_cast<int16_t>(value); }

// The ratios are source pixels per printer dot: 2/1 skips every other pixel, 1/2 uses each pixel
// twice. The 1/1 defaults serve the size-to-size mode as they stand.
struct Scaling {
    int32_t rows = 0;
    int32_t cols = 0;
    Fraction row_ratio{1, 1};
    Fraction column_step{1, 1};
};

Fraction ratio(int32_t num, int32_t den) { return reduce(Fraction{num, den}); }

// Fits the crop into the placement keeping the picture's proportions, on a
// page whose dots may not be square.
Scaling best_fit_scaling(const PrintJob& job, const PixelRect& placement, const ImageHeader& picture,
                         const PageHeader& page) {
    // A missing source size becomes 1, because both values are used as denominators below.
    const int32_t sw = picture.source_width > 0 ? picture.source_width : 1;
    const int32_t sh = picture.source_height > 0 ? picture.source_height : 1;
    // Unequal resolution values describe a 4:3 frame.
    Fraction pixel_width = sw == sh ? Fraction{1, sw} : Fraction{40, sw};
    // Only the proportion between the two pixel sides matters. A 320 by 200 source gives 40/320 =
    // 0.125 wide and 30/200 = 0.15 high, so its pixels are taller than they are wide.
    Fraction pixel_height = sw == sh ? Fraction{1, sh} : Fraction{30, sh};

    Fraction page_width = make_fraction(page.width), page_height = make_fraction(page.height);
    // Paper sizes are held in tenths: 2550 dots across a paper_width of 85 give 2550 / 8.5 = 300
    // dots per inch.
    Fraction paper_width{job.paper_width, 10}, paper_height{job.paper_height, 10};
    Fraction h_dpi = quotient(page_width, paper_width);
    Fraction v_dpi = quotient(page_height, paper_height);
    Fraction one = make_fraction(1), one_again = make_fraction(1);
    Fraction h_inch_per_dot = quotient(one, h_dpi);
    Fraction v_inch_per_dot = quotient(one_again, v_dpi);

    Fraction crop_cols = make_fraction(job.crop.cols), crop_rows = make_fraction(job.crop.rows);
    Fraction crop_width = product(crop_cols, pixel_width);
    Fraction crop_height = product(crop_rows, pixel_height);
    Fraction window_cols = make_fraction(placement.cols), window_rows = make_fraction(placement.rows);
    Fraction window_width = product(window_cols, h_inch_per_dot);
    Fraction window_height = product(window_rows, v_inch_per_dot);

    // Fitting the width is tried first, and the height decides only if it would overflow. A 4 by 3
    // crop in a 6 by 4 window starts at 1.5, but 3 x 1.5 = 4.5 exceeds 4, so the scale drops to
    // 4/3.
    Fraction scale = quotient(window_width, crop_width);
    if (greater(product(crop_height, scale), window_height)) scale = quotient(window_height, crop_height);

    Fraction scaled_width = product(crop_width, scale);
    Fraction scaled_height = product(crop_height, scale);
    Fraction width_dots = product(scaled_width, h_dpi);
    Fraction height_dots = product(scaled_height, v_dpi);

    Scaling s;
    s.cols = integer(width_dots);
    s.rows = integer(height_dots);
    Fraction crop_cols_again = make_fraction(job.crop.cols), crop_rows_again = make_fraction(job.crop.rows);
    // The steps divide by the fractional dot counts, not by the whole numbers in s.cols and
    // s.rows, so they do not pick up that rounding.
    s.column_step = quotient(crop_cols_again, width_dots);
    s.row_ratio = quotient(crop_rows_again, height_dots);
    return s;
}

Scaling choose_scaling(const PrintJob& job, const PixelRect& placement, const ImageHeader& picture,
                       const PageHeader& page) {
    Scaling s;
    switch (job.scale_mode) {
        case scale_stretch:
            s.rows = placement.rows;
            s.cols = placement.cols;
            s.row_ratio = ratio(job.crop.rows, s.rows);
            s.column_step = ratio(job.crop.cols, s.cols);
            return s;
        case scale_size_to_size:
            // The ratios stay 1/1, so a crop larger than the window is cut off, not shrunk: 500
            // columns in a 300-dot window print the first 300.
            s.rows = std::min<int32_t>(job.crop.rows, placement.rows);
            s.cols = std::min<int32_t>(job.crop.cols, placement.cols);
            return s;
        default: return best_fit_scaling(job, placement, picture, page);
    }
}

int16_t* column_entries() { return reinterpret_cast<int16_t*>(raster_state().column_map.get()); }

// Entry i = crop left + i x step; a scaled map pins its ends to the crop's edges.
void fill_column_map(const PrintJob& job, const Scaling& s) {
    int16_t* map = column_entries();
    // The product is taken in 64 bits and the division truncates. Five columns from 10 to 14 on
    // three dots have step 5/3 and give 10, 11, 13; pinning then turns the last into 14. A single
    // dot ends up with the right edge, which is written second.
    for (int32_t i = 0; i < s.cols; ++i) {
        const int64_t offset =
            s.column_step.den == 0 ? 0 : int64_t{i} * s.column_step.num / s.column_step.den;
        map[i] = narrow(job.crop.left + static_cast<int32_t>(offset));
    }
    if (job.scale_mode != scale_size_to_size && s.cols > 0) {
        map[0] = job.crop.left;
        map[s.cols - 1] = job.crop.right;
    }
}

// The picture sits in the window's far corner of the rotated frame.
void move_for_rotation(int16_t rotation, const Scaling& s, PixelRect& placement) {
    // Edges are inclusive, hence the + 1: bottom 99 with 40 rows puts top at 60. The bottom and
    // right edges stay where they are.
    if (rotation == 90 || rotation == 180) placement.top = narrow(placement.bottom - s.rows + 1);
    if (rotation == 180 || rotation == 270) placement.left = narrow(placement.right - s.cols + 1);
}

bool allocate_error_rows(int16_t driver, int32_t cols) {
    RasterState& state = raster_state();
    // The two extra entries take the error that the last column spreads one and two places to its
    // right.
    state.error_entries = cols + 2;
    const uint32_t bytes = 2u * static_cast<uint32_t>(state.error_entries);
    const std::size_t channels = is_colour_ink_jet(driver) ? 3 : 1;
    for (std::size_t k = 0; k < channels; ++k) {
        ErrorRows& rows = state.errors[k];
        rows.current = block_buffer(bytes);
        rows.next = block_buffer(bytes);
        // Rows allocated so far stay in the state; prepare_maps releases them when it sees the
        // failure.
        if (!rows.current || !rows.next) return false;
        std::memset(rows.current.get(), 0, bytes);
        std::memset(rows.next.get(), 0, bytes);
    }
    return true;
}

// Room to unpack a 4-bit row's planes: four planes of the house stride.
bool allocate_plane_indices(const ImageHeader& picture) {
    if (picture.bits_per_pixel != 4) return true;
    RasterState& state = raster_state();
    const int32_t width = std::max<int16_t>(picture.width, 1);
    // A width of 10 with no line size gives 2 bytes per plane and a stride of 3. unpack_planes
    // then wants at least 12 source bytes and otherwise yields all zero indices.
    const int32_t plane_bytes = picture.bytes_per_line > 0 ? picture.bytes_per_line : (width + 7) / 8;
    state.plane_width = static_cast<int16_t>(width);
    state.plane_stride = plane_bytes + 1;
    state.plane_indices = block_buffer(static_cast<uint32_t>(width));
    return state.plane_indices != nullptr;
}

}  // namespace

int prepare_maps(const PrintJob& job, PixelRect& placement, PixelRect& scaled, const ImageHeader& picture,
                 const PageHeader& page) {
    free_maps();
    RasterState& state = raster_state();
    const Scaling s = choose_scaling(job, placement, picture, page);
    scaled.rows = narrow(s.rows);
    scaled.cols = narrow(s.cols);
    const int32_t cols = std::clamp<int32_t>(s.cols, 0, INT16_MAX);

    // At least one entry is requested, so a job with no columns still has a buffer and is not
    // mistaken for a failed allocation.
    state.column_map = block_buffer(2u * static_cast<uint32_t>(std::max<int32_t>(cols, 1)));
    if (!state.column_map) return 0;
    // Must be set before column_map() is called below, which takes its length from it.
    state.cols = cols;
    fill_column_map(job, Scaling{s.rows, cols, s.row_ratio, s.column_step});
    const std::span<const int16_t> map = column_map();
    // Finding no pair that breaks the run means consecutive, which also holds for an empty or
    // one-entry map. bilevel_dots then walks the source pixels directly instead of looking up each
    // column.
    state.columns_consecutive = std::adjacent_find(map.begin(), map.end(), [](int16_t a, int16_t b) {
                                    return b != a + 1;
                                }) == map.end();
    if (!map.empty()) {
        // These bounds let bilevel_dots check a whole row against the source size once instead of
        // testing every dot.
        const auto [lowest, highest] = std::minmax_element(map.begin(), map.end());
        state.lowest_column = *lowest;
        state.highest_column = *highest;
    }
    state.row_num = s.row_ratio.num;
    state.row_den = s.row_ratio.den;
    state.row_offset = job.crop.top;

    // This happens before the remaining allocations, so placement may already have moved when 0 is
    // returned.
    if (job.scale_mode == scale_best_fit && job.rotation != 0) move_for_rotation(job.rotation, s, placement);

    bool ok = allocate_error_rows(job.driver, cols) && allocate_plane_indices(picture);
    if (ok && is_colour_ink_jet(job.driver)) {
        state.colour_cube = block_buffer(4096);
        ok = state.colour_cube != nullptr;
        if (ok) build_colour_cube(std::span<uint8_t, 4096>(state.colour_cube.get(), 4096));
    }
    if (!ok) {
        free_maps();
        return 0;
    }
    return 1;
}

int prepare_sample_maps(const PrintJob& job, const PixelRect& placement, PixelRect& samples,
                        const ImageHeader& picture, const PageHeader& page) {
    // A picture squeezed below one dot still sends one sample.
    auto fewest = [](int16_t pixels, int16_t dots) { return std::min(pixels, std::max<int16_t>(dots, 1)); };
    // A crop of 640 pixels on 300 dots gives 300 samples, and 100 pixels on 300 dots stay 100. The
    // edges are recomputed from the top left corner to agree with the new counts.
    samples = job.crop;
    samples.rows = fewest(job.crop.rows, placement.rows);
    samples.cols = fewest(job.crop.cols, placement.cols);
    samples.bottom = narrow(samples.top + samples.rows - 1);
    samples.right = narrow(samples.left + samples.cols - 1);
    // Stretching the crop into as many samples as it has pixels maps each
    // pixel to itself: a picture no larger than its place prints as stored.
    PrintJob stretched = job;
    // Only the copy changes mode, and its crop stays whole, so 640 pixels over 300 samples step by
    // 640/300. As a stretch it also never triggers the rotation move.
    stretched.scale_mode = scale_stretch;
    PixelRect scaled{};
    return prepare_maps(stretched, samples, scaled, picture, page);
}

// Truncates like the column map but does not pin the last row: five rows on three dots read rows
// 0, 1 and 3 of the crop. A zero denominator gives the crop's top row for every r.
int16_t source_row(int32_t r) {
    const RasterState& state = raster_state();
    const int64_t step = state.row_den == 0 ? 0 : int64_t{r} * state.row_num / state.row_den;
    return narrow(state.row_offset + static_cast<int32_t>(step));
}

void free_maps() {
    RasterState& state = raster_state();
    // Replacing the whole state resets counts and ratios along with the buffers, so no length
    // outlives its buffer.
    state = RasterState{};
}

// The result is a view into the shared state and must not be kept across free_maps or another
// prepare call.
std::span<const int16_t> column_map() {
    const RasterState& state = raster_state();
    if (!state.column_map) return {};
    return {column_entries(), static_cast<std::size_t>(state.cols)};
}

}  // namespace engine
