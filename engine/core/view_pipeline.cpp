#include "engine/core/view_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/base/blocks.h"
#include "engine/base/file_window.h"
#include "engine/base/keyboard.h"
#include "engine/base/output_device.h"
#include "engine/base/palettes.h"
#include "engine/base/result_codes.h"
#include "engine/core/memory_images.h"
#include "engine/core/mouse_command.h"
#include "engine/core/readers.h"
#include "engine/core/reduced_size.h"
#include "engine/core/validation.h"
#include "engine/display/banks.h"
#include "engine/display/conversion/conversion.h"
#include "engine/display/font/font.h"
#include "engine/display/mode_table.h"
#include "engine/display/panning.h"
#include "engine/display/row_writers.h"
#include "engine/display/screen_palette.h"
#include "engine/display/screen_setup.h"
#include "machine/ascii.h"
#include "machine/key_codes.h"

namespace engine {
namespace {


void reset_banks_for(int16_t mode) {
    if (is_banked_mode(mode)) reset_bank_selection();
}

// The characters after a "." within the last four characters of the name and
// after the last "\"; empty when there is no such ".".
std::string_view extension_of(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 4 < name.size()) return {};
    std::size_t slash = name.rfind('\\');
    if (slash != std::string_view::npos && slash > dot) return {};
    return name.substr(dot + 1);
}

// The readers of the short pipeline (QV_PCX, QV_DCX).
bool in_short_pipeline(int16_t format_code) { return format_code == format_memory || format_code == format_pcx; }

int16_t select_reader_from(JobContext& job, ImageHeader& image, bool short_pipeline) {
    std::string_view name = job.file_name.view();
    if (!short_pipeline) {
        std::string_view extension = extension_of(name);
        for (const Reader& reader : identification_order()) {
            if (machine::equal_ignoring_case(extension, reader.extension) && reader_accepts(reader, name, image))
                return reader.format_code;
        }
    }
    for (const Reader* reader : view_order()) {
        const int16_t code = reader->format_code;
        if (short_pipeline && !in_short_pipeline(code)) continue;
        if (code == format_memory && !job_reads_memory_image(job)) continue;
        if (reader_accepts(*reader, name, image)) return code;
    }
    return 0;
}

uint32_t work_buffer_size(const ImageHeader& image, const PixelRect& window) {
    uint32_t cols = static_cast<uint32_t>(std::max<int16_t>(window.cols, 1));
    uint32_t size = std::max(3 * cols, four_plane_bytes(bit_plane_bytes(static_cast<int32_t>(cols))));
    if (image.bits_per_pixel == 4) size = std::max(size, four_plane_bytes(header_plane_bytes(image)));
    return size;
}

// What a job holds once its reader has started: released in the order the
// pipeline's last step gives, on every path.
class RunningReader {
public:
    explicit RunningReader(const Reader* reader) : reader_(reader) {}
    ~RunningReader() {
        if (reader_) reader_->finish();
    }
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;
    // False, and the picture counts as unread, when the row is not delivered.
    bool read_line(int16_t row, std::span<uint8_t> line) {
        const bool delivered = reader_ && reader_->read_line(row, line) != 0;
        if (!delivered) incomplete_ = true;
        return delivered;
    }
    // Whether a row asked for was not delivered or the data ended early.
    bool incomplete() const { return incomplete_ || (reader_ && reader_->ended_early && reader_->ended_early()); }

private:
    const Reader* reader_;
    bool incomplete_ = false;
};

struct ConversionScope {
    ~ConversionScope() { finish_conversion(); }
};

// The records every view job starts with: the two headers, the file window
// and the screen window checked against the mode.
struct JobRecords {
    BlockObject<ImageHeader> image;
    BlockObject<ScreenHeader> screen;
    PixelRect window{};
};

// False when the job ends here (80, 61, or a correction under /V).
bool open_job(JobContext& job, JobRecords& records) {
    records.image = block_new<ImageHeader>();
    records.screen = block_new<ScreenHeader>();
    if (!records.image || !records.screen) {
        job.result = rc_memory;
        return false;
    }
    if (!set_window(job.file_offset, job.file_length)) {
        job.result = rc_window;
        return false;
    }
    validate_screen(job, records.window, *records.screen);
    if (job.result != rc_ok && job.verify) return false;
    records.image->clear_for_probe();
    return true;
}

// True when the picture was drawn as far as its data go but not whole (13).
bool draw_picture(JobContext& job, bool short_pipeline) {
    JobRecords records;
    if (!open_job(job, records)) return false;
    ImageHeader* image = records.image.get();
    ScreenHeader* screen = records.screen.get();
    PixelRect& window = records.window;
    // The picture must not draw over the pointer; it comes back, rebuilt for
    // the new mode, once the picture is drawn. The early exits before the
    // drawing loop leave it off: the screen may then be half set up, with no
    // mode to rebuild the pointer for, and the caller's next " /on " brings it
    // back.
    const bool pointer_was_on = mouse_pointer_shown();
    if (pointer_was_on) mouse_command(" /off ");

    int16_t format = select_reader_from(job, *image, short_pipeline);
    if (format == 0 && (!job.graphics_only || job.palette_mode == palette_of_picture)) {
        job.result = rc_not_found;
        return false;
    }

    if (job.mem_mode == mem_write_image && job.scale_mode == scale_size_to_size) {
        screen->width = std::min(screen->width, image->width);
        screen->height = std::min(screen->height, image->height);
    }
    if (job.is_dcx) image->source_width = image->source_height = 200;
    int bits = image->bits_per_pixel;
    if ((bits == 8 && screen->bits_per_pixel == 4) || (bits >= 16 && screen->bits_per_pixel < 16)) job.palette_mode = palette_standard;
    if (format != 0) {
        validate_crop(job, *image);
        if (job.result != rc_ok && job.verify) return false;
    }
    JobFont font(job);
    if (!font.load()) return false;
    if (!prepare_screen(job, *image, *screen)) return false;
    if (job.graphics_only) return false;

    int pitch = screen->width;
    if (job.pan_mode != pan_none) {
        window.top = window.left = 0;
        const PanPage page = job.pan_wide ? horizontal_pan_page : vertical_pan_page;
        window.right = static_cast<int16_t>(page.width - 1);
        window.bottom = static_cast<int16_t>(page.height - 1);
        window.rows = static_cast<int16_t>(window.bottom + 1);
        window.cols = static_cast<int16_t>(window.right + 1);
        job.win_right = window.right;
        job.win_bottom = window.bottom;
        set_logical_page(window.cols, window.rows);
        pitch = window.cols;
    }

    const Reader* reader = reader_for_format(format);
    if (reader) offer_reduced_size(*reader, job, window, *image, *screen);
    const StartResult start = start_reader(reader, job.file_name.view(), job.tiff_fix != 0);
    if (!start) {
        job.result = start.code();
        return false;
    }
    RunningReader started(reader);

    // The window as asked for: /CLS clears all of it, not only the part the
    // scaled picture will cover (which the picture then overdraws anyway).
    const PixelRect asked_window = window;
    OutputSize size{};
    ConversionScope conversion;
    if (!prepare_conversion(job, window, size, *image, *screen)) {
        job.result = rc_memory;
        return false;
    }
    const uint32_t line_bytes = reader->line_size(*image);
    BlockBuffer line = block_buffer(line_bytes);
    uint32_t work_size = std::max(work_buffer_size(*image, window), work_buffer_size(*image, asked_window));
    BlockBuffer work1 = block_buffer(work_size);
    BlockBuffer work2 = block_buffer(work_size);
    if (!line || !work1 || !work2) {
        job.result = rc_memory;
        return false;
    }
    // A row the reader cannot deliver is drawn from what the buffer holds:
    // start from a blank line, not from whatever the pool handed out.
    const std::span<uint8_t> line_span(line.get(), line_bytes);
    std::fill(line_span.begin(), line_span.end(), uint8_t{0});
    if (job.mem_mode == mem_write_image && !mem_image_create(job, window, *image, *screen)) {
        job.result = rc_memory;
        return false;
    }

    reset_banks_for(job.mode);
    if (job.clear_window) fill_background(asked_window, *image, *screen, work1.get(), pitch, job);

    std::span<const int16_t> row_map = conversion_row_map();
    bool stopped = false;
    for (int16_t row = window.top; row <= window.bottom; ++row) {
        if (esc_pressed()) {
            if (job.verify || (job.mem_mode == mem_write_image && !short_pipeline)) job.result = rc_user_abort;
            stopped = true;
            break;
        }
        std::size_t index = static_cast<std::size_t>(row - window.top);
        int16_t source_row = index < row_map.size() ? row_map[index] : 0;
        started.read_line(source_row, line_span);
        ConvertedLine converted = convert_line(line.get(), work1.get(), work2.get(), *image, window, job, *screen);
        output_line(row, window, *image, *screen, converted.pixels, converted.plane_stride, pitch, job);
    }
    // What decoded is drawn, but a picture with rows that could not be read
    // is no success, in the view as in the print.
    if (!stopped && started.incomplete()) job.result = rc_read_error;
    // An image cut short by Esc, or by the picture's end, is of no use, and
    // its name is not returned.
    if (job.mem_mode == mem_write_image && (job.result == rc_user_abort || job.result == rc_read_error)) {
        mem_image_release(job.mem_name.view());
        job.mem_name.clear();
    }
    if (job.mem_mode == mem_release_shown) mem_image_release(job.file_name.view());
    if (pointer_was_on) mouse_command(" /on ");
    reset_banks_for(job.mode);
    return job.result == rc_read_error;
}

void run_view(JobContext& job, bool short_pipeline) {
    const bool drawn = draw_picture(job, short_pipeline);
    // A damaged picture drawn as far as it goes can still be looked over.
    if (job.pan_mode != pan_none && (job.result == rc_ok || is_correction(job.result) || drawn)) {
        pan_view(job);
        reset_banks_for(job.mode);
    }
}

void fill_line(uint8_t* work, const ScreenHeader& screen, const JobContext& job, int cols) {
    int depth = screen.bits_per_pixel;
    int entry = job.back_color >= 256 ? job.back_color - 256 : job.back_color;
    if (depth == 4) {
        int stride = (cols + 7) / 8 + 1;
        for (int plane = 0; plane < 4; ++plane)
            std::memset(work + plane * stride, (job.back_color >> plane) & 1 ? 0xFF : 0x00, static_cast<std::size_t>(stride));
        return;
    }
    if (depth == 15 || depth == 24) {
        const uint8_t* rgb = &screen.palette[static_cast<std::size_t>(entry & 0xFF) * 3];
        auto word = static_cast<uint16_t>((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3));
        for (int x = 0; x < cols; ++x) {
            if (depth == 15) {
                work[2 * x] = static_cast<uint8_t>(word);
                work[2 * x + 1] = static_cast<uint8_t>(word >> 8);
            } else {
                std::memcpy(work + 3 * x, rgb, 3);
            }
        }
        return;
    }
    std::memset(work, static_cast<uint8_t>(job.back_color), static_cast<std::size_t>(cols));
}

// The standard palette in 8 bits, entry 0 showing the background colour and
// entry 32 black, as the screen shows it after a standard palette load.
void fill_standard_screen_palette(const JobContext& job, ScreenHeader& screen) {
    for (int i = 0; i < 256; ++i) {
        Rgb c = standard_palette_6bit(i);
        screen.palette[static_cast<std::size_t>(i) * 3] = dac_to_8bit(c.red);
        screen.palette[static_cast<std::size_t>(i) * 3 + 1] = dac_to_8bit(c.green);
        screen.palette[static_cast<std::size_t>(i) * 3 + 2] = dac_to_8bit(c.blue);
    }
    std::size_t background = static_cast<std::size_t>(background_entry(job.back_color) & 0xFF) * 3;
    std::copy_n(&screen.palette[background], 3, &screen.palette[0]);
    std::fill_n(&screen.palette[32 * 3], 3, uint8_t{0});
}

}  // namespace

