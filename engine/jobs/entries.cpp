/*
 * Turns one argument string into a call on the view, identify, memory, mouse or print code and
 * packs the outcome into an answer string. The view and identify paths copy the argument into a
 * block, parse it into a JobContext, set the file window, look for a container page where the kind
 * asks for one, and then run the job or probe the readers. That order matters, because later steps
 * read what earlier ones left in the job. Answers built here begin with a two-digit result code.
 * The table at the end lets a caller find an entry by its text name.
 */
#include "engine/jobs/entries.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/blocks.h"
#include "engine/base/file_window.h"
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"
#include "engine/base/output_device.h"
#include "engine/base/result_codes.h"
#include "engine/base/video_modes.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/memory_images.h"
#include "engine/jobs/mouse_command.h"
#include "engine/jobs/print_pipeline.h"
#include "engine/jobs/readers.h"
#include "engine/jobs/view_pipeline.h"
#include "engine/display/adapter_report.h"
#include "engine/display/video_mode.h"
#include "engine/print/laserjet.h"
#include "engine/print/page_end.h"
#include "engine/print/ps_text.h"
#include "engine/readers/dcx.h"
#include "machine/ascii.h"

namespace engine {
namespace {

// Argument buffer of the view, identify, memory and mouse entries.
constexpr uint32_t argument_buffer_size = 256;
// Print command strings are held in 128 bytes; longer ones are cut to 127.
constexpr std::size_t max_print_command = 127;

std::string code_only(int code) { return two_digit(code); }

// The argument copied into its own block, as the entries hold it.
struct Argument {
    // Owns the bytes that `text` points into, so the view must not be used once this block is
    // gone.
    BlockBuffer buffer;
    std::string_view text;
};

// The caller must have refused overlong text first: 255 characters and the closing zero fill the
// 256-byte block exactly. A result whose `buffer` is empty means the block could not be had, and
// its `text` is then empty too.
Argument copy_argument(std::string_view arg) {
    Argument copy{block_buffer(argument_buffer_size), {}};
    if (!copy.buffer) return copy;
    // An empty view may have no data at all.
    if (!arg.empty()) std::memcpy(copy.buffer.get(), arg.data(), arg.size());
    copy.buffer[arg.size()] = 0;
    copy.text = std::string_view(reinterpret_cast<const char*>(copy.buffer.get()), arg.size());
    return copy;
}

// Exactly 255 characters still pass; 256 do not.
bool too_long(std::string_view arg) { return arg.size() > max_command_length; }

// Narrows the job's file window to one page when the file is a DCX container.
void find_dcx_page(JobContext& job) {
    // The search starts from the job's current window. When it finds no container the job is left
    // as it was, so a plain file goes on with its own offset and length.
    DcxPage page{job.file_offset, job.file_length, 0};
    if (!dcx_find_page(job.file_name.view(), job.page_number, &page)) return;
    job.is_dcx = 1;
    job.file_offset = page.start;
    job.file_length = page.length;
}

// `any` and `dcx` search for a container page, `pcx` does not, and `clear` works without a file
// window.
enum class ViewKind { any, pcx, dcx, clear };

EntryResult view_entry(std::string_view arg, ViewKind kind) {
    auto job = block_new<JobContext>();
    if (!job) return code_only(rc_memory);
    // An overlong argument is a switch error, but only if an argument block could have been had; a
    // memory shortage is reported in preference.
    if (too_long(arg)) {
        BlockBuffer probe = block_buffer(argument_buffer_size);
        return code_only(probe ? rc_switch : rc_memory);
    }
    {
        // The inner scope gives the argument block back before the job runs, so nothing after it
        // may use `argument.text`.
        Argument argument = copy_argument(arg);
        if (!argument.buffer) return code_only(rc_memory);
        job->result = rc_ok;
        parse_command(*job, argument.text);
    }
    // A bad switch ends the job here only under /V. Otherwise the job runs on and its code stays
    // in `result` for the answer.
    if (job->result != rc_ok && job->verify) return code_only(job->result);

    // The window has to be set before the container search, which starts from the same offset and
    // length.
    if (kind != ViewKind::clear && !set_window(job->file_offset, job->file_length)) return code_only(rc_window);
    if (kind == ViewKind::any || kind == ViewKind::dcx) find_dcx_page(*job);

    switch (kind) {
        case ViewKind::any: view_job(*job); break;
        case ViewKind::pcx:
        case ViewKind::dcx: view_job_short(*job); break;
        case ViewKind::clear: clear_job(*job); break;
    }

    std::string answer = code_only(job->result);
    // A job that failed has no keys or memory image to report. An unknown
    // switch stops no job without /V: that job ran, and its memory image
    // must be named to be freed.
    bool job_ran = job->result == rc_ok || is_correction(job->result) || job->result == rc_switch;
    // Only `any` and `pcx` report more than the code. Key ASCII 13 with scan code 28 gives
    // "00013028"; a job that wrote extended memory handle 12 gives "00?00012".
    if (job_ran && (kind == ViewKind::any || kind == ViewKind::pcx)) {
        if (job->mem_mode == mem_write_image)
            answer += job->mem_name.view();
        else
            answer += three_digit(job->key_ascii) + three_digit(job->key_scan);
    }
    return answer;
}

// Reached only on success, hence the fixed "00". After the tag, a 640 x 480 picture of 8 bits and
// one page reads "0640 0480 08 001 ", with the closing blank.
std::string identification(const ImageHeader& header) {
    return "00 " + std::string(format_tag(header.format_code)) + zero_padded(header.width, 4) + " " +
           zero_padded(header.height, 4) + " " + zero_padded(header.bits_per_pixel, 2) + " " +
           zero_padded(header.page_count, 3) + " ";
}

// A format without a reader counts as a file that is not accepted.
bool probe_with(const Reader* reader, std::string_view name, ImageHeader& header) {
    return reader && reader_accepts(*reader, name, header);
}

enum class IdentifyKind { any, pcx, dcx };

// Unlike the view entries, an overlong argument yields no value at all rather than a code. Parse
// errors do not stop identification either: `job->result` is not looked at here.
EntryResult identify_entry(std::string_view arg, IdentifyKind kind) {
    if (too_long(arg)) return std::nullopt;
    Argument argument = copy_argument(arg);
    if (!argument.buffer) return code_only(rc_memory);
    auto job = block_new<JobContext>();
    auto header = block_new<ImageHeader>();
    if (!job || !header) return code_only(rc_memory);
    parse_command(*job, argument.text);
    // Gives the argument block back before any file is read; from here on the name comes from the
    // job.
    argument = Argument{};

    if (!set_window(job->file_offset, job->file_length)) return code_only(rc_window);
    std::string_view name = job->file_name.view();
    header->clear_for_probe();

    // QV_PCXID reads a PCX file only; the other two look for a container first.
    DcxPage page{job->file_offset, job->file_length, 0};
    // `pcx` skips the search through short-circuiting, so `page` keeps the job's own window. For
    // `dcx` a missing container is final, while `any` goes on with the plain file.
    bool is_dcx = kind != IdentifyKind::pcx && dcx_find_page(name, job->page_number, &page);
    if (kind == IdentifyKind::dcx && !is_dcx) return code_only(rc_not_found);
    // The window is set a second time, now to the page found, so that the readers below see the
    // page as if it were a whole file.
    if (is_dcx && !set_window(page.start, page.length)) return code_only(rc_window);

    bool accepted = false;
    // A memory image is tried first, then the readers in their identification order; the first to
    // accept ends the search, and its header is the one reported.
    if (kind == IdentifyKind::any) {
        accepted = (job_reads_memory_image(*job) && mem_image_probe(name, *header)) ||
                   std::ranges::any_of(identification_order(),
                                       [&](const Reader& reader) { return reader_accepts(reader, name, *header); });
    } else {
        // `dcx` uses the PCX reader as well, since the window already lies on one page inside the
        // container.
        accepted = probe_with(reader_for_format(format_pcx), name, *header);
    }
    if (!accepted) return code_only(rc_not_found);
    // The reader saw a single PCX page, so the format and page count are replaced by those of the
    // container. A page of another format keeps what its reader reported.
    if (is_dcx && header->format_code == format_pcx) {
        header->format_code = format_dcx;
        header->page_count = page.page_count;
    }
    return identification(*header);
}

// The print entries hold at most 127 characters of their argument.
std::string_view print_command(std::string_view arg) { return arg.substr(0, std::min(arg.size(), max_print_command)); }

// Only the blank counts; a tab does not.
bool is_space(char c) { return c == ' '; }

}  // namespace

EntryResult QV_ANY(std::string_view arg) { return view_entry(arg, ViewKind::any); }
EntryResult QV_PCX(std::string_view arg) { return view_entry(arg, ViewKind::pcx); }
EntryResult QV_DCX(std::string_view arg) { return view_entry(arg, ViewKind::dcx); }
EntryResult QV_CLEAR(std::string_view arg) { return view_entry(arg, ViewKind::clear); }

EntryResult QV_ANYID(std::string_view arg) { return identify_entry(arg, IdentifyKind::any); }
EntryResult QV_PCXID(std::string_view arg) { return identify_entry(arg, IdentifyKind::pcx); }
EntryResult QV_DCXID(std::string_view arg) { return identify_entry(arg, IdentifyKind::dcx); }

EntryResult QV_TEXT(std::string_view) {
    {
        PointerOffScope pointer_off;
        set_video_mode(0, text_mode);
    }
    return code_only(rc_ok);
}

EntryResult QV_CARD(std::string_view) { return adapter_report(); }

// Answers rc_ok even when the text names no memory image, as the release reports nothing back.
EntryResult QV_MEMFREE(std::string_view arg) {
    if (too_long(arg)) return std::nullopt;
    Argument argument = copy_argument(arg);
    if (!argument.buffer) return code_only(rc_memory);
    mem_image_release(argument.text);
    return code_only(rc_ok);
}

// The text does not affect the report. The call is not read-only, though: `mem_report` empties a
// hand-over slot before it measures.
EntryResult QV_MEMINFO(std::string_view arg) {
    if (too_long(arg)) return std::nullopt;
    Argument argument = copy_argument(arg);
    if (!argument.buffer) return code_only(rc_memory);
    return code_only(rc_ok) + mem_report();
}

EntryResult QV_MOUSE(std::string_view arg) {
    if (too_long(arg)) {
        BlockBuffer probe = block_buffer(argument_buffer_size);
        return code_only(probe ? rc_switch : rc_memory);
    }
    Argument argument = copy_argument(arg);
    if (!argument.buffer) return code_only(rc_memory);
    return mouse_command(argument.text);
}

EntryResult QV_PRANY(std::string_view arg) { return code_only(print_any(print_command(arg))); }

// Looks only at the first switch after leading blanks. " /OD3" reads driver number 3 and lets it
// choose between the two page ends; text that does not begin with /O takes the LaserJet one.
EntryResult QV_PREJECT(std::string_view arg) {
    std::string_view command = print_command(arg);
    std::size_t at = 0;
    while (at < command.size() && is_space(command[at])) ++at;
    std::string_view first = command.substr(at);
    bool postscript = false;
    if (first.size() >= 2 && first[0] == '/' && (first[1] == 'O' || first[1] == 'o')) {
        // Checked before output begins, so a malformed /O switch sends nothing to the printer.
        if (first.size() < 3 || (first[2] != 'D' && first[2] != 'd')) return code_only(rc_switch);
        int16_t driver = read_number(first.substr(3));
        postscript = is_postscript(driver);
    }
    output_begin_job();
    if (postscript)
        postscript_page_end();
    else
        laserjet_page_end();
    output_flush();
    // The outcome is asked for after the flush, so it must stay the last step.
    return code_only(output_outcome(rc_ok));
}

// The stream's spooler has its say when its input closes.
EntryResult QV_PRFLUSH(std::string_view) { return code_only(output_flush_network() ? rc_ok : rc_output); }

// Takes up to 255 characters and refuses longer text, where the other print entries cut theirs to
// 127.
EntryResult QV_PSTEXT(std::string_view arg) {
    if (too_long(arg)) return code_only(rc_switch);
    return code_only(print_text_page(arg));
}

std::span<const Entry> entry_table() {
    // The array is static, so the span and the pointers from `find_entry` stay valid. Its size
    // must match the rows: a row too few would leave a null name for `find_entry` to compare.
    static constexpr std::array<Entry, 16> table{{
        {"QV_ANY", QV_ANY},         {"QV_PCX", QV_PCX},         {"QV_DCX", QV_DCX},
        {"QV_CLEAR", QV_CLEAR},     {"QV_ANYID", QV_ANYID},     {"QV_PCXID", QV_PCXID},
        {"QV_DCXID", QV_DCXID},     {"QV_TEXT", QV_TEXT},       {"QV_CARD", QV_CARD},
        {"QV_MEMFREE", QV_MEMFREE}, {"QV_MEMINFO", QV_MEMINFO}, {"QV_MOUSE", QV_MOUSE},
        {"QV_PRANY", QV_PRANY},     {"QV_PREJECT", QV_PREJECT}, {"QV_PRFLUSH", QV_PRFLUSH},
        {"QV_PSTEXT", QV_PSTEXT},
    }};
    return table;
}

// "any", "Any" and "qv_any" all become "QV_ANY" before the comparison. An empty name becomes
// "QV_", matches no row and gives null.
const Entry* find_entry(std::string_view name) {
    std::string wanted = machine::ascii_upper(name);
    if (wanted.rfind("QV_", 0) != 0) wanted = "QV_" + wanted;
    for (const Entry& entry : entry_table())
        if (wanted == entry.name) return &entry;
    return nullptr;
}

}  // namespace engine
