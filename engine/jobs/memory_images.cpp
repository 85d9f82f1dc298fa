/*
 * Keeps a converted picture in extended or expanded memory and reads it back by row as if it were
 * a file format. Creating an image allocates a handle, stores the header at offset 0 and names the
 * image in the job; rows then follow at a fixed stride. The handle travels in the digits of the
 * name, so no list of images is kept here. Reading needs a start that records where the image
 * lies, and expanded memory shares a page frame whose current mapping is remembered between calls.
 * An image stays allocated until it is released by name.
 */
#include "engine/jobs/memory_images.h"

#include <algorithm>
#include <optional>
#include <span>

#include "engine/base/blocks.h"
#include "engine/base/engine_state.h"
#include "engine/base/result_codes.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/memory_managers.h"
#include "machine/machine.h"
#include "machine/memory/handover_slots.h"

namespace engine {
namespace {

// The prefix is both the first character of an image's name and the `kind` in its ImagePlace.
constexpr char extended_prefix = '?';
constexpr char expanded_prefix = '*';

// mem_kind of /MBL<n>.
constexpr int16_t extended_then_expanded = 0;
constexpr int16_t extended_only = 1;
constexpr int16_t expanded_only = 2;

// Negative, so it never equals a 16-bit logical page number and the next row is sure to be mapped.
constexpr int16_t no_page = -1;

// A stored row never spans more than the two physical pages the rows use.
constexpr uint32_t longest_expanded_row = ems_page_size;

// What lasts between calls.
struct MemoryImageState {
    // Empty until the manager has once answered; kept from then on.
    std::optional<uint16_t> frame_segment;
    int32_t mapped_page = no_page;  // logical page in physical page 0
    // True while `saved_map` holds a map that a release still has to put back.
    bool map_saved = false;
    EmsPageMap saved_map{};
};

MemoryImageState& state() {
    return engine_part<MemoryImageState>();
}

// Where a memory image lies: its kind of memory, its handle and row layout.
struct ImagePlace {
    char kind = 0;
    uint16_t handle = 0;
    // The bytes of picture data in a row; 101 pixels of 24 bits give 303.
    uint32_t row_length = 0;  // as computed
    // The distance from one row to the next; the same 303 bytes take 304 in extended memory and
    // 303 in expanded memory.
    uint32_t row_stride = 0;  // as stored: even in extended memory

