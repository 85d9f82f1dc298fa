// QV_PRANY: one picture, from a file or from the screen, to the printer.
#include "engine/jobs/print_pipeline.h"

#include <algorithm>

#include "engine/base/blocks.h"
#include "engine/base/file_window.h"
#include "engine/base/keyboard.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/jobs/mouse_command.h"
#include "engine/jobs/readers.h"
#include "engine/display/screen_capture.h"
#include "engine/print/page_geometry.h"
#include "engine/print/print_options.h"
#include "engine/print/raster.h"
#include "engine/print/reduced_print_size.h"
#include "engine/print/turned_raster.h"
#include "engine/readers/dcx.h"

namespace engine {
namespace {

const PrintDriver* driver_override = nullptr;

const PrintDriver& job_driver(int16_t driver) { return driver_override ? *driver_override : driver_for(driver); }

// White paper in the grey and the red, green, blue printer rows.
constexpr uint8_t blank_sample = 0xFF;

// Where the rows of a job come from: a started reader or the screen.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool read(int16_t row, std::span<uint8_t> line) = 0;
    // The rows came, but from data that ended early.
    virtual bool ended_early() const { return false; }
};

class FileRows final : public RowSource {
public:
    explicit FileRows(const Reader* reader) : reader_(reader) {}
    ~FileRows() override {
        if (reader_) reader_->finish();
    }
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;
    bool read(int16_t row, std::span<uint8_t> line) override { return reader_->read_line(row, line) != 0; }
    bool ended_early() const override { return reader_->data_ended_early(); }

private:
    const Reader* reader_;
};

class ScreenRows final : public RowSource {
public:
    bool read(int16_t row, std::span<uint8_t> line) override { return read_screen_row(row, line); }
};

// The raster preparation's maps live until the job ends.
struct MapsScope {
    MapsScope() = default;
    ~MapsScope() { free_maps(); }
    MapsScope(const MapsScope&) = delete;
    MapsScope& operator=(const MapsScope&) = delete;
};

// The output device stays open from its opening to the job's end; then the
// job's answer says whether its output reached the device.
class OutputScope {
public:
    explicit OutputScope(int16_t& result) : result_(result) {}
    ~OutputScope() {
        output_reset();
        result_ = output_outcome(result_);
    }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    int16_t& result_;
};

// The records of one job besides the PrintJob itself.
struct JobRecords {
    BlockObject<ImageHeader> picture = block_new<ImageHeader>();
    BlockObject<PageHeader> page = block_new<PageHeader>();
    BlockObject<PixelRect> placement = block_new<PixelRect>();
    BlockObject<PixelRect> scaled = block_new<PixelRect>();
    BlockObject<PixelRect> kept = block_new<PixelRect>();
    bool complete() const { return picture && page && placement && scaled && kept; }
};

bool stop_for_verify(const PrintJob& job) { return job.result != rc_ok && job.verify; }

// The reader that accepts the job's file, in identification order; nullptr for none.
const Reader* identify(const PrintJob& job, ImageHeader& picture) {
    for (const Reader& reader : identification_order()) {
        picture.clear_for_probe();
        if (reader_accepts(reader, job.file_name.view(), picture)) return &reader;
    }
    return nullptr;
}

// The rows' memory for one job: the source row, the printer row and, for
// PostScript (`hex_bytes` above 0), the hex line.
struct RowBuffers {
    bool allocate(uint32_t source_bytes, uint32_t printer_bytes, uint32_t hex_bytes) {
        source = block_buffer(source_bytes);
        printer = block_buffer(printer_bytes);
        if (hex_bytes > 0) hex = block_buffer(hex_bytes);
        if (!source || !printer || (hex_bytes > 0 && !hex)) return false;
        source_row = std::span<uint8_t>(source.get(), source_bytes);
        printer_row = std::span<uint8_t>(printer.get(), printer_bytes);
        hex_line = std::span<uint8_t>(hex.get(), hex_bytes);
        return true;
    }

