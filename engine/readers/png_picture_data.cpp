#include "engine/readers/png_picture_data.h"

#include <algorithm>
#include <cstring>

#include "engine/base/dos_files.h"

namespace engine {
namespace {

// libpng's pieces (the reader sets its read size to this); the file is read
// many pieces at a time, which changes nothing zlib sees.
constexpr uint32_t piece_size = 1024;
constexpr uint32_t buffer_size = 32 * piece_size;
constexpr uint32_t largest_chunk_length = 0x7FFFFFFF;
constexpr uint8_t idat_type[4] = {'I', 'D', 'A', 'T'};

uint32_t big_endian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool PngPictureData::open(uint16_t file) {
    close();
    file_ = file;
    failed_ = true;
    uint8_t header[8];
    const int32_t at = file_tell(file);
    if (at < 8 || !file_seek(file, at - 8, SeekOrigin::from_start) || file_read(header, 1, 8, file) != 8 ||
        std::memcmp(header + 4, idat_type, 4) != 0)
        return false;
    unread_ = big_endian(header);
    crc_ = static_cast<uint32_t>(crc32(0, idat_type, 4));
    buffer_ = block_buffer(buffer_size);
    if (!buffer_) return false;
    // Window size from the stream's own header, as libpng asks.
    if (inflateInit2(&zlib_, 0) != Z_OK) return false;
    zlib_ready_ = true;
    if (inflateValidate(&zlib_, 0) != Z_OK) return false;
    failed_ = false;
    return true;
}

void PngPictureData::close() {
    if (zlib_ready_) inflateEnd(&zlib_);
    zlib_ = z_stream{};
    zlib_ready_ = false;
    buffer_.reset();
    buffered_at_ = buffered_ = unread_ = crc_ = 0;
    adler_ = 1;
    piece_ = nullptr;
    std::memset(before_piece_, 0, sizeof before_piece_);
    file_ended_ = stream_ended_ = false;
    failed_ = true;
}

bool PngPictureData::fail() {
    failed_ = true;
    return false;
}

// Whole pieces of the chunk from the file into the buffer. A short read
// keeps the whole pieces it brought: libpng would have had those.
bool PngPictureData::refill() {
    if (file_ended_ || unread_ == 0) return false;
    const uint32_t wanted = std::min(unread_, buffer_size);
    const auto got = static_cast<uint32_t>(file_read(buffer_.get(), 1, wanted, file_));
    crc_ = static_cast<uint32_t>(crc32(crc_, buffer_.get(), got));
    buffered_at_ = 0;
    if (got == wanted) {
        buffered_ = got;
        unread_ -= got;
        return true;
    }
    file_ended_ = true;
    buffered_ = got / piece_size * piece_size;
    return buffered_ > 0;
}

bool PngPictureData::chunk_crc_matches() {
    uint8_t stored[4];
    return file_read(stored, 1, 4, file_) == 4 && big_endian(stored) == crc_;
}

// The chunk after a spent one: it must be another IDAT, its CRC checked.
bool PngPictureData::next_chunk() {
    if (!chunk_crc_matches()) return false;
    uint8_t header[8];
    if (file_read(header, 1, 8, file_) != 8) return false;
    const uint32_t length = big_endian(header);
    if (length > largest_chunk_length || !std::all_of(header + 4, header + 8, is_letter)) return false;
    if (std::memcmp(header + 4, idat_type, 4) != 0) return false;
    unread_ = length;
    crc_ = static_cast<uint32_t>(crc32(0, idat_type, 4));
    return true;
}

// The next piece to zlib, moving to the next chunk when this one is spent.
bool PngPictureData::next_piece() {
    if (piece_) {
        // The piece before was used up: keep its last bytes.
        const auto used = static_cast<std::size_t>(zlib_.next_in - piece_);
        const std::size_t kept = std::min<std::size_t>(used, sizeof before_piece_);
        std::memmove(before_piece_, before_piece_ + kept, sizeof before_piece_ - kept);
        std::memcpy(before_piece_ + sizeof before_piece_ - kept, zlib_.next_in - kept, kept);
        piece_ = nullptr;
    }
    while (buffered_ == 0 && unread_ == 0 && !file_ended_)
        if (!next_chunk()) return false;
    if (buffered_ == 0 && !refill()) return false;
    const uint32_t piece = std::min(piece_size, buffered_);
    piece_ = buffer_.get() + buffered_at_;
    zlib_.next_in = buffer_.get() + buffered_at_;
    zlib_.avail_in = piece;
    buffered_at_ += piece;
    buffered_ -= piece;
    return true;
}

void PngPictureData::took(const uint8_t* output, std::size_t count) { adler_ = static_cast<uint32_t>(adler32_z(adler_, output, count)); }

// The stored check, big-endian, against the one of all that came out.
bool PngPictureData::check_matches() const {
    uint8_t last[8];
    std::memcpy(last, before_piece_, 4);
    const auto used = static_cast<std::size_t>(zlib_.next_in - piece_);
    const std::size_t from_piece = std::min<std::size_t>(used, 4);
    std::memcpy(last + 4, zlib_.next_in - from_piece, from_piece);
    return big_endian(last + from_piece) == adler_;
}

bool PngPictureData::read(uint8_t* out, uint32_t size) {
    if (failed_) return false;
    zlib_.next_out = out;
    uint32_t wanted = size;
    do {
        if (zlib_.avail_in == 0 && !next_piece()) return fail();
        zlib_.avail_out = wanted;
        uint8_t* const from = zlib_.next_out;
        const int status = inflate(&zlib_, Z_NO_FLUSH);
        took(from, wanted - zlib_.avail_out);
        wanted = zlib_.avail_out;
        zlib_.avail_out = 0;
        if (status == Z_STREAM_END) {
            // A wrong check is zlib's data error, which fails the row.
            if (!check_matches()) return fail();
            stream_ended_ = true;
            break;
        }
        if (status != Z_OK) return fail();
    } while (wanted > 0);
    // The stream ended before the row did.
    return wanted == 0 || fail();
}

// The rest of the chunk read past and its CRC checked.
bool PngPictureData::finish_chunk() {
    if (file_ended_) return false;
    while (unread_ > 0)
        if (!refill()) return false;
    return chunk_crc_matches();
}

bool PngPictureData::finish() {
    if (failed_) return false;
    if (!stream_ended_) {
        // The stream's end is looked for in the piece at hand (or the next,
        // when none is); more data there than the rows took are read to the
        // end. A stream broken there is let be.
        uint64_t extra = 0;
        do {
            if (zlib_.avail_in == 0 && !next_piece()) return fail();
            uint8_t spill[piece_size];
            zlib_.next_out = spill;
            zlib_.avail_out = sizeof spill;
            const int status = inflate(&zlib_, Z_NO_FLUSH);
            took(spill, sizeof spill - zlib_.avail_out);
            extra += sizeof spill - zlib_.avail_out;
            zlib_.avail_out = 0;
            if (status == Z_STREAM_END) {
                stream_ended_ = check_matches();
                break;
            }
            if (status != Z_OK) break;
        } while (extra > 0);
    }
    zlib_.next_in = nullptr;
    zlib_.avail_in = 0;
    failed_ = !finish_chunk();
    return !failed_;
}

}  // namespace engine