    // Rows start right behind the header. With a stride of 304, row 2 lies at the header size plus
    // 608.
    uint32_t row_offset(int16_t row) const { return mem_image_header_size + uint32_t(row) * row_stride; }
};

// The image a view job is reading, between start and finish.
std::optional<ImagePlace>& reading() {
    return engine_part<std::optional<ImagePlace>>();
}

// Writer and reader both get their layout here, which keeps their offsets equal. Extended memory
// is moved in even lengths, so an odd row gets one more byte there.
ImagePlace place_of(char kind, uint16_t handle, int16_t width, int16_t bits_per_pixel) {
    ImagePlace place{kind, handle, mem_image_row_length(width, bits_per_pixel), 0};
    place.row_stride = kind == extended_prefix ? place.row_length + (place.row_length & 1) : place.row_length;
    return place;
}

// Skips the prefix, so "?00012" gives 12. The name must not be empty; callers test it with
// `is_memory_image_name` first.
uint16_t handle_in(std::string_view name) { return static_cast<uint16_t>(read_number(name.substr(1))); }

// Screens of 15 and 16 bits are stored as 24-bit rows.
int16_t stored_depth(int16_t screen_bits) { return screen_bits == 15 || screen_bits == 16 ? 24 : screen_bits; }

// Asks the manager only until it succeeds. A failure is not remembered, so the next call asks
// again.
bool frame_segment(uint16_t* segment) {
    if (!state().frame_segment) {
        uint16_t found = 0;
        if (!ems_page_frame(&found)) return false;
        state().frame_segment = found;
    }
    *segment = *state().frame_segment;
    return true;
}

// Maps the page a row starts in to physical page 0 unless it is there, and
// the next page to physical page 1 when the row runs on into it.
bool map_row(const ImagePlace& place, uint32_t offset) {
    // With pages of 16,384 bytes, a 640-byte row at offset 16,000 starts in page 0 and ends at
    // 16,640, so page 1 is mapped behind it. A row no longer than a page can never reach a third
    // one.
    auto page = static_cast<uint16_t>(offset / ems_page_size);
    uint32_t at = offset % ems_page_size;
    if (page != state().mapped_page) {
        if (!ems_map(place.handle, page, 0)) return false;
        // Recorded only after the mapping succeeded; a wrong number here would make later rows
        // skip a mapping they need.
        state().mapped_page = page;
    }
    // The second page is not remembered, so it is mapped for each row that crosses the boundary.
    return at + place.row_length <= ems_page_size || ems_map(place.handle, static_cast<uint16_t>(page + 1), 1);
}

// The stored header: the picture as converted for the window, with the
// screen's palette when the standard palette was in force.
void describe_stored(ImageHeader& stored, const JobContext& job, const PixelRect& window, const ScreenHeader& screen) {
    // The picture stored is the one in the window, so its size is the window's and not the source
    // file's.
    stored.width = window.cols;
    stored.height = window.rows;
    stored.bits_per_pixel = stored_depth(screen.bits_per_pixel);
    stored.format_code = format_memory;
    if (!(job.scale_mode == scale_size_to_size && stored.bytes_per_line > 0))
        stored.bytes_per_line = static_cast<int16_t>((window.cols + 7) / 8);
    // With another palette mode, the palette copied from the source header stays.
    if (job.palette_mode == palette_standard) stored.palette = screen.palette;
}

// Five digits hold the largest 16-bit handle, 65535; handle 12 in extended memory becomes
// "?00012".
void name_image(JobContext& job, char kind, uint16_t handle) {
    job.mem_name.assign(std::string(1, kind) + zero_padded(handle, 5));
}

// The header is stored as its raw bytes and read back the same way, so ImageHeader must stay a
// type that can be copied byte by byte.
std::span<const uint8_t> bytes_of(const ImageHeader& header) {
    return std::span(reinterpret_cast<const uint8_t*>(&header), sizeof header);
}

// The hand-over slot is emptied before free memory is measured, so that what it held can serve
// this image.
bool create_extended(JobContext& job, ImageHeader& stored, uint32_t bytes) {
    if (!xms_present()) return false;
    release_handover();
    // Always one KiB above the whole ones, which covers a partial last one: 2,500 bytes ask for 3.
    // The request is a 16-bit count, hence the upper limit.
    uint32_t kb = bytes / 1024 + 1;
    if (kb > 0xFFFF || xms_largest_free_kb() < kb) return false;
    uint16_t handle = 0;
    if (!xms_allocate(static_cast<uint16_t>(kb), &handle)) return false;
    // Set before the header is stored, so that the copy in memory carries its own handle.
    stored.mem_handle = static_cast<int16_t>(handle);
    if (!xms_store(handle, 0, bytes_of(stored), mem_image_header_size)) {
        // Without this the handle would be lost, since no name has been given to it yet.
        xms_free(handle);
        return false;
    }
    name_image(job, extended_prefix, handle);
    return true;
}

// Refuses a row longer than one page, because `map_row` makes only two pages visible at a time.
bool create_expanded(JobContext& job, ImageHeader& stored, uint32_t bytes, uint32_t row_length) {
    if (!ems_present()) return false;
    release_handover();
    // Pages are counted as KiB are above: 40,000 bytes fill two pages of 16,384 and part of a
    // third, so 3 are asked for.
    uint32_t pages = bytes / ems_page_size + 1;
    uint16_t free_pages = 0;
    if (row_length > longest_expanded_row || pages > 0xFFFF || !ems_free_pages(&free_pages) || free_pages < pages)
        return false;
    uint16_t handle = 0;
    if (!ems_allocate(static_cast<uint16_t>(pages), &handle)) return false;
    uint16_t frame = 0;
    // The page map from before the first image is the one a release puts back.
    if (!state().map_saved) state().map_saved = ems_save_page_map(state().saved_map);
    // Must come after the map is saved, as this mapping replaces what physical page 0 showed. A
    // failed save does not stop the creation; the release then has no map to restore.
    if (!frame_segment(&frame) || !ems_map(handle, 0, 0)) {
        ems_deallocate(handle);
        return false;
    }
    stored.mem_handle = static_cast<int16_t>(handle);
    ems_frame_store(frame, 0, bytes_of(stored), mem_image_header_size);
    // Page 0 is now in place, so the first rows need no mapping call.
    state().mapped_page = 0;
    name_image(job, expanded_prefix, handle);
    return true;
}

// A header read back from memory is trusted only as far as what a creation
// writes: a picture of a stored depth whose rows the reader can hold.
bool plausible_header(const ImageHeader& header, const ImagePlace& place) {
    bool stored_depth_ok = header.bits_per_pixel == 1 || header.bits_per_pixel == 2 || header.bits_per_pixel == 4 ||
                           header.bits_per_pixel == 8 || header.bits_per_pixel == 24;
    return header.format_code == format_memory && header.width > 0 && header.height > 0 && stored_depth_ok &&
           (place.kind == extended_prefix || place.row_length <= longest_expanded_row);
}

// `where` is written only on success, but `header` may already be overwritten when this returns
// false.
bool read_header(std::string_view name, ImageHeader& header, ImagePlace* where) {
    if (!is_memory_image_name(name)) return false;
    char kind = name[0];
    uint16_t handle = handle_in(name);
    auto record = std::span(reinterpret_cast<uint8_t*>(&header), sizeof header);
    if (kind == extended_prefix) {
        // Handle 0 is conventional memory to the driver, not an image.
        if (handle == 0 || !xms_present() || !xms_load(handle, 0, record, mem_image_header_size)) return false;
    } else {
        uint16_t frame = 0;
        // Forgotten before the attempt, so that a failure below leaves no stale page number for
        // `map_row` to rely on.
        state().mapped_page = no_page;
        if (!ems_present() || !frame_segment(&frame) || !ems_map(handle, 0, 0)) return false;
        ems_frame_load(frame, 0, record);
        state().mapped_page = 0;
    }
    // The row layout follows from the width and depth just loaded, so it can only be worked out
    // after the header.
    ImagePlace place = place_of(kind, handle, header.width, header.bits_per_pixel);
    if (!plausible_header(header, place)) return false;
    *where = place;
    return true;
}

// The header serves only to find the layout; rows are later read from the recorded place without
// the name.
StartResult start_reading(std::string_view name, const ReaderOptions&) {
    auto header = block_new<ImageHeader>();
    ImagePlace place;
    if (!header || !read_header(name, *header, &place)) return false;
    reading() = place;
    return true;
}

// Ends the reading only. The memory stays allocated, and the image can be opened again.
void finish_reading() { reading().reset(); }

}  // namespace

bool is_memory_image_name(std::string_view name) {
    return !name.empty() && (name[0] == extended_prefix || name[0] == expanded_prefix);
}

bool job_reads_memory_image(const JobContext& job) {
    return job.mem_mode != mem_write_image && is_memory_image_name(job.file_name.view());
}

uint32_t mem_image_row_length(int16_t width, int16_t bits_per_pixel) {
    // A negative width counts as 0.
    uint32_t w = static_cast<uint32_t>(std::max<int16_t>(width, 0));
    switch (bits_per_pixel) {
        case 1: case 2: case 8: return w;
        // The 8 extra bytes cover the rounding of each plane to whole bytes: 639 pixels need 4 x
        // 80 = 320, and 319 + 8 = 327 holds them.
        case 4: return w / 2 + 8;
        case 15: case 16: case 24: case 32: return w * 3;
        // The zero makes `mem_image_create` refuse the depth.
        default: return 0;
    }
}

// Works on a copy of the header, so the caller's own one changes only in `mem_handle`, and only on
// success.
bool mem_image_create(JobContext& job, const PixelRect& window, ImageHeader& image, const ScreenHeader& screen) {
    if (window.cols <= 0 || window.rows <= 0) return false;
    auto stored = block_new<ImageHeader>();
    if (!stored) return false;
    *stored = image;
    describe_stored(*stored, job, window, screen);
    uint32_t row_length = mem_image_row_length(stored->width, stored->bits_per_pixel);
    if (row_length == 0) return false;
    // Room is asked for four rows more than the window has: 640 x 480 at 8 bits takes 640 x 484 =
    // 309,760 bytes plus the header.
    uint32_t bytes = row_length * (uint32_t(window.rows) + 4) + mem_image_header_size;

    bool created = false;
    switch (job.mem_kind) {
        case extended_then_expanded:
            // Expanded memory is tried only after extended memory failed, and a failed attempt has
            // freed its handle by then.
            created = create_extended(job, *stored, bytes) || create_expanded(job, *stored, bytes, row_length);
            break;
        case extended_only: created = create_extended(job, *stored, bytes); break;
        case expanded_only: created = create_expanded(job, *stored, bytes, row_length); break;
        // An unknown kind creates nothing and is reported as a failure.
        default: break;
    }
    if (created) image.mem_handle = static_cast<int16_t>(handle_in(job.mem_name.view()));
    return created;
}

// The layout is worked out anew from the name, window and screen, so these must match the ones
// given to `mem_image_create` or rows land at other offsets. A row outside the window is ignored.
void mem_image_write_row(int16_t row, const JobContext& job, const PixelRect& window, const ScreenHeader& screen,
                         std::span<const uint8_t> line, int plane_stride) {
    std::string_view name = job.mem_name.view();
    if (!is_memory_image_name(name) || row < 0 || row >= window.rows) return;
    ImagePlace place = place_of(name[0], handle_in(name), window.cols, stored_depth(screen.bits_per_pixel));
    // A planar line holds four planes of `plane_stride` bytes; the rest of the row is padding.
    std::size_t held = plane_stride > 0 ? 4 * static_cast<std::size_t>(plane_stride) : place.row_length;
    // Takes the smallest of what the planes hold, what the row holds and what the line has. Four
    // planes of 80 bytes give 320 of a 328-byte row, and the store fills the other 8 with zeros.
    auto data = line.first(std::min<std::size_t>({held, place.row_length, line.size()}));
    uint32_t offset = place.row_offset(row);
    if (place.kind == extended_prefix) {
        xms_store(place.handle, offset, data, place.row_length);
        return;
    }
    uint16_t frame = 0;
    if (!frame_segment(&frame) || !map_row(place, offset)) return;
    // The data may run past the end of physical page 0; `map_row` has then put the next logical
    // page right behind it.
    ems_frame_store(frame, offset % ems_page_size, data, place.row_length);
}

bool mem_image_probe(std::string_view name, ImageHeader& header) {
    ImagePlace place;
    return read_header(name, header, &place);
}

// Gives 1 for a row copied and 0 otherwise: no image started, a negative row, a line too short for
// the whole row, or a failed transfer.
int mem_image_read_row(int16_t row, std::span<uint8_t> line) {
    if (!reading() || row < 0) return 0;
    const ImagePlace& place = *reading();
    if (line.size() < place.row_length) return 0;
    const std::span<uint8_t> out = line.first(place.row_length);
    uint32_t offset = place.row_offset(row);
    if (place.kind == extended_prefix) return xms_load(place.handle, offset, out, place.row_length) ? 1 : 0;
    uint16_t frame = 0;
    if (!frame_segment(&frame) || !map_row(place, offset)) return 0;
    ems_frame_load(frame, offset % ems_page_size, out);
    return 1;
}

// Puts the functions above behind the Reader interface, so that a memory image is probed, started,
// read by row and finished like any other format.
Reader memory_image_reader() {
    return Reader{format_memory, "", mem_image_probe, start_reading, mem_image_read_row, line_size_of_depth, finish_reading};
}

void mem_image_release(std::string_view name) {
    if (!is_memory_image_name(name)) return;
    uint16_t handle = handle_in(name);
    if (name[0] == extended_prefix) {
        if (xms_present()) xms_free(handle);
        return;
    }
    if (ems_present()) ems_deallocate(handle);
    // Restoring the map changes what the frame shows, so the remembered page no longer holds and
    // the next row must be mapped anew.
    state().mapped_page = no_page;
    if (state().map_saved) {
        ems_restore_page_map(state().saved_map);
        // Lets the next creation save a fresh map instead of keeping this one.
        state().map_saved = false;
    }
}

// The slot is emptied first so that its memory counts as free. Expanded pages are 16 KiB each, so
// 64 free pages show as "001024"; without a manager the figure is 0.
std::string mem_report() {
    release_handover();
    uint16_t free_pages = 0;
    uint32_t expanded_kb = ems_present() && ems_free_pages(&free_pages) ? uint32_t(free_pages) * 16 : 0;
    return zero_padded(xms_largest_free_kb(), 6) + "-" + zero_padded(expanded_kb, 6);
}

// Stops after the first slot in use, so further ones keep their memory until a later call. A slot
// of unknown kind also ends the search and is left as it is.
void release_handover() {
    machine::Machine& pc = machine::pc();
    for (uint16_t offset : machine::memory::handover_slot_offsets) {
        machine::memory::HandoverSlot slot = machine::memory::read_handover_slot(pc, offset);
        if (!slot.in_use(offset)) continue;
        if (slot.kind == machine::memory::handover_kind::extended) {
            if (xms_present()) xms_free(slot.handle);
        } else if (slot.kind == machine::memory::handover_kind::expanded) {
            if (ems_present()) ems_deallocate(slot.handle);
        } else {
            return;
        }
        // Marks the slot empty so that a later call cannot free the same handle twice.
        machine::memory::write_handover_slot(pc, offset, machine::memory::HandoverSlot{});
        return;
    }
}

// Frees nothing; it only drops what is remembered about the frame, the mapping and the image being
// read.
void reset_memory_images() {
    state() = MemoryImageState{};
    reading().reset();
}

}  // namespace engine