    BlockBuffer source;
    BlockBuffer printer;
    BlockBuffer hex;
    std::span<uint8_t> source_row;
    std::span<uint8_t> printer_row;
    std::span<uint8_t> hex_line;
};

// Steps shared by the file and the screen job from the maps to the page end.
class PrintRun {
public:
    PrintRun(PrintJob& job, JobRecords& records) : job_(job), r_(records) {}

    // Builds the maps and shrinks the placement to the scaled picture.
    bool prepare() {
        PixelRect& placement = *r_.placement;
        if (!prepare_maps(job_, placement, *r_.scaled, *r_.picture, *r_.page)) return fail(rc_memory);
        placement.right = static_cast<int16_t>(placement.left + r_.scaled->cols - 1);
        placement.bottom = static_cast<int16_t>(placement.top + r_.scaled->rows - 1);
        placement.rows = r_.scaled->rows;
        placement.cols = r_.scaled->cols;
        *r_.kept = placement;
        samples_ = placement;
        if (is_postscript(job_.driver) && !job_.dpi_given) {
            // One sample per source pixel, at most one per dot of the
            // placement; the PostScript header scales.
            if (!prepare_sample_maps(job_, placement, samples_, *r_.picture, *r_.page)) return fail(rc_memory);
            own_resolution_ = true;
        }
        return true;
    }

    // Opens the output, sends the header, the rows (in a source row of
    // `line_bytes`) and the page's end.
    void print(RowSource& rows, uint32_t line_bytes, bool reverse_rows, bool bottom_up) {
        if (!output_open(job_.output_name.view())) {
            fail(rc_output);
            return;
        }
        OutputScope output(job_.result);
        output_raw(true);
        const PrintDriver& driver = job_driver(job_.driver);
        const bool sent = is_colour_ink_jet(job_.driver) && landscape_across_sheet(job_)
                              ? send_turned_rows(driver, rows, line_bytes, reverse_rows)
                              : send_rows(driver, rows, line_bytes, reverse_rows, bottom_up);
        if (!sent) return;  // no room for the rows: the page is not ended
        driver.driver_trailer(job_);
        if (job_.eject) driver.driver_page_end(job_);
        if (driver.driver_closing) driver.driver_closing(job_);
        // Last, so that the closing sequence ends this spooler job, not the next.
        if (job_.flush_network) output_flush_network();
    }

private:
    // The header and the rows as the page lies; false when memory ran out.
    bool send_rows(const PrintDriver& driver, RowSource& rows, uint32_t line_bytes, bool reverse_rows, bool bottom_up) {
        driver.driver_header(job_, *r_.kept, samples_, *r_.picture);
        RowBuffers buffers;
        if (!allocate_row_buffers(buffers, line_bytes)) return fail(rc_memory);

        const int32_t total = samples_.rows;
        const int32_t first = rows_in_top_strip(bottom_up);
        const PixelRect& convert_placement = own_resolution_ ? samples_ : *r_.kept;
        for (int32_t n = first; n < total; ++n) {
            const int32_t r = reverse_rows ? total - 1 - (n - first) : n;
            if (stopped_by_esc()) return true;
            if (output_state() != OutputState::intact) break;  // lost: nothing more to send
            std::fill(buffers.printer_row.begin(), buffers.printer_row.end(), uint8_t{0});
            if (!rows.read(source_row(r), buffers.source_row)) {
                // The picture's data end here: the rows printed stay, and the
                // page is ended as after Esc.
                job_.result = rc_read_error;
                if (is_postscript(job_.driver))
                    complete_image(driver, total - n, buffers.printer_row, buffers.hex_line);
                return true;
            }
            convert_row(buffers.source_row, buffers.printer_row, *r_.picture, convert_placement, job_);
            driver.driver_row(job_, buffers.printer_row, buffers.hex_line);
        }
        if (rows.ended_early()) job_.result = rc_read_error;
        return true;
    }

