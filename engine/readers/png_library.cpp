#include "engine/readers/png_library.h"

#include "engine/base/dos_files.h"

namespace engine {
namespace {

constexpr uint32_t largest_side = 32767;
// No chunk the reader keeps (palette, transparency, background) comes near
// this; the library zeroes a chunk's whole claimed length before reading it.
constexpr png_alloc_size_t largest_chunk = 8 * 1024 * 1024;
// Text, colour profiles and metadata the reader never uses: skipped unread,
// so a chunk that claims hundreds of megabytes costs nothing.
constexpr png_byte unused_chunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0hIST\0pHYs\0sCAL\0pCAL\0oFFs\0sTER";
constexpr int unused_chunk_count = static_cast<int>(sizeof unused_chunks / 5);
// The picture data are read in pieces this small, so that a file cut short
// loses no more than this of them: every row they hold is still shown.
constexpr std::size_t picture_data_piece = 1024;

[[noreturn]] void error_exit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void warning(png_structp, png_const_charp) {}

// A short read is the end of the data: the library's error exit.
void read_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    if (file_read(data, 1, length, session->file) != length) png_error(png, "data ends early");
}

}  // namespace

bool png_session_open(PngSession& session, uint16_t file, PngFacts& facts) {
    session = PngSession{};
    session.file = file;
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, error_exit, warning);
    if (!session.png) return false;
    session.info = png_create_info_struct(session.png);
    if (!session.info) return false;
    if (setjmp(png_jmpbuf(session.png))) {
        session.failed = true;
        return false;
    }
    png_set_read_fn(session.png, &session, read_bytes);
    png_set_user_limits(session.png, largest_side, largest_side);
    png_set_chunk_malloc_max(session.png, largest_chunk);
    png_set_keep_unknown_chunks(session.png, PNG_HANDLE_CHUNK_NEVER, unused_chunks, unused_chunk_count);
    png_set_compression_buffer_size(session.png, picture_data_piece);
    png_read_info(session.png, session.info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0, interlace = 0;
    png_get_IHDR(session.png, session.info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    facts.width = width;
    facts.height = height;
    facts.bit_depth = bit_depth;
    facts.colour_type = colour_type;
    facts.interlaced = interlace != PNG_INTERLACE_NONE;
    facts.has_transparency = png_get_valid(session.png, session.info, PNG_INFO_tRNS) != 0;
    return true;
}

bool png_session_begin(PngSession& session, uint32_t& row_bytes) {
    if (!session.png || session.failed) return false;
    if (setjmp(png_jmpbuf(session.png))) {
        session.failed = true;
        return false;
    }
    const int colour_type = png_get_color_type(session.png, session.info);
    const int bit_depth = png_get_bit_depth(session.png, session.info);
    if (bit_depth < 8) png_set_packing(session.png);
    if (bit_depth == 16) png_set_scale_16(session.png);
    if (colour_type != PNG_COLOR_TYPE_PALETTE && png_get_valid(session.png, session.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(session.png);
    png_set_interlace_handling(session.png);
    png_read_update_info(session.png, session.info);
    row_bytes = static_cast<uint32_t>(png_get_rowbytes(session.png, session.info));
    return true;
}

bool png_session_row(PngSession& session, uint8_t* row) {
    if (!session.png || session.failed) return false;
    if (setjmp(png_jmpbuf(session.png))) {
        session.failed = true;
        return false;
    }
    png_read_row(session.png, row, nullptr);
    return true;
}

void png_session_close(PngSession& session) {
    if (session.png) png_destroy_read_struct(&session.png, session.info ? &session.info : nullptr, nullptr);
    session.png = nullptr;
    session.info = nullptr;
}

}  // namespace engine
