#include "engine/core/readers.h"

#include <array>

namespace engine {
namespace {

// Memory image, TIFF, GIF, BMP, PCX, TGA: each joins this table as it is built.
constexpr std::array<Reader, 0> readers{};

}  // namespace

std::span<const Reader> identification_order() { return readers; }

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers)
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

}  // namespace engine