    // The source row holds what the reader (or the screen) delivers for this
    // picture, the printer row a row of samples as convert_row leaves it.
    bool allocate_row_buffers(RowBuffers& buffers, uint32_t line_bytes) const {
        const uint32_t cols = static_cast<uint32_t>(std::max<int32_t>(samples_.cols, 0));
        const uint32_t printer_bytes = static_cast<uint32_t>((job_.output_bits + 7) / 8) * std::max<uint32_t>(cols, 1);
        const uint32_t hex_bytes = is_postscript(job_.driver) ? cols * 2 + 4 : 0;
        return buffers.allocate(std::max<uint32_t>(line_bytes, 1), printer_bytes, hex_bytes);
    }

    // Rows of the placement above the printer's unprintable top strip are
    // left out; none for PostScript at the picture's own resolution or for a
    // picture stored bottom row first.
    int32_t rows_in_top_strip(bool bottom_up) const {
        if (own_resolution_ || bottom_up) return 0;
        return std::max<int32_t>(0, int32_t{job_.dpi} * job_.top_margin / 100 - r_.kept->top);
    }

    // A landscape page on a colour ink jet: the rows are converted on the
    // landscape page, gathered whole and sent turned onto the portrait sheet,
    // whose unprintable strips are left out then. False when memory ran out.
    bool send_turned_rows(const PrintDriver& driver, RowSource& rows, uint32_t line_bytes, bool reverse_rows) {
        const PixelRect& landscape = *r_.kept;
        const PixelRect sheet = turned_onto_sheet(landscape, int32_t{job_.dpi} * job_.paper_width / 10);

        PrintJob on_page = job_;  // the landscape page has no strips of its own
        on_page.left_margin = on_page.top_margin = 0;
        RowBuffers buffers;
        TurnedRaster raster;
        const auto sheet_row_bytes = static_cast<uint32_t>(std::max<int16_t>(sheet.cols, 1));
        if (!buffers.allocate(std::max<uint32_t>(line_bytes, 1), sheet_row_bytes, 0) ||
            !raster.allocate(landscape.rows, landscape.cols))
            return fail(rc_memory);
        // Only once the whole page has its memory: a job that cannot have it
        // sends the printer nothing.
        driver.driver_header(job_, sheet, sheet, *r_.picture);

        // Row n of the raster is the n-th row in printing order (a bottom-up
        // picture's rows are taken last first).
        const int32_t total = landscape.rows;
        for (int32_t n = 0; n < total; ++n) {
            const int32_t r = reverse_rows ? total - 1 - n : n;
            if (stopped_by_esc()) return true;
            if (!rows.read(source_row(r), buffers.source_row)) {
                job_.result = rc_read_error;  // the rows read stay; the rest is blank paper
                break;
            }
            convert_row(buffers.source_row, raster.row(n), *r_.picture, landscape, on_page);
        }
        if (job_.result != rc_read_error && rows.ended_early()) job_.result = rc_read_error;

        const int32_t skip_cols = std::max(0, int32_t{job_.dpi} * job_.left_margin / 100 - sheet.left);
        const int32_t skip_rows = std::max(0, int32_t{job_.dpi} * job_.top_margin / 100 - sheet.top);
        const std::span<uint8_t> printer_row =
            buffers.printer_row.first(static_cast<std::size_t>(std::max(0, sheet.cols - skip_cols)));
        for (int32_t j = skip_rows; j < sheet.rows; ++j) {
            if (stopped_by_esc() || output_state() != OutputState::intact) break;
            raster.sheet_row(j, skip_cols, printer_row);
            driver.driver_row(job_, printer_row, {});
        }
        return true;
    }

    // Esc stops the rows; with /V the job answers 20.
    bool stopped_by_esc() {
        if (!esc_pressed()) return false;
        if (job_.verify) job_.result = rc_user_abort;
        return true;
    }

    // A PostScript image takes every sample its header announced before the
    // page's end is read as a program again, so the rows not printed go out
    // blank (never more than the placement has dots).
    void complete_image(const PrintDriver& driver, int32_t rows_left, std::span<uint8_t> printer_row,
                        std::span<uint8_t> hex_line) {
        std::fill(printer_row.begin(), printer_row.end(), blank_sample);
        for (int32_t n = 0; n < rows_left; ++n) driver.driver_row(job_, printer_row, hex_line);
    }

