#include "engine/readers/pcx_bmp_io.h"

#include <array>
#include <cstring>

namespace engine {
namespace {

// DOS names held by the engine are at most 63 characters.
constexpr std::size_t longest_name = 80;

}  // namespace

bool has_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::size_t slash = name.rfind('\\');
    if (slash != std::string_view::npos && slash > dot) return false;
    return dot + 4 >= name.size();
}

FileHandle open_with_extension(std::string_view name, std::string_view extension) {
    if (has_extension(name) || name.size() + extension.size() > longest_name) return FileHandle();
    std::array<char, longest_name> joined{};
    std::memcpy(joined.data(), name.data(), name.size());
    std::memcpy(joined.data() + name.size(), extension.data(), extension.size());
    return FileHandle(open_read(std::string_view(joined.data(), name.size() + extension.size())));
}

FileHandle open_picture(std::string_view name, std::string_view extension) {
    FileHandle file(open_read(name));
    if (file) return file;
    return open_with_extension(name, extension);
}

bool BufferedInput::attach(uint16_t handle, uint32_t size) {
    data_ = block_buffer(size);
    size_ = data_ ? size : 0;
    handle_ = handle;
    drop_buffered();
    return static_cast<bool>(data_);
}

void BufferedInput::release() {
    data_.reset();
    size_ = 0;
    handle_ = 0;
    drop_buffered();
}

bool BufferedInput::refill() {
    if (!data_ || handle_ == 0) return false;
    at_ = 0;
    end_ = static_cast<uint32_t>(file_read(data_.get(), 1, size_, handle_));
    return end_ > 0;
}

void unpack_pixels(const uint8_t* packed, int32_t width, int bits, uint8_t* pixels) {
    const int per_byte = 8 / bits;
    const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1);
    int32_t x = 0;
    for (int32_t whole = width / per_byte; whole > 0; --whole) {
        uint8_t byte = *packed++;
        for (int shift = 8 - bits; shift >= 0; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
    if (x < width) {
        uint8_t byte = *packed;
        for (int shift = 8 - bits; x < width; shift -= bits) pixels[x++] = (byte >> shift) & mask;
    }
}

}  // namespace engine
