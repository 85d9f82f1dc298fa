/*
 * Two separate routes lead to the same top-first RGB form: read_picture drives an engine reader
 * and converts its rows, while the decode functions run an outside tool through run_program and
 * parse the netpbm it prints. The comparison functions then measure or locate a mismatch between
 * the two. The remaining helpers make test input or collect output, such as JPEGs with an
 * orientation tag, damaged copies, screen crops and printed bytes. Failed decoding travels as an
 * empty optional, so callers must check it before using the picture.
 */
#include "tests/support/reader_support.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/jobs/entries.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

constexpr const char* convert_tool = "/usr/bin/convert";

void put_index(const engine::ImageHeader& h, int index, uint8_t* out) {
    out[0] = h.palette[static_cast<std::size_t>(index) * 3];
    out[1] = h.palette[static_cast<std::size_t>(index) * 3 + 1];
    out[2] = h.palette[static_cast<std::size_t>(index) * 3 + 2];
}

void row_to_rgb(const engine::ImageHeader& h, const uint8_t* line, uint8_t* out) {
    int width = h.width;
    switch (h.bits_per_pixel) {
        case 1:
        case 2:
        case 8:
            // At these depths the reader delivers one palette index per byte, even for 1 and 2
            // bits, so no bits are unpacked here.
            for (int x = 0; x < width; ++x) put_index(h, line[x], out + x * 3);
            break;
        case 4: {
            // The four planes follow one another in the line, each one byte longer than its pixel
            // data. With width 10 and bytes_per_line -1 the stride is 2 + 1 = 3, so the planes
            // start at 0, 3, 6 and 9, and pixel 9 is bit 0x40 of byte 1 in each. Plane k supplies
            // bit k of the index.
            int stride = (h.bytes_per_line != -1 ? h.bytes_per_line : (width + 7) / 8) + 1;
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int k = 0; k < 4; ++k)
                    if (line[k * stride + x / 8] & (0x80 >> (x & 7))) index |= 1 << k;
                put_index(h, index, out + x * 3);
            }
            break;
        }
        default:
            for (int x = 0; x < width * 3; ++x) out[x] = line[x];
            break;
    }
}

// Takes the largest of the row layouts, then adds the spare room. The last candidate, 4 * (bpl +
// 1), matches the plane stride in row_to_rgb. For width 320 and 40 bytes per line the candidates
// are 960, 224 and 164, giving 960 + 4096 = 5056 bytes.
std::size_t line_buffer_size(const engine::ImageHeader& h) {
    // As the pipeline sizes it, with room to spare for readers that decode ahead.
    std::size_t width = static_cast<std::size_t>(h.width);
    std::size_t bpl = h.bytes_per_line > 0 ? static_cast<std::size_t>(h.bytes_per_line) : (width + 7) / 8;
    return std::max({width * 3, width / 2 + 64, 4 * (bpl + 1)}) + 4096;
}

}  // namespace

std::optional<RgbPicture> read_picture(const engine::Reader& reader, const std::string& dos_name,
                                       engine::ImageHeader* header_out, const engine::ReaderOptions& options) {
    engine::ImageHeader header{};
    header.clear_for_probe();
    if (!reader.probe(dos_name, header)) return std::nullopt;
    // Copied before the size check and the start, so a caller gets the probed header even when no
    // picture comes back.
    if (header_out) *header_out = header;
    if (header.width <= 0 || header.height <= 0) return std::nullopt;
    if (!reader.start(dos_name, options)) {
        // Once start has been called, every way out goes through finish, a refused start included.
        reader.finish();
        return std::nullopt;
    }
    RgbPicture picture{header.width, header.height, {}};
    picture.rgb.resize(static_cast<std::size_t>(header.width) * header.height * 3);
    std::vector<uint8_t> line(line_buffer_size(header));
    for (int row = 0; row < header.height; ++row) {
        if (!reader.read_line(static_cast<int16_t>(row), line)) {
            reader.finish();
            return std::nullopt;
        }
        // Rows are requested in ascending order either way; only their destination changes. In a
        // bottom-up picture of height 200, row 0 lands in row 199.
        int target = header.bottom_up ? header.height - 1 - row : row;
        row_to_rgb(header, line.data(), picture.rgb.data() + static_cast<std::size_t>(target) * header.width * 3);
    }
    reader.finish();
    return picture;
}

bool imagemagick(const std::vector<std::string>& args) {
    std::vector<std::string> argv{convert_tool};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult run = run_program(argv);
    return run.status == 0;
}

std::optional<RgbPicture> decode_over_white(const std::filesystem::path& file) {
    // "-alpha remove" blends the picture onto the background colour and "-alpha off" then drops
    // the channel, so the order matters.
    return decode_with_tool({convert_tool, file.string(), "-background", "white", "-alpha", "remove", "-alpha", "off",
                             "-depth", "8", "ppm:-"});
}

// Copies row by row because the screen's rows are usually longer than the part's. Nothing is
// clamped: width and height must not exceed the screen's.
RgbPicture screen_top_left(const machine::RgbImage& screen, int width, int height) {
    RgbPicture part{width, height, {}};
    for (int y = 0; y < height; ++y) {
        auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + static_cast<std::ptrdiff_t>(width) * 3);
    }
    return part;
}