int16_t select_reader(JobContext& job, ImageHeader& image) { return select_reader_from(job, image, false); }

void view_job(JobContext& job) { run_view(job, false); }

void view_job_short(JobContext& job) { run_view(job, true); }

void output_line(int16_t row, const PixelRect& window, const ImageHeader& image, const ScreenHeader& screen,
                 const uint8_t* line, int plane_stride, int pitch, const JobContext& job) {
    if (job.mem_mode == mem_write_image) {
        mem_image_write_row(static_cast<int16_t>(row - window.top), job, window, screen, line, plane_stride);
        return;
    }
    int16_t target = image.bottom_up ? static_cast<int16_t>(window.top + window.bottom - row) : row;
    RowRun run{target, window.left, window.right};
    int exchange = is_256_colour_mode(job.mode) ? job.back_color : 0;
    write_screen_row(job.mode, run, line, plane_stride, pitch, exchange);
}

void fill_background(const PixelRect& window, const ImageHeader& image, const ScreenHeader& screen, uint8_t* work,
                     int pitch, JobContext& job) {
    fill_line(work, screen, job, window.cols);
    int plane_stride = (window.cols + 7) / 8 + 1;
    int16_t saved = job.back_color;
    job.back_color = 0;
    ImageHeader top_down = image;
    top_down.bottom_up = 0;
    for (int16_t row = window.top; row <= window.bottom; ++row)
        output_line(row, window, top_down, screen, work, plane_stride, pitch, job);
    job.back_color = saved;
}