    bool fail(int16_t code) {
        job_.result = code;
        return false;
    }

    PrintJob& job_;
    JobRecords& r_;
    PixelRect samples_{};
    bool own_resolution_ = false;
};

void file_job(PrintJob& job) {
    JobRecords records;
    if (!records.complete()) {
        job.result = rc_memory;
        return;
    }
    if (!set_window(job.file_offset, job.file_length)) {
        job.result = rc_window;
        return;
    }
    ImageHeader& picture = *records.picture;
    const Reader* reader = identify(job, picture);
    if (!reader) {
        if (!eps_probe(job.file_name.view())) {
            job.result = rc_not_found;
            return;
        }
        check_rotation(job.rotation, job.result);
        page_geometry(job, *records.placement, *records.page);
        if (stop_for_verify(job)) return;
        eps_copy(job, *records.placement);
        return;
    }
    if (job.is_dcx) picture.source_width = picture.source_height = 200;
    clip_crop(picture, job);
    page_geometry(job, *records.placement, *records.page);
    if (stop_for_verify(job)) return;

    offer_reduced_size(*reader, job, *records.placement, picture, *records.page);
    MapsScope maps;
    PrintRun run(job, records);
    if (!run.prepare()) return;

    const StartResult start = start_reader(reader, job.file_name.view(), job.tiff_fix != 0);
    if (!start) {
        job.result = start.code();
        return;
    }
    FileRows rows(reader);
    const bool bottom_up = picture.bottom_up != 0;
    run.print(rows, reader->line_size(picture), is_colour_ink_jet(job.driver) && bottom_up, bottom_up);
}

void screen_job(PrintJob& job) {
    JobRecords records;
    if (!records.complete()) {
        job.result = rc_memory;
        return;
    }
    page_geometry(job, *records.placement, *records.page);
    ImageHeader& picture = *records.picture;
    if (!describe_current_screen(job.screen_mode, job.adapter, picture)) {
        job.result = rc_reader_start;
        return;
    }
    // Screen rows arrive one pixel per byte, also in 16-colour modes.
    if (picture.bits_per_pixel == 4) picture.bits_per_pixel = 8;
    clip_crop(picture, job);
    if (stop_for_verify(job)) return;

    PointerOffScope pointer_off;  // the pointer is not part of the picture
    MapsScope maps;
    PrintRun run(job, records);
    if (!run.prepare()) return;
    ScreenRows rows;
    run.print(rows, screen_row_size(picture), false, false);
}

}  // namespace

void override_print_driver(const PrintDriver* driver) { driver_override = driver; }

namespace {

// A title names only the job it was given for: a later job on the printer's
// stream (a text page, a page end) opens no spooler job under its name.
struct JobTitleScope {
    JobTitleScope() = default;
    JobTitleScope(const JobTitleScope&) = delete;
    JobTitleScope& operator=(const JobTitleScope&) = delete;
    ~JobTitleScope() { output_job_title({}); }
};

}  // namespace

int16_t print_any(std::string_view command) {
    BlockObject<PrintJob> job = block_new<PrintJob>();
    if (!job) return rc_memory;
    parse_print_switches(*job, command);
    // Neither a driver outside 0..5, a resolution of 0 dots or less, nor an
    // output name too long for its field prints anything.
    if (job->driver < 0 || job->driver > 5 || job->dpi <= 0 || job->name_refused) return rc_switch;
    if (stop_for_verify(*job)) return job->result;
    output_job_language(is_postscript(job->driver));
    const JobTitleScope title_for_this_job_only;

    if (job->print_screen) {
        screen_job(*job);
        return job->result;
    }
    if (!set_window(job->file_offset, job->file_length)) return rc_window;
    output_job_title(job->file_name.view());
    DcxPage page{job->file_offset, job->file_length, 0};
    if (dcx_find_page(job->file_name.view(), job->page_number, &page)) {
        job->is_dcx = 1;
        job->file_offset = page.start;
        job->file_length = page.length;
    }
    file_job(*job);
    return job->result;
}

}  // namespace engine