Printed print_to_prn(const ScratchDir& dir, const std::string& command) {
    // The file only grows during a test, so its earlier length marks where this job begins: 100
    // bytes before and 160 after yield the last 60. A file that does not exist yet reads as empty
    // and counts as 0.
    const std::size_t before = dir.read("PRN.OUT").size();
    Printed printed;
    printed.answer = engine::QV_PRANY(command).value_or("--");
    printed.bytes = dir.read("PRN.OUT").substr(before);
    return printed;
}

std::optional<RgbPicture> decode_with_imagemagick(const std::filesystem::path& file, int frame) {
    // The "[frame]" suffix is ImageMagick's own syntax for choosing one image of a file, counted
    // from 0.
    RunResult run = run_program({convert_tool, file.string() + "[" + std::to_string(frame) + "]", "-depth", "8",
                                 "-alpha", "off", "ppm:-"});
    if (run.status != 0) return std::nullopt;
    std::istringstream in(run.out);
    // Header fields, skipping "#" comment lines (ImageMagick writes the picture's comment there).
    auto field = [&in]() {
        std::string token;
        while (in >> token) {
            if (token[0] != '#') return token;
            std::string rest;
            std::getline(in, rest);
        }
        return std::string();
    };
    std::string magic = field();
    int width = std::atoi(field().c_str()), height = std::atoi(field().c_str()), maxval = std::atoi(field().c_str());
    if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return std::nullopt;
    // Exactly one whitespace byte separates maxval from the samples. Skipping more could swallow
    // samples whose values happen to be whitespace codes.
    in.get();
    RgbPicture picture{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    if (!in) return std::nullopt;
    return picture;
}

// Reads the header with plain extraction, so a "#" comment in it leaves the sizes at 0 and the
// result empty. A short sample block also gives nothing.
std::optional<RgbPicture> parse_netpbm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if ((magic != "P6" && magic != "P5") || maxval != 255 || width <= 0 || height <= 0) return std::nullopt;
    const std::size_t samples = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> raw(static_cast<std::size_t>(width) * height * samples);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!in) return std::nullopt;
    RgbPicture picture{width, height, {}};
    picture.rgb.reserve(raw.size() / samples * 3);
    for (uint8_t v : raw)
        for (std::size_t k = 0; k < 4 - samples; ++k) picture.rgb.push_back(v);
    return picture;
}

std::optional<RgbPicture> decode_with_tool(const std::vector<std::string>& argv) {
    RunResult run = run_program(argv);
    if (run.status != 0) return std::nullopt;
    return parse_netpbm(run.out);
}

int largest_component_difference(const RgbPicture& a, const RgbPicture& b) {
    // 999 lies above 255, the largest real difference, so a tolerance check fails on mismatched
    // sizes too.
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 999;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return largest;
}

std::string first_difference(const RgbPicture& got, const RgbPicture& want) {
    std::ostringstream text;
    if (got.width != want.width || got.height != want.height) {
        text << "size " << got.width << "x" << got.height << " against " << want.width << "x" << want.height;
        return text.str();
    }
    for (std::size_t i = 0; i < got.rgb.size(); ++i) {
        if (got.rgb[i] == want.rgb[i]) continue;
        // For width 320, component index 1000 is pixel 333, reported as (13, 1) component 1.
        std::size_t pixel = i / 3;
        text << "pixel (" << pixel % got.width << ", " << pixel / got.width << ") component " << i % 3 << ": "
             << int(got.rgb[i]) << " against " << int(want.rgb[i]);
        return text.str();
    }
    return "";
}

void expect_bit_flips_answer_a_code(const ScratchDir& dir, const std::string& good, const std::string& name,
                                    std::size_t end, std::size_t step) {
    // The offset also picks the bit, so a step of 7 flips bit 0 at byte 8, bit 7 at 15 and bit 6
    // at 22, while a multiple of 8 would flip bit 0 each time. A step of 0 is raised to 1 so that
    // the loop ends. `end` must not exceed the size of `good`.
    for (std::size_t at = 8; at < end; at += std::max<std::size_t>(step, 1)) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
        dir.write(name, flipped);
        const std::string code = engine::QV_ANY("/N" + name + " /M71 /PF").value_or("--").substr(0, 2);
        EXPECT_TRUE(code == "00" || code == "13") << at << ": " << code;
        const std::string printed = engine::QV_PRANY("/N" + name + " /OD0").value_or("--");
        EXPECT_TRUE(printed == "00" || printed == "13") << at << ": " << printed;
    }
}

std::string with_orientation(const std::string& jpeg, int orientation) {
    // A big-endian TIFF header pointing to offset 8, then a directory with one entry: tag 0x0112,
    // type SHORT, count 1. The value sits in the first two bytes of its four-byte field, and a
    // zero offset ends the directory list. The explicit lengths keep the embedded zero bytes, at
    // which a plain literal would stop.
    std::string tiff = std::string("MM\0*\0\0\0\x08", 8) + std::string("\0\x01", 2) + std::string("\x01\x12\0\x03", 4) +
                       std::string("\0\0\0\x01", 4) + static_cast<char>(0) + static_cast<char>(orientation) +
                       std::string(2, '\0') + std::string(4, '\0');
    std::string data = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34 here.
    const std::size_t length = data.size() + 2;
    std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF);
    return jpeg.substr(0, 2) + segment + data + jpeg.substr(2);
}

}  // namespace testing_support
