/*
 * Runs libjpeg over a file in a session that turns the library's fatal errors into false results.
 * A session is opened, which reads the header, then begun at a scale and colour form, read row by
 * row and closed. Pictures of several scans are first gathered whole as coefficients, others are
 * decoded as their rows are asked for. Callbacks note lost data in the session, where the caller
 * finds which scan broke and can begin again with an earlier last scan.
 */
#include "engine/readers/jpeg_library.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

// Crafted progressive files can hold endless scans of nothing.
constexpr int most_scans = 500;

// Static, because the library goes on reading from it after the callback has returned.
const JOCTET end_of_image[] = {0xFF, JPEG_EOI};

JpegSession& session_of(j_common_ptr info) { return *static_cast<JpegSession*>(info->client_data); }

// The library requires that this never returns. The jump lands in the latest setjmp, which is
// valid only while the function that called it is still running, so each entry point that can fail
// sets its own. Frames jumped over must hold no objects with destructors to run.
[[noreturn]] void error_exit(j_common_ptr info) {
    JpegSession& session = session_of(info);
    const int code = info->err->msg_code;
    session.out_of_memory = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    std::longjmp(session.exit_point, 1);
}

// Warnings that mean pixels were lost; the others (stray bytes between
// markers and the like) are common in good pictures.
void emit_message(j_common_ptr info, int level) {
    if (level >= 0) return;
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC: {
            JpegSession& session = session_of(info);
            session.damaged = true;
            auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
            // Only the first loss counts. Zero means no scan was lost, so a warning before any
            // scan has begun is recorded as scan 1.
            if (session.lost_scan == 0 && decompress->is_decompressor)
                session.lost_scan = std::max(decompress->input_scan_number, 1);
            break;
        }
        default:
            break;
    }
}

void output_message(j_common_ptr) {}

void limit_scans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->is_decompressor && decompress->input_scan_number > most_scans) {
        // error_exit reads this code; as it is not one of the memory codes, the failure counts
        // against the picture and not the memory limit.
        info->err->msg_code = JERR_NOT_COMPILED;
        error_exit(info);
    }
}

void init_source(j_decompress_ptr) {}

// The end of the data gives an end-of-image marker, as the library's own
// sources do, and marks the picture damaged.
boolean fill_input_buffer(j_decompress_ptr info) {
    // The cast holds only while manager is the first member of JpegInput.
    JpegInput& input = *reinterpret_cast<JpegInput*>(info->src);
    std::size_t got = file_read(input.buffer, 1, input.buffer_size, input.file);
    if (got == 0) {
        session_of(reinterpret_cast<j_common_ptr>(info)).damaged = true;
        input.manager.next_input_byte = end_of_image;
        input.manager.bytes_in_buffer = sizeof end_of_image;
        return TRUE;
    }
    input.manager.next_input_byte = input.buffer;
    input.manager.bytes_in_buffer = got;
    return TRUE;
}

void skip_input_data(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    // With 100 bytes left and 250 to skip, one refill leaves 150 to step over. Past the end of the
    // file each refill supplies the two marker bytes, so the loop still finishes.
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        fill_input_buffer(info);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void term_source(j_decompress_ptr) {}

}  // namespace

bool jpeg_session_open(JpegSession& session, uint16_t file, uint8_t* buffer, uint32_t buffer_size,
                       long memory_limit) {
    // Wipes the results of an earlier run too, so a live session must be closed first and anything
    // needed from it, such as the last scan to use, kept elsewhere.
    std::memset(&session, 0, sizeof session);
    session.info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = error_exit;
    session.errors.emit_message = emit_message;
    session.errors.output_message = output_message;
    session.info.client_data = &session;
    if (setjmp(session.exit_point)) {
        session.failed = true;
        return false;
    }
    jpeg_create_decompress(&session.info);
    // Set before the header is read, so that closing frees the library's memory even when the
    // header turns out bad.
    session.created = true;
    session.info.mem->max_memory_to_use = memory_limit;
    session.progress.progress_monitor = limit_scans;
    session.info.progress = &session.progress;

    JpegInput& input = session.input;
    input.file = file;
    input.buffer = buffer;
    input.buffer_size = buffer_size;
    input.manager.init_source = init_source;
    input.manager.fill_input_buffer = fill_input_buffer;
    input.manager.skip_input_data = skip_input_data;
    input.manager.resync_to_restart = jpeg_resync_to_restart;
    input.manager.term_source = term_source;
    session.info.src = &input.manager;

    jpeg_save_markers(&session.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&session.info, TRUE) == JPEG_HEADER_OK;
}

