/*
 * Inflates a strip piece by piece from the blocks a ByteSource hands out. Each strip starts with
 * reset, which opens zlib the first time and afterwards reuses the same state. Each read then
 * resumes where the last one stopped, because stream_ keeps the unused input between calls.
 */
#include "engine/readers/tiff_deflate.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/base/blocks.h"

namespace engine {
namespace {

voidpf block_alloc(voidpf, uInt items, uInt size) {
    const uint64_t bytes = uint64_t{items} * size;
    // The product is made in 64 bits, so an oversized request is refused instead of wrapping to a
    // small block.
    if (bytes > largest_block) return Z_NULL;
    return block_get(static_cast<uint32_t>(bytes));
}

void block_free(voidpf, voidpf address) {
    if (address) block_release(address);
}

}  // namespace

TiffDeflate::~TiffDeflate() { end(); }

void TiffDeflate::end() {
    if (open_) inflateEnd(&stream_);
    open_ = false;
}

bool TiffDeflate::reset() {
    ended_ = false;
    if (open_) {
        stream_.next_in = Z_NULL;
        stream_.avail_in = 0;
        return inflateReset(&stream_) == Z_OK;
    }
    stream_ = z_stream{};
    stream_.zalloc = block_alloc;
    stream_.zfree = block_free;
    open_ = inflateInit(&stream_) == Z_OK;
    return open_;
}

bool TiffDeflate::read(ByteSource& input, std::span<uint8_t> out) {
    std::size_t filled = 0;
    bool broken = !open_;
    while (!broken && filled < out.size()) {
        if (ended_) {
            broken = true;
            break;
        }
        if (stream_.avail_in == 0) {
            const std::span<const uint8_t> block = input.next_bytes();
            if (block.empty()) {
                broken = true;
                break;
            }
            stream_.next_in = const_cast<Bytef*>(block.data());
            stream_.avail_in = static_cast<uInt>(block.size());
        }
        // avail_out is a uInt, so a larger piece is inflated in several rounds.
        const std::size_t wanted = std::min<std::size_t>(out.size() - filled, std::numeric_limits<uInt>::max());
        stream_.next_out = out.data() + filled;
        stream_.avail_out = static_cast<uInt>(wanted);
        const int status = inflate(&stream_, Z_NO_FLUSH);
        filled += wanted - stream_.avail_out;
        // Z_BUF_ERROR only means that no progress was possible, so the loop goes round again and
        // fetches another block once the input is used up.
        if (status == Z_STREAM_END)
            ended_ = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            broken = true;
    }
    std::memset(out.data() + filled, 0, out.size() - filled);
    return !broken;
}

}  // namespace engine
