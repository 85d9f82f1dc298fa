#include "engine/jobs/view_pipeline.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "engine/base/blocks.h"
#include "engine/base/file_window.h"
#include "engine/base/keyboard.h"
#include "engine/base/output_device.h"
#include "engine/base/palettes.h"
#include "engine/base/reader.h"
#include "engine/base/result_codes.h"
#include "engine/jobs/memory_images.h"
#include "engine/jobs/mouse_command.h"
#include "engine/jobs/readers.h"
#include "engine/jobs/reduced_size.h"
#include "engine/jobs/validation.h"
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

// A work line for `cols` pixels built whole: three bytes a pixel, or four
// planes each with its spare byte.
uint32_t row_work_bytes(int16_t cols) {
    const auto count = static_cast<uint32_t>(std::max<int16_t>(cols, 1));
    return std::max(3 * count, four_plane_bytes(bit_plane_bytes(static_cast<int32_t>(count))));
}

// A 4-bit picture's planes are also copied whole into a work line.
uint32_t work_buffer_size(const ImageHeader& image, const PixelRect& window) {
    uint32_t size = row_work_bytes(window.cols);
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
    bool incomplete() const { return incomplete_ || (reader_ && reader_->data_ended_early()); }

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

// The reader's line and the conversion's two work lines, held while the rows
// are drawn. The line starts blank: a row the reader cannot deliver is drawn
// from what the buffer holds, not from whatever the pool handed out.
class RowBuffers {
public:
    RowBuffers(uint32_t line_bytes, uint32_t work_bytes)
        : line_(block_buffer(line_bytes)), work1_(block_buffer(work_bytes)), work2_(block_buffer(work_bytes)),
          line_bytes_(line_bytes), work_bytes_(work_bytes) {
        if (line_) std::fill_n(line_.get(), line_bytes_, uint8_t{0});
    }
    explicit operator bool() const { return line_ && work1_ && work2_; }
    std::span<uint8_t> line() const { return {line_.get(), line_bytes_}; }
    std::span<uint8_t> work1() const { return {work1_.get(), work_bytes_}; }
    std::span<uint8_t> work2() const { return {work2_.get(), work_bytes_}; }

private:
    BlockBuffer line_;
    BlockBuffer work1_;
    BlockBuffer work2_;
    uint32_t line_bytes_;
    uint32_t work_bytes_;
};

// The picture must not draw over the pointer; it comes back, rebuilt for the
// new mode, once the picture is drawn. The early exits before the drawing
// loop leave it off: the screen may then be half set up, with no mode to
// rebuild the pointer for, and the caller's next " /on " brings it back.
bool switch_pointer_off() {
    const bool was_on = mouse_pointer_shown();
    if (was_on) mouse_command(" /off ");
    return was_on;
}

// The job's choices the picture found settles: the memory image's size, the
// palette a screen too shallow for the picture needs, the crop. False when
// the job ends here (no reader, or a correction under /V).
bool fit_job_to_picture(JobContext& job, int16_t format, ImageHeader& image, ScreenHeader& screen) {
    if (format == 0 && (!job.graphics_only || job.palette_mode == palette_of_picture)) {
        job.result = rc_not_found;
        return false;
    }
    if (job.mem_mode == mem_write_image && job.scale_mode == scale_size_to_size) {
        screen.width = std::min(screen.width, image.width);
        screen.height = std::min(screen.height, image.height);
    }
    if (job.is_dcx) image.source_width = image.source_height = 200;
    const int bits = image.bits_per_pixel;
    if ((bits == 8 && screen.bits_per_pixel == 4) || (bits >= 16 && screen.bits_per_pixel < 16))
        job.palette_mode = palette_standard;
    if (format == 0) return true;
    validate_crop(job, image);
    return job.result == rc_ok || !job.verify;
}

// The window of the panning page, the whole logical page the picture is drawn
// on; returns its row length in pixels.
int open_panning_page(JobContext& job, PixelRect& window) {
    window.top = window.left = 0;
    const PanPage page = job.pan_wide ? horizontal_pan_page : vertical_pan_page;
    window.right = static_cast<int16_t>(page.width - 1);
    window.bottom = static_cast<int16_t>(page.height - 1);
    window.rows = static_cast<int16_t>(window.bottom + 1);
    window.cols = static_cast<int16_t>(window.right + 1);
    job.win_right = window.right;
    job.win_bottom = window.bottom;
    set_logical_page(window.cols, window.rows);
    return window.cols;
}

// Every row of the window, read, converted and written; false when Esc
// stopped the drawing.
bool draw_rows(JobContext& job, const RowTarget& target, const ImageHeader& image, const RowBuffers& buffers,
               RunningReader& reader, bool short_pipeline) {
    const PixelRect& window = target.window;
    const std::span<const int16_t> row_map = conversion_row_map();
    for (int16_t row = window.top; row <= window.bottom; ++row) {
        if (esc_pressed()) {
            if (job.verify || (job.mem_mode == mem_write_image && !short_pipeline)) job.result = rc_user_abort;
            return false;
        }
        const auto index = static_cast<std::size_t>(row - window.top);
        reader.read_line(index < row_map.size() ? row_map[index] : int16_t{0}, buffers.line());
        const ConvertedLine converted =
            convert_line(buffers.line(), buffers.work1(), buffers.work2(), image, window, job, target.screen);
        output_line(job, target, row, converted);
    }
    return true;
}

// The drawn picture's result and what it leaves behind.
void finish_drawing(JobContext& job, bool rows_missing, bool pointer_was_on) {
    // What decoded is drawn, but a picture with rows that could not be read
    // is no success, in the view as in the print.
    if (rows_missing) job.result = rc_read_error;
    // An image cut short by Esc, or by the picture's end, is of no use, and
    // its name is not returned.
    if (job.mem_mode == mem_write_image && (job.result == rc_user_abort || job.result == rc_read_error)) {
        mem_image_release(job.mem_name.view());
        job.mem_name.clear();
    }
    if (job.mem_mode == mem_release_shown) mem_image_release(job.file_name.view());
    if (pointer_was_on) mouse_command(" /on ");
    reset_banks_for(job.mode);
}

bool fail_for_memory(JobContext& job) {
    job.result = rc_memory;
    return false;
}

// True when the picture was drawn as far as its data go but not whole (13).
bool draw_picture(JobContext& job, bool short_pipeline) {
    JobRecords records;
    if (!open_job(job, records)) return false;
    ImageHeader& image = *records.image;
    ScreenHeader& screen = *records.screen;
    PixelRect& window = records.window;
    const bool pointer_was_on = switch_pointer_off();
    const int16_t format = select_reader_from(job, image, short_pipeline);
    if (!fit_job_to_picture(job, format, image, screen)) return false;
    JobFont font(job);
    if (!font.load() || !prepare_screen(job, image, screen) || job.graphics_only) return false;
    const int pitch = job.pan_mode != pan_none ? open_panning_page(job, window) : screen.width;

    const Reader* reader = reader_for_format(format);
    if (reader) offer_reduced_size(*reader, job, window, image, screen);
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
    if (!prepare_conversion(job, window, size, image, screen)) return fail_for_memory(job);
    const RowBuffers buffers(reader->line_size(image),
                             std::max(work_buffer_size(image, window), work_buffer_size(image, asked_window)));
    if (!buffers || (job.mem_mode == mem_write_image && !mem_image_create(job, window, image, screen)))
        return fail_for_memory(job);

    reset_banks_for(job.mode);
    if (job.clear_window) fill_background(job, asked_window, screen, pitch, buffers.work1());
    const RowTarget target{window, screen, pitch, image.bottom_up != 0};
    const bool drawn_through = draw_rows(job, target, image, buffers, started, short_pipeline);
    finish_drawing(job, drawn_through && started.incomplete(), pointer_was_on);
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

// A row of the background colour; `work` holds row_work_bytes(cols).
void fill_line(std::span<uint8_t> work, const ScreenHeader& screen, const JobContext& job, int cols) {
    const int depth = screen.bits_per_pixel;
    const int entry = job.back_color >= 256 ? job.back_color - 256 : job.back_color;
    const auto count = static_cast<std::size_t>(cols);
    if (depth == 4) {
        const std::size_t stride = bit_plane_bytes(cols) + 1;
        for (std::size_t plane = 0; plane < 4; ++plane) {
            const uint8_t bits = (job.back_color >> plane) & 1 ? 0xFF : 0x00;
            std::fill_n(work.subspan(plane * stride, stride).begin(), stride, bits);
        }
        return;
    }
    if (depth == 15 || depth == 24) {
        const uint8_t* rgb = &screen.palette[static_cast<std::size_t>(entry & 0xFF) * 3];
        auto word = static_cast<uint16_t>((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3));
        for (std::size_t x = 0; x < count; ++x) {
            if (depth == 15) {
                work[2 * x] = static_cast<uint8_t>(word);
                work[2 * x + 1] = static_cast<uint8_t>(word >> 8);
            } else {
                std::copy_n(rgb, 3, work.subspan(3 * x, 3).begin());
            }
        }
        return;
    }
    std::fill_n(work.first(count).begin(), count, static_cast<uint8_t>(job.back_color));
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

void output_line(const JobContext& job, const RowTarget& target, int16_t row, const ConvertedLine& line) {
    const PixelRect& window = target.window;
    if (job.mem_mode == mem_write_image) {
        mem_image_write_row(static_cast<int16_t>(row - window.top), job, window, target.screen, line.pixels,
                            line.plane_stride);
        return;
    }
    int16_t screen_row = target.bottom_up ? static_cast<int16_t>(window.top + window.bottom - row) : row;
    RowRun run{screen_row, window.left, window.right};
    int exchange = is_256_colour_mode(job.mode) ? job.back_color : 0;
    write_screen_row(job.mode, run, line.pixels, line.plane_stride, target.pitch, exchange);
}

void fill_background(JobContext& job, const PixelRect& window, const ScreenHeader& screen, int pitch,
                     std::span<uint8_t> work) {
    if (work.size() < row_work_bytes(window.cols)) return;
    fill_line(work, screen, job, window.cols);
    const ConvertedLine background{work, static_cast<int16_t>(bit_plane_bytes(window.cols) + 1)};
    const RowTarget target{window, screen, pitch, false};
    int16_t saved = job.back_color;
    job.back_color = 0;
    for (int16_t row = window.top; row <= window.bottom; ++row) output_line(job, target, row, background);
    job.back_color = saved;
}

void clear_job(JobContext& job) {
    JobRecords records;
    if (!open_job(job, records)) return;
    ScreenHeader& screen = *records.screen;
    const PixelRect& window = records.window;
    fill_standard_screen_palette(job, screen);
    const uint32_t work_bytes = row_work_bytes(window.cols);
    BlockBuffer work = block_buffer(work_bytes);
    if (!work) {
        job.result = rc_memory;
        return;
    }
    {
        PointerOffScope pointer_off;
        reset_banks_for(job.mode);
        fill_background(job, window, screen, screen.width, std::span<uint8_t>(work.get(), work_bytes));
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