// Also true of a baseline picture whose components come in separate scans.
bool jpeg_session_progressive(JpegSession& session) {
    return session.created && !session.failed && jpeg_has_multiple_scans(&session.info);
}

bool jpeg_session_begin(JpegSession& session, int scale_denominator, JpegOutput output, int last_scan) {
    if (!session.created || session.failed) return false;
    if (setjmp(session.exit_point)) {
        session.failed = true;
        return false;
    }
    jpeg_decompress_struct& info = session.info;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(scale_denominator);
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.out_color_space = output == JpegOutput::grey ? JCS_GRAYSCALE : output == JpegOutput::rgb ? JCS_RGB : JCS_CMYK;
    if (!jpeg_has_multiple_scans(&info)) return jpeg_start_decompress(&info) != 0;
    if (setjmp(session.exit_point)) {
        // A scan the library cannot read: the ones before it may still be shown.
        session.failed = true;
        // Running out of memory says nothing about the scan, so it is not marked lost and the
        // caller does not try again with fewer.
        if (session.lost_scan == 0 && !session.out_of_memory) session.lost_scan = info.input_scan_number;
        return false;
    }

    // Buffered-image mode: the scans go into the coefficients first, and
    // reading stops after scan `last_scan`, so that no later scan, not even
    // its start, changes what the rows show.
    info.buffered_image = TRUE;
    if (!jpeg_start_decompress(&info)) return false;
    for (;;) {
        const int status = jpeg_consume_input(&info);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) break;
        if (last_scan != 0 && status == JPEG_SCAN_COMPLETED && info.input_scan_number == last_scan) break;
        if (info.input_scan_number > most_scans) return false;
    }
    // If scan 5 breaks off, lost_scan is 5 and the caller begins anew with last_scan 4. That run
    // stops undamaged but short of the end of the input, and so still counts as ended early.
    session.ended_early = session.damaged || (last_scan != 0 && !jpeg_input_complete(&info));
    // The rows come from the coefficients as they are: no more input.
    session.damaged = false;
    return jpeg_start_output(&info, info.input_scan_number) != 0;
}

int jpeg_session_complete_scans(const JpegSession& session) {
    if (session.lost_scan != 0) return session.lost_scan - 1;
    return session.created ? session.info.input_scan_number : 0;
}

// Shows the gathered coefficients again from the first row without reading the file. A run stopped
// at last_scan has not reached the end of the input, so it is refused here and the caller must
// open the file afresh.
bool jpeg_session_rewind(JpegSession& session) {
    jpeg_decompress_struct& info = session.info;
    // Finishing an output pass before the input's end would read on.
    if (!session.created || session.failed || !info.buffered_image || !jpeg_input_complete(&info)) return false;
    if (setjmp(session.exit_point)) {
        session.failed = true;
        return false;
    }
    jpeg_finish_output(&info);
    return jpeg_start_output(&info, info.input_scan_number) != 0;
}

bool jpeg_session_row(JpegSession& session, uint8_t* row) {
    if (!session.created || session.failed) return false;
    if (setjmp(session.exit_point)) {
        session.failed = true;
        return false;
    }
    if (session.info.output_scanline >= session.info.output_height) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&session.info, rows, 1) == 1;
}

// May be called again without harm. The file and buffer stay the caller's, and the notes on damage
// and lost scans remain readable until the next open.
void jpeg_session_close(JpegSession& session) {
    if (session.created) jpeg_destroy_decompress(&session.info);
    session.created = false;
}

}  // namespace engine