void clear_job(JobContext& job) {
    JobRecords records;
    if (!open_job(job, records)) return;
    ImageHeader* image = records.image.get();
    ScreenHeader* screen = records.screen.get();
    PixelRect& window = records.window;
    fill_standard_screen_palette(job, *screen);
    BlockBuffer work = block_buffer(static_cast<uint32_t>(std::max(3 * window.cols, 4 * ((window.cols + 7) / 8 + 1))));
    if (!work) {
        job.result = rc_memory;
        return;
    }
    {
        PointerOffScope pointer_off;
        reset_banks_for(job.mode);
        fill_background(window, *image, *screen, work.get(), screen->width, job);
    }
    reset_banks_for(job.mode);
}

void pan_view(JobContext& job) {
    int16_t column = 0;
    int16_t row = 0;
    int16_t bytes_per_row = static_cast<int16_t>((job.win_right + 1) / 8);
    // The panning page's mode is one of the planar modes the parser allows.
    const ModeDescriptor* pan_screen = mode_descriptor(job.mode);
    const ModeDescriptor& screen = pan_screen ? *pan_screen : *mode_descriptor(fallback_pan_mode);
    int16_t right_limit = static_cast<int16_t>(std::max(job.win_right - screen.width, 0));
    int16_t bottom_limit = static_cast<int16_t>(std::max(job.win_bottom - screen.height, 0));
    for (;;) {
        KeyPress key = read_key();
        switch (key.scan) {
            case machine::scan::home: row = static_cast<int16_t>(std::max(row - pan_page_step, 0)); break;
            case machine::scan::up: row = static_cast<int16_t>(std::max(row - pan_step, 0)); break;
            case machine::scan::left: column = static_cast<int16_t>(std::max(column - pan_step, 0)); break;
            case machine::scan::right:
                column = static_cast<int16_t>(std::min(column + pan_step, int(right_limit)));
                break;
            case machine::scan::end:
                row = static_cast<int16_t>(std::min(row + pan_page_step, int(bottom_limit)));
                break;
            case machine::scan::down: row = static_cast<int16_t>(std::min(row + pan_step, int(bottom_limit))); break;
            default:
                set_logical_page(screen.width, screen.height);
                job.key_ascii = key.ascii;
                job.key_scan = key.scan;
                return;
        }
        set_display_start(column, row, bytes_per_row);
    }
}

}  // namespace engine
