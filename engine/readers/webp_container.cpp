/*
 * Walks the RIFF chunks of an open WebP file and notes where its coded picture and EXIF data lie,
 * decoding no pixels. read_webp_layout checks the file header and steps from chunk to chunk; at a
 * still picture or an animation's first frame it hands over to find_coded, which narrows the range
 * to the ALPH and VP8 or VP8L chunks. Both fill the same WebpLayout and share one chunk counter.
 * Every read seeks first, so no step depends on where the file stood before.
 */
#include "engine/readers/webp_container.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

constexpr uint32_t riff_header_size = 12;  // "RIFF", size, "WEBP"
constexpr uint32_t chunk_header_size = 8;  // tag, size
constexpr uint32_t vp8x_size = 10;
constexpr uint32_t frame_header_size = 16;  // of an ANMF chunk
// A file of a million empty chunks is no picture: the walk stops there.
constexpr uint32_t most_chunks = 4096;
constexpr uint8_t vp8x_animation = 0x02;

using Tag = std::array<char, 4>;

uint32_t le24(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }
uint32_t le32(const uint8_t* p) { return le24(p) | uint32_t{p[3]} << 24; }
bool is(const Tag& tag, const char* name) { return std::memcmp(tag.data(), name, 4) == 0; }

struct Chunk {
    Tag tag;
    uint32_t data_start;
    uint32_t size;
    // The next chunk's header, past the padding byte of an odd size.
    uint64_t next() const { return uint64_t{data_start} + size + (size & 1); }
};

std::optional<Chunk> chunk_at(uint16_t file, uint64_t position, uint64_t end) {
    if (position + chunk_header_size > end) return std::nullopt;
    uint8_t header[chunk_header_size];
    if (!read_at(file, static_cast<uint32_t>(position), header, sizeof header)) return std::nullopt;
    Chunk chunk;
    std::memcpy(chunk.tag.data(), header, 4);
    // Fits in 32 bits, as read_at has just refused a position past INT32_MAX.
    chunk.data_start = static_cast<uint32_t>(position + chunk_header_size);
    chunk.size = le32(header + 4);
    return chunk;
}

// The coded data among the chunks from `position` to `end`: an ALPH chunk
// (kept) and the VP8 or VP8L chunk that ends them. False when none is found.
bool find_coded(uint16_t file, uint64_t position, uint64_t end, WebpLayout& layout, uint32_t& chunks) {
    bool alpha_seen = false;
    for (; chunks < most_chunks; ++chunks) {
        std::optional<Chunk> chunk = chunk_at(file, position, end);
        if (!chunk) return false;
        if (is(chunk->tag, "ALPH") && !alpha_seen) {
            alpha_seen = true;
            layout.coded_start = static_cast<uint32_t>(position);
        } else if (is(chunk->tag, "VP8 ") || is(chunk->tag, "VP8L")) {
            if (!alpha_seen) layout.coded_start = static_cast<uint32_t>(position);
            layout.bitstream_start = static_cast<uint32_t>(position);
            layout.coded_end = static_cast<uint32_t>(std::min(chunk->next(), end));
            return true;
        }
        // next() adds in 64 bits, so a huge size carries the position past `end` and stops the
        // walk instead of wrapping back. Data at 20 with size 5 give 26.
        position = chunk->next();
    }
    return false;
}

}  // namespace

bool read_at(uint16_t file, uint32_t position, uint8_t* bytes, uint32_t count) {
    // The seek takes a signed 32-bit offset; a greater position would turn negative in the cast.
    if (position > uint32_t{INT32_MAX}) return false;
    return file_seek(file, static_cast<int32_t>(position), SeekOrigin::from_start) && file_read(bytes, 1, count, file) == count;
}


std::optional<WebpLayout> read_webp_layout(uint16_t file) {
    uint8_t riff[riff_header_size];
    if (!read_at(file, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WEBP", 4) != 0)
        return std::nullopt;
    // The stored size leaves out the tag and the size field before it, 8 bytes: a stored 100 puts
    // the end at 108.
    const uint64_t end = uint64_t{le32(riff + 4)} + chunk_header_size;  // a cut file ends sooner: reads then fail
    WebpLayout layout;
    bool coded_found = false;
    uint64_t position = riff_header_size;
    for (uint32_t chunks = 0; chunks < most_chunks; ++chunks) {
        std::optional<Chunk> chunk = chunk_at(file, position, end);
        if (!chunk) break;
        if (is(chunk->tag, "VP8X") && position == riff_header_size) {
            uint8_t vp8x[vp8x_size];
            if (chunk->size < vp8x_size || !read_at(file, chunk->data_start, vp8x, sizeof vp8x)) return std::nullopt;
            layout.animated = (vp8x[0] & vp8x_animation) != 0;
            // Stored one less than the real size: the bytes 7F 07 00 read as 1919, a canvas 1920
            // wide.
            layout.canvas_width = le24(vp8x + 4) + 1;
            layout.canvas_height = le24(vp8x + 7) + 1;
        } else if (is(chunk->tag, "ANMF") && layout.animated && !coded_found) {
            uint8_t frame[frame_header_size];
            if (chunk->size < frame_header_size || !read_at(file, chunk->data_start, frame, sizeof frame)) break;
            // Offsets are stored halved: a 5 stands for pixel 10.
            layout.frame_left = 2 * le24(frame);
            layout.frame_top = 2 * le24(frame + 3);
            // Keeps the search inside this frame, so that a frame without coded data cannot take
            // the next one's.
            const uint64_t frame_end = std::min(uint64_t{chunk->data_start} + chunk->size, end);
            coded_found = find_coded(file, chunk->data_start + frame_header_size, frame_end, layout, chunks);
            if (!coded_found) return std::nullopt;
        } else if ((is(chunk->tag, "ALPH") || is(chunk->tag, "VP8 ") || is(chunk->tag, "VP8L")) && !layout.animated &&
                   !coded_found) {
            coded_found = find_coded(file, position, end, layout, chunks);
            if (!coded_found) return std::nullopt;
            // EXIF data may follow the picture, so the walk goes on behind it. find_coded may have
            // passed several chunks, and this chunk's next() could lead back to one of them.
            position = layout.coded_end;
            continue;
        } else if (is(chunk->tag, "EXIF") && layout.exif_size == 0) {
            // An empty EXIF chunk leaves exif_size at 0, so a later one with data still replaces
            // it.
            layout.exif_start = chunk->data_start;
            layout.exif_size = chunk->size;
        }
        position = chunk->next();
    }
    if (!coded_found) return std::nullopt;
    return layout;
}

}  // namespace engine
