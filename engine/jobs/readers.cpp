#include "engine/jobs/readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "engine/base/dos_files.h"
#include "engine/jobs/memory_images.h"
#include "engine/readers/bmp.h"
#include "engine/readers/gif.h"
#include "engine/readers/heif.h"
#include "engine/readers/jpeg.h"
#include "engine/readers/pcx.h"
#include "engine/readers/png.h"
#include "engine/readers/tga.h"
#include "engine/readers/tiff.h"
#include "engine/readers/webp.h"

namespace engine {
namespace {

// Every reader: the file readers in identification order, then memory images,
// which are named by their handle and never identified.
const auto& readers() {
    static const std::array table{tiff_reader(), gif_reader(),  bmp_reader(),  pcx_reader(),
                                  tga_reader(),  jpeg_reader(), png_reader(),  webp_reader(),
                                  heic_reader(), avif_reader(), memory_image_reader()};
    return table;
}
constexpr std::size_t reader_count = std::tuple_size_v<std::remove_cvref_t<decltype(readers())>>;

// The view's order, by format code: every reader once.
constexpr std::array<int16_t, reader_count> view_sequence{format_memory, format_pcx,  format_tiff, format_gif,
                                                          format_bmp,    format_tga,  format_jpeg, format_png,
                                                          format_webp,   format_heic, format_avif};
static_assert(std::ranges::find(view_sequence, format_none) == view_sequence.end(), "a reader without a place");

// ---- Signatures ----

// A signature: `bytes` at `offset`; `check`, when given, must also accept
// the first bytes (a sane header behind a short signature).
struct SignatureRow {
    Signature format;
    std::size_t offset;
    std::string_view bytes;
    bool (*check)(std::span<const uint8_t> first) = nullptr;
};

uint32_t little_u32(std::span<const uint8_t> bytes, std::size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// "BM" followed, at 14, by an information header size a BMP has.
constexpr std::size_t bmp_header_size_at = 14;
static_assert(bmp_header_size_at + 4 <= signature_bytes);
bool sane_bmp(std::span<const uint8_t> first) {
    switch (little_u32(first, bmp_header_size_at)) {
        case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
        default: return false;
    }
}

// 0x0A, a version PCX has, run-length coding or none, and a pixel size.
bool sane_pcx(std::span<const uint8_t> first) {
    const uint8_t version = first[1];
    const uint8_t bits = first[3];
    return (version == 0 || (version >= 2 && version <= 5)) && first[2] <= 1 &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

using namespace std::string_view_literals;
constexpr std::array signature_table{
    SignatureRow{Signature::tiff, 0, "II*\0"sv},
    SignatureRow{Signature::tiff, 0, "MM\0*"sv},
    SignatureRow{Signature::jpeg, 0, "\xFF\xD8\xFF"sv},
    SignatureRow{Signature::png, 0, "\x89PNG\r\n\x1A\n"sv},
    SignatureRow{Signature::gif, 0, "GIF87a"sv},
    SignatureRow{Signature::gif, 0, "GIF89a"sv},
    SignatureRow{Signature::bmp, 0, "BM"sv, sane_bmp},
    SignatureRow{Signature::pcx, 0, "\x0A"sv, sane_pcx},
    SignatureRow{Signature::dcx, 0, "\xB1\x68\xDE\x3A"sv},
    SignatureRow{Signature::webp, 8, "WEBP"sv, [](std::span<const uint8_t> first) {
                     return std::memcmp(first.data(), "RIFF", 4) == 0;
                 }},
    SignatureRow{Signature::heif, 4, "ftyp"sv, has_heif_brand},
};

// The readers that have no signature of their own.
bool reads_without_signature(int16_t format_code) { return format_code == format_tga; }

// The extension a reader adds to a name without one, ".tga" for "TGA".
std::string default_extension(const Reader& reader) {
    std::string extension = ".";
    for (const char* c = reader.extension; *c; ++c) extension += static_cast<char>(*c - 'A' + 'a');
    return extension;
}

}  // namespace

Signature signature_of(std::span<const uint8_t> first_bytes) {
    std::array<uint8_t, signature_bytes> first{};
    std::copy_n(first_bytes.begin(), std::min(first_bytes.size(), first.size()), first.begin());
    for (const SignatureRow& row : signature_table) {
        if (row.offset + row.bytes.size() > first_bytes.size()) continue;
        if (std::memcmp(first.data() + row.offset, row.bytes.data(), row.bytes.size()) != 0) continue;
        if (!row.check || row.check(first)) return row.format;
    }
    return Signature::none;
}

bool reader_accepts(const Reader& reader, std::string_view name, ImageHeader& header) {
    if (reads_without_signature(reader.format_code)) {
        // The file the reader would open: the name, or the name with its extension.
        FileHandle file = open_picture(name, default_extension(reader));
        if (!file) return false;
        std::array<uint8_t, signature_bytes> first{};
        const std::size_t got = file_read(first.data(), 1, first.size(), file.get());
        if (signature_of(std::span(first).first(got)) != Signature::none) return false;
    }
    return reader.probe(name, header);
}

std::span<const Reader> identification_order() { return std::span(readers()).first(reader_count - 1); }

std::span<const Reader* const> view_order() {
    static const std::array<const Reader*, reader_count> order = [] {
        std::array<const Reader*, reader_count> readers_in_order{};
        std::ranges::transform(view_sequence, readers_in_order.begin(), reader_for_format);
        return readers_in_order;
    }();
    return order;
}

const Reader* reader_for_format(int16_t format_code) {
    for (const Reader& reader : readers())
        if (reader.format_code == format_code) return &reader;
    return nullptr;
}

StartResult start_reader(const Reader* reader, std::string_view name, bool alternative_bit_order) {
    if (!reader) return StartResult(false);
    const StartResult start = reader->start(name, ReaderOptions{.alternative_bit_order = alternative_bit_order});
    if (!start) reader->finish();
    return start;
}

}  // namespace engine
