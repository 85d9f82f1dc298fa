/*
 * Converts picture rows from the reader's format to the screen's, scaling, cropping and dithering
 * on the way. prepare_conversion checks the records, builds the scale maps and fixes a plan;
 * convert_line then follows that plan for each row, and finish_conversion releases the tables.
 * Source kind picks the row function, and output kind picks the writer it ends in. The plan, the
 * maps and the dither error live in one engine-wide state, so one picture can be converted at a
 * time, with its rows passed in output order.
 */
#include "engine/display/conversion/conversion.h"

#include <algorithm>

#include "engine/base/blocks.h"
#include "engine/base/engine_state.h"
#include "engine/base/reader.h"
#include "engine/display/conversion/conversion_lines.h"
#include "engine/display/conversion/conversion_scaling.h"
#include "engine/display/conversion/dither.h"
#include "engine/display/screen_setup.h"

namespace engine {
namespace {

// Indexed rows hold one byte a pixel whatever the file's depth, planar rows four bit planes, and
// triples three bytes a pixel.
enum class SourceKind { indexed, planar, triples, none };
enum class OutputKind { indexed, planar, hi_colour, true_colour, none };

SourceKind source_kind(int16_t bits_per_pixel) {
    switch (bits_per_pixel) {
        case 1: case 2: case 8: return SourceKind::indexed;
        case 4: return SourceKind::planar;
        case 16: case 24: case 32: return SourceKind::triples;
        default: return SourceKind::none;
    }
}

// A memory image keeps 15-bit pictures as triples.
OutputKind output_kind(int16_t bits_per_pixel, bool to_memory_image) {
    switch (bits_per_pixel) {
        case 1: case 2: case 8: return OutputKind::indexed;
        case 4: return OutputKind::planar;
        // A 15-bit screen takes two bytes a pixel, but the same depth in a memory image is written
        // as three.
        case 15: return to_memory_image ? OutputKind::true_colour : OutputKind::hi_colour;
        case 24: case 32: return OutputKind::true_colour;
        default: return OutputKind::none;
    }
}

// What every row of the picture goes through, decided once.
struct Plan {
    SourceKind source = SourceKind::none;
    OutputKind output = OutputKind::none;
    // Set when no column is dropped or repeated, which lets a row be used in place or copied in
    // bulk.
    bool direct = false;            // the source run from crop_left, no column map
    bool standard_palette = false;  // palette_mode 2
    int16_t rows = 0;
    int16_t cols = 0;
    int crop_left = 0;
    int source_stride = 0;  // planar sources: bytes per plane line + 1
    int output_stride = 0;  // planar rows built here: (cols + 7) / 8 + 1
    int window_phase = 0;   // bit of the window's first pixel in its byte; 0 for a memory image
    std::size_t source_bytes = 0;  // the reader's line for the source's depth
    std::size_t work_bytes = 0;    // what each work buffer must hold
};

// Everything that must survive from one convert_line call to the next. The maps and the plan
// belong together: the spans below take their length from the plan, so replacing one without the
// other would give a wrong length.
struct ConversionState {
    BlockBuffer row_map;
    BlockBuffer column_map;
    BlockBuffer cube_table;
    Plan plan;
    // Handed to the dither calls of every row and cleared when a new picture is prepared, so it
    // must not be reset between rows.
    DiffusionError error{};

    std::span<const int16_t> rows() const {
        // The block was allocated for the whole window; the plan's count covers the rows the
        // scaling really filled.
        return {reinterpret_cast<const int16_t*>(row_map.get()), static_cast<std::size_t>(plan.rows)};
    }
    std::span<const int16_t> columns() const {
        return {reinterpret_cast<const int16_t*>(column_map.get()), static_cast<std::size_t>(plan.cols)};
    }
    // Only where the plan asked for the table.
    std::span<const uint8_t, 256> cube() const { return std::span<const uint8_t, 256>(cube_table.get(), 256); }
};

ConversionState& state() {
    return engine_part<ConversionState>();
}

// The crop edges are inclusive, so crop_right may be at most width - 1. The map building and the
// row offsets rely on these bounds, which is why a mismatch stops the preparation.
bool records_agree(const JobContext& job, const PixelRect& window, const ImageHeader& image,
                   const ScreenHeader& screen) {
    return window.rows > 0 && window.cols > 0 && screen.width > 0 && screen.height > 0 && image.width > 0 &&
           image.height > 0 && job.crop_left >= 0 && job.crop_left <= job.crop_right &&
           job.crop_right < image.width && job.crop_top >= 0 && job.crop_top <= job.crop_bottom &&
           job.crop_bottom < image.height;
}

// Widening before the multiplication keeps the product out of int range limits.
std::size_t bytes_of(int count, int unit) { return static_cast<std::size_t>(count) * static_cast<std::size_t>(unit); }

std::size_t source_line_bytes(SourceKind kind, const ImageHeader& image) {
    switch (kind) {
        case SourceKind::indexed: return indexed_line_size(image);
        case SourceKind::planar: return planar_line_size(image);
        case SourceKind::triples: return rgb_line_size(image);
        case SourceKind::none: break;
    }
    return 0;
}

// A row built in full (three bytes a pixel, or four planes), and the source's
// planes copied whole.
std::size_t work_line_bytes(const Plan& plan) {
    // Triples usually need the most room, but not in narrow rows: one column takes 3 bytes as a
    // triple and 4 * 2 = 8 as planes.
    std::size_t bytes = std::max(bytes_of(plan.cols, 3), bytes_of(plan.output_stride, 4));
    // The unscaled planar path copies the full source planes before cropping, so a wide picture in
    // a small window still needs this much.
    if (plan.source == SourceKind::planar) bytes = std::max(bytes, bytes_of(plan.source_stride, 4));
    return bytes;
}

// Palette indices copied unchanged need no cube, and neither do planar sources, whose indices are
// kept even with the standard palette.
bool uses_cube_dither(const Plan& plan) {
    return plan.output == OutputKind::indexed &&
           (plan.source == SourceKind::triples || (plan.source == SourceKind::indexed && plan.standard_palette));
}

Plan make_plan(const JobContext& job, const PixelRect& window, const ImageHeader& image,
               const ScreenHeader& screen, OutputSize size) {
    Plan plan;
    bool memory_image = job.mem_mode == mem_write_image;
    plan.source = source_kind(image.bits_per_pixel);
    plan.output = output_kind(screen.bits_per_pixel, memory_image);
    // Crop columns 10 to 329 make 329 - 10 + 1 = 320 pixels, so an output 320 wide needs no column
    // map even in a scaling mode.
    plan.direct = job.scale_mode == scale_size_to_size || size.cols == job.crop_right - job.crop_left + 1;
    plan.standard_palette = job.palette_mode == palette_standard;
    plan.rows = size.rows;
    plan.cols = size.cols;
    plan.crop_left = job.crop_left;
    plan.source_stride = static_cast<int>(header_plane_bytes(image)) + 1;
    // The spare byte takes the bits pushed out by the phase shift: 10 pixels at phase 7 reach bit
    // 17 and need 3 bytes, which is (10 + 7) / 8 + 1.
    plan.output_stride = static_cast<int>(bit_plane_bytes(size.cols)) + 1;
    // A window starting at column 13 begins at bit 5 of its byte; a memory image starts on a byte
    // boundary.
    plan.window_phase = memory_image ? 0 : window.left & 7;
    plan.source_bytes = source_line_bytes(plan.source, image);
    // Has to come last, since it reads the source kind, the columns and both strides set above.
    plan.work_bytes = work_line_bytes(plan);
    return plan;
}

bool wants_cube_table(const Plan& plan, const ScreenHeader& screen) {
    // Covers the depths with indexed output (1, 2 and 8), so every plan that dithers through the
    // cube gets its table.
    bool palette_screen = screen.bits_per_pixel >= 1 && screen.bits_per_pixel <= 8;
    return palette_screen && (screen.fixed_palette == 1 || uses_cube_dither(plan));
}

// ---- rows by source kind ----

// The source holds the plan's source bytes, each work buffer its work bytes.
struct Row {
    std::span<const uint8_t> source;
    std::span<uint8_t> work1;
    // Needed when work1 already holds picked planes that are still being read.
    std::span<uint8_t> work2;
    const ImageHeader& image;
    const ScreenHeader& screen;
};

// A plane stride of 0 marks the line as not planar.
ConvertedLine flat(std::span<const uint8_t> pixels) { return ConvertedLine{pixels, 0}; }

// Rows of colours (through the image palette, or triples) to every output but
// the palette-index copy, which needs no colours.
template <class Colours>
ConvertedLine colours_to_output(const Colours& colours, std::span<uint8_t> out, const Row& row, ConversionState& s,
                                bool hi_colour_error) {
    const Plan& plan = s.plan;
    switch (plan.output) {
        case OutputKind::indexed:
            write_cube_dither(out.first(bytes_of(plan.cols, 1)), colours, s.error, s.cube(), row.screen.palette);
            return flat(out);
        case OutputKind::planar: {
            const std::span<uint8_t> planes = out.first(bytes_of(plan.output_stride, 4));
            // Dithers from bit 0 first and shifts afterwards, so the writer need not know where
            // the window starts.
            write_sixteen_colour_dither(planes, plan.cols, colours, s.error);
            shift_planes(planes, plan.window_phase);
            return ConvertedLine{out, static_cast<int16_t>(plan.output_stride)};
        }
        case OutputKind::hi_colour:
            // Set for triple sources; colours that come from a palette go to hi-colour without
            // error diffusion.
            if (hi_colour_error)
                write_hi_colour_dither(out.first(bytes_of(plan.cols, 2)), colours, s.error);
            else
                write_hi_colour(out.first(bytes_of(plan.cols, 2)), colours);
            return flat(out);
        case OutputKind::true_colour:
            write_triples(out.first(bytes_of(plan.cols, 3)), colours);
            return flat(out);
        case OutputKind::none:
            break;
    }
    return flat(out);
}

// Palette indices stay indices on a palette screen unless the standard
// colours are in force; 16-colour planes stay indices whatever the palette.
template <class Indices>
ConvertedLine indices_to_output(const Indices& indices, bool keep_indices, std::span<uint8_t> out, const Row& row,
                                ConversionState& s) {
    // Copying indices assumes the screen shows the picture's own palette; otherwise they are
    // turned into colours and matched again below.
    if (s.plan.output == OutputKind::indexed && keep_indices) {
        write_indices(out.first(bytes_of(s.plan.cols, 1)), indices);
        return flat(out);
    }
    return colours_to_output(PaletteColours<Indices>{indices, row.image.palette}, out, row, s, false);
}

ConvertedLine convert_indexed(const Row& row, ConversionState& s) {
    const Plan& plan = s.plan;
    bool keep_indices = !plan.standard_palette;
    if (!plan.direct) return indices_to_output(MappedIndices{row.source, s.columns()}, keep_indices, row.work1, row, s);
    const std::span<const uint8_t> first = row.source.subspan(bytes_of(plan.crop_left, 1));
    // Returns a view into the reader's line without copying, so the result lasts as long as that
    // buffer stays unchanged.
    if (plan.output == OutputKind::indexed && keep_indices) return flat(first);
    return indices_to_output(DirectIndices{first}, keep_indices, row.work1, row, s);
}

ConvertedLine convert_triples(const Row& row, ConversionState& s) {
    const Plan& plan = s.plan;
    if (plan.direct) {
        // Three bytes a pixel: a crop starting at column 10 skips 30 bytes.
        const std::span<const uint8_t> first = row.source.subspan(bytes_of(plan.crop_left, 3));
        if (plan.output == OutputKind::true_colour) return flat(first);
        return colours_to_output(DirectTriples{first}, row.work1, row, s, true);
    }
    return colours_to_output(MappedTriples{row.source, s.columns()}, row.work1, row, s, true);
}

// Planes already at the start of `work` (work1), `stride` bytes apart, the
// window's first pixel at bit phase `phase`: shifted to the window's phase,
// then dithered to the standard colours when they are in force.
ConvertedLine planes_to_planar_screen(std::span<uint8_t> work, int stride, int phase, const Row& row,
                                      ConversionState& s) {
    const std::span<uint8_t> planes = work.first(bytes_of(stride, 4));
    // Only the difference has to be moved: window phase 5 with the first pixel at bit 2 shifts by
    // 3, and the reverse case gives -3.
    shift_planes(planes, s.plan.window_phase - phase);
    if (s.plan.standard_palette) planar_dither(planes, row.image.palette, s.error);
    return ConvertedLine{work, static_cast<int16_t>(stride)};
}

ConvertedLine convert_planar(const Row& row, ConversionState& s) {
    const Plan& plan = s.plan;
    if (plan.direct) {
        if (plan.output == OutputKind::planar) {
            // The crop is split into whole bytes and leftover bits: column 21 skips 21 >> 3 = 2
            // bytes here and passes phase 21 & 7 = 5 on. The planes keep the source stride, not
            // the output stride.
            copy_planes_from(row.work1, row.source, plan.source_stride, plan.crop_left >> 3);
            return planes_to_planar_screen(row.work1, plan.source_stride, plan.crop_left & 7, row, s);
        }
        // No plane copy is needed here, as the indices are read straight from the source starting
        // at the crop column.
        PlanarIndices indices{row.source, plan.source_stride, plan.crop_left};
        return indices_to_output(indices, true, row.work1, row, s);
    }
    // Applies the column map while the data is still planar, leaving the wanted pixels packed from
    // bit 0 in work1.
    pick_planes(row.work1.first(bytes_of(plan.output_stride, 4)), row.source, plan.source_stride, s.columns());
    if (plan.output == OutputKind::planar) return planes_to_planar_screen(row.work1, plan.output_stride, 0, row, s);
    // Reads work1, so the result must go to work2; writing over the planes would destroy pixels
    // not yet read.
    return indices_to_output(PlanarIndices{row.work1, plan.output_stride, 0}, true, row.work2, row, s);
}

void release_tables(ConversionState& s) {
    s.row_map.reset();
    s.column_map.reset();
    s.cube_table.reset();
    // Resetting the plan with the maps brings the row and column counts back to zero, so no old
    // length outlives its block.
    s.plan = Plan{};
}

// Depths outside the matrix: a blank row of any format.
ConvertedLine blank(std::span<uint8_t> work1, const Plan& plan) {
    // Clears enough for either three bytes a pixel or four planes, so the row is blank however it
    // is read.
    const std::span<uint8_t> row = work1.first(std::max(bytes_of(plan.cols, 3), bytes_of(plan.output_stride, 4)));
    std::fill(row.begin(), row.end(), uint8_t{0});
    return ConvertedLine{work1, static_cast<int16_t>(plan.output == OutputKind::planar ? plan.output_stride : 0)};
}

}  // namespace

// Returns 1 when rows can be converted and 0 when the records disagree or memory runs out. On 0
// the window and size are left as they were, and the previous picture's tables are already gone.
int prepare_conversion(const JobContext& job, PixelRect& window, OutputSize& size, const ImageHeader& image,
                       const ScreenHeader& screen) {
    ConversionState& s = state();
    release_tables(s);
    if (!records_agree(job, window, image, screen)) return 0;
    // Two bytes for each map entry, sized by the window before the scaled size is known.
    BlockBuffer row_map = block_buffer(static_cast<uint32_t>(window.rows) * 2);
    BlockBuffer column_map = block_buffer(static_cast<uint32_t>(window.cols) * 2);
    if (!row_map || !column_map) return 0;
    std::span<int16_t> rows(reinterpret_cast<int16_t*>(row_map.get()), static_cast<std::size_t>(window.rows));
    std::span<int16_t> cols(reinterpret_cast<int16_t*>(column_map.get()), static_cast<std::size_t>(window.cols));
    OutputSize scaled = build_scale_maps(job, window, image, screen, rows, cols);
    // Uses the scaled size, not the window's, because the window is trimmed to it further down.
    Plan plan = make_plan(job, window, image, screen, scaled);
    BlockBuffer cube_table;
    if (wants_cube_table(plan, screen)) {
        cube_table = block_buffer(256);
        if (!cube_table) return 0;
        build_cube_table(std::span<uint8_t, 256>(cube_table.get(), 256), screen);
    }
    // The state is filled after the last step that can fail, so it holds either a complete set of
    // tables or none.
    s.row_map = std::move(row_map);
    s.column_map = std::move(column_map);
    s.cube_table = std::move(cube_table);
    s.plan = plan;
    s.error = DiffusionError{};
    size = scaled;
    window.rows = scaled.rows;
    window.cols = scaled.cols;
    // The edges are inclusive: left 100 with 320 columns gives right 419.
    window.right = static_cast<int16_t>(window.left + scaled.cols - 1);
    window.bottom = static_cast<int16_t>(window.top + scaled.rows - 1);
    return 1;
}

ConvertedLine convert_line(std::span<const uint8_t> source, std::span<uint8_t> work1, std::span<uint8_t> work2,
                           const ImageHeader& image, const PixelRect&, const JobContext&, const ScreenHeader& screen) {
    ConversionState& s = state();
    // With nothing prepared, work1 goes back unconverted.
    if (!s.row_map) return ConvertedLine{work1, 0};
    // A wrong size would be written or read past its end.
    if (work1.size() < s.plan.work_bytes || work2.size() < s.plan.work_bytes) return ConvertedLine{{}, 0};
    // Tested before the source size because a blank row reads nothing from the source.
    if (s.plan.output == OutputKind::none) return blank(work1, s.plan);
    if (source.size() < s.plan.source_bytes) return ConvertedLine{{}, 0};
    Row row{source, work1, work2, image, screen};
    // A source depth outside the matrix has 0 source bytes, passes the size test above and ends in
    // the blank row below.
    switch (s.plan.source) {
        case SourceKind::indexed: return convert_indexed(row, s);
        case SourceKind::triples: return convert_triples(row, s);
        case SourceKind::planar: return convert_planar(row, s);
        case SourceKind::none: break;
    }
    return blank(work1, s.plan);
}

// Has to follow the last convert_line of the picture; spans obtained from the two map functions
// are dangling afterwards.
void finish_conversion() {
    release_tables(state());
    release_text_writer_buffer();
}

// convert_line does not use this map, so the caller has to pick the source line for each output
// row from it. It is empty when nothing is prepared.
std::span<const int16_t> conversion_row_map() {
    const ConversionState& s = state();
    if (!s.row_map) return {};
    return s.rows();
}

// A view into the state's own block, valid until the next prepare_conversion or finish_conversion.
std::span<const int16_t> conversion_column_map() {
    const ConversionState& s = state();
    if (!s.column_map) return {};
    return s.columns();
}

}  // namespace engine
