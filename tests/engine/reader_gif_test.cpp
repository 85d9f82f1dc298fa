/*
 * Checks the GIF reader against ImageMagick's decode, against the pixels handed to an encoder and
 * against code streams packed by hand. Generated pictures go through ImageMagick, pamtogif or
 * gifbuild; HandGif, BitWriter and the small LZW encoder make the streams those tools would not
 * write. The fixture puts the files into a TestMachine folder and reads them back by DOS name, as
 * colours with read_picture or as palette indices with read_indices. A direct read goes through
 * probe, start, read_line and finish; the reader is shared and moves only forward through the
 * rows, so returning to an earlier row takes a new start.
 */
#include "engine/readers/gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::decode_with_imagemagick;
using testing_support::first_difference;
using testing_support::imagemagick;
using testing_support::read_picture;
using testing_support::RgbPicture;
using testing_support::run_program;
using testing_support::TestMachine;

using Bytes = std::vector<uint8_t>;

// ---- Pictures to encode ----

// Palette entry c of the generated pictures; distinct for every c below 256.
std::array<uint8_t, 3> colour(int c) {
    // Since 37 is odd, red alone already differs for the 256 entries; entry 1 is 37, 98, 223.
    return {static_cast<uint8_t>(c * 37), static_cast<uint8_t>(c * 91 + 7), static_cast<uint8_t>(c * 173 + 50)};
}

// Runs and scattered noise, so that the code stream has long strings and short ones.
Bytes indices(int width, int height, int colours) {
    // Depends on its arguments alone, so the tests can make the same pixels again for comparison
    // instead of keeping them. The noise sits where x ^ y is a multiple of 11. `colours` may be at
    // most 256 for the result to fit in a byte.
    Bytes pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int noise = (x ^ y) % 11 == 0 ? x * 31 + y * 17 : 0;
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(((x * 7 + y * 13) / 5 + noise) % colours);
        }
    return pixels;
}

std::string ppm(int width, int height, const Bytes& pixels) {
    std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (uint8_t index : pixels)
        for (uint8_t component : colour(index)) text += static_cast<char>(component);
    return text;
}

// The generated picture as it was handed to the encoder.
RgbPicture source_picture(int width, int height, int colours) {
    // Bypasses every encoder and decoder, so it can settle matters where those disagree, as with
    // the interlaced rows below.
    RgbPicture picture{width, height, {}};
    for (uint8_t index : indices(width, height, colours))
        for (uint8_t component : colour(index)) picture.rgb.push_back(component);
    return picture;
}

// ---- Hand-made files ----

// Codes packed least significant bit first, each with the width it is sent in.
struct Code {
    // The value must fit in its width; higher bits would run into the code that follows.
    uint16_t value;
    int width;
};
class BitWriter {
public:
    // Fewer than 8 bits wait between calls, so a 12-bit code makes 19 at most and fits in the
    // 32-bit buffer. The codes 4, 1 and 5, 3 bits each, collect to 14C hex: 4C leaves at once, and
    // 01 waits for finish.
    void put(int value, int width) {
        bits_ |= static_cast<uint32_t>(value) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // The last byte is filled up with zero bits. The pending bits are not cleared, so this is to
    // be called once, after the last put.
    Bytes finish() {
        if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
        return bytes_;
    }

private:
    Bytes bytes_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

Bytes pack(const std::vector<Code>& codes) {
    BitWriter out;
    for (Code code : codes) out.put(code.value, code.width);
    return out.finish();
}

// A plain LZW encoder that never sends a clear code after the first, so that
// the table fills to 4096 entries and the rest of the stream is 12-bit codes
// of a full table.
struct Encoded {
    Bytes data;
    // Counts the codes sent with no room for a new entry, so a test can prove that its stream goes
    // well past the filling of the table.
    int codes_after_table_full = 0;
};
// The table maps a known string's code and the next pixel to the code of the longer string; single
// pixels are their own codes and are not stored. `pixels` must not be empty, since the first one
// starts the string.
Encoded encode_without_clear(const Bytes& pixels, int code_size, bool leading_clear) {
    BitWriter out;
    const int clear = 1 << code_size;
    int width = code_size + 1;
    // The clear code and the end code, clear + 1, take up two numbers, so with code size 8 the
    // first new entry is 258.
    int next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    Encoded encoded;
    if (leading_clear) out.put(clear, width);
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        auto found = table.find({prefix, pixels[i]});
        if (found != table.end()) {
            // The string can still grow, so nothing is sent yet.
            prefix = found->second;
            continue;
        }
        out.put(prefix, width);
        if (next < 4096) {
            table[{prefix, pixels[i]}] = next++;
            // This table is one entry ahead of a decoder's, so the width grows one entry late.
            // With 9 bits, making entry 511 leaves next at 512 and the width as it is; making
            // entry 512 raises it to 10, just when a decoder has made 511. The width stops at 12
            // bits.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            ++encoded.codes_after_table_full;
        }
        // The pixel that did not fit the string begins the next one.
        prefix = pixels[i];
    }
    out.put(prefix, width);
    // The decoder makes its entry for the last code before it reads the end code.
    if (next < 4096 && next == (1 << width) && width < 12) ++width;
    out.put(clear + 1, width);
    encoded.data = out.finish();
    return encoded;
}

struct HandGif {
    // The defaults make a one-pixel image with no tables; a test sets only what it is about.
    std::string signature = "GIF89a";
    uint16_t screen_width = 0, screen_height = 0;  // 0: the image's size
    uint16_t width = 1, height = 1;
    Bytes global_table;  // red, green, blue per entry; a power of two entries (or none)
    Bytes local_table;
    Bytes extensions;    // placed between the screen and the image descriptor
    bool interlaced = false;
    uint8_t code_size = 2;
    Bytes data;          // the packed code stream, cut into sub-blocks here

    // Writes the parts in file order: signature, screen descriptor, global table, extensions,
    // image descriptor, local table, code size and data. Table sizes and flags are derived from
    // the members, but the code stream is taken as it is, so it may contradict the picture size.
    std::string bytes() const {
        std::string out = signature;
        auto word = [&](uint16_t value) {
            out += static_cast<char>(value & 0xFF);
            out += static_cast<char>(value >> 8);
        };
        // The size field n stands for 2 to the power n + 1 entries. A table of 12 bytes has 4
        // entries, so the loop stops at 2 and the flags are 81 hex. A table that is present needs
        // at least 2 entries, the smallest number the field can express.
        auto table_flags = [](const Bytes& table) {
            int bits = 0;
            while ((3 << bits) < static_cast<int>(table.size())) ++bits;
            return table.empty() ? 0 : 0x80 | (bits - 1);
        };
        word(screen_width ? screen_width : width);
        word(screen_height ? screen_height : height);
        out += static_cast<char>(table_flags(global_table));
        // The background index and the pixel aspect ratio, both 0.
        out += std::string(2, '\0');
        out.append(global_table.begin(), global_table.end());
        out.append(extensions.begin(), extensions.end());
        out += ',';
        word(0);
        word(0);
        word(width);
        word(height);
        out += static_cast<char>(table_flags(local_table) | (interlaced ? 0x40 : 0));
        out.append(local_table.begin(), local_table.end());
        out += static_cast<char>(code_size);
        // The length of a sub-block is a single byte, so longer data is split: 600 bytes become
        // blocks of 255, 255 and 90.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            std::size_t size = std::min<std::size_t>(255, data.size() - at);
            out += static_cast<char>(size);
            out.append(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
        // An empty sub-block ends the image data, and the semicolon ends the file. The test with a
        // cut file removes exactly these two bytes.
        out += '\0';
        out += ';';
        return out;
    }
};

Bytes grey_table(int entries) {
    Bytes table;
    // The levels are spread evenly from black to white, 0, 85, 170 and 255 for 4 entries. Fewer
    // than 2 entries would divide by zero.
    for (int i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k) table.push_back(static_cast<uint8_t>(i * 255 / (entries - 1)));
    return table;
}

// ---- Facts about a file, to be sure a fixture has the property it stands for ----

struct FirstImage {
    // Stays -1 when no image descriptor is found, which matches no expected code size.
    int code_size = -1;
    bool interlaced = false;
    bool local_table = false;
    int blocks_before = 0;  // extension blocks before the image descriptor
};
FirstImage first_image(const std::string& file) {
    FirstImage image;
    // Reading past the end gives 0, which is neither an extension nor an image mark, so the walk
    // also ends in a file that is cut short.
    auto byte = [&](std::size_t at) { return at < file.size() ? static_cast<uint8_t>(file[at]) : uint8_t{0}; };
    auto table_size = [](uint8_t flags) { return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0; };
    // The signature and the screen descriptor take 13 bytes, and the flags at byte 10 tell how
    // long the global table after them is. Flags of 81 hex mean 12 bytes.
    std::size_t at = 13 + table_size(byte(10));
    while (byte(at) == '!') {
        ++image.blocks_before;
        // Steps over the mark and the label; the sub-blocks are then skipped by their length
        // bytes, and the step after the loop passes the zero that ends them.
        at += 2;
        while (at < file.size() && byte(at) != 0) at += byte(at) + 1u;
        ++at;
    }
    if (byte(at) != ',') return image;
    // The mark and four 2-byte fields come before the flags; the code size stands behind the flags
    // and the local table, if there is one.
    uint8_t flags = byte(at + 9);
    image.interlaced = (flags & 0x40) != 0;
    image.local_table = (flags & 0x80) != 0;
    image.code_size = byte(at + 10 + table_size(flags));
    return image;
}

// ---- Reading ----

class GifReaderTest : public ::testing::Test {
protected:
    std::filesystem::path path(const std::string& name) const { return pc.dir().path() / name; }
    // Returns the DOS name under which the reader finds the file, whereas path gives the host's
    // name for the outside tools.
    std::string write(const std::string& name, const std::string& bytes) {
        pc.dir().write(name, bytes);
        return "C:\\" + name;
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Encodes generated pictures with ImageMagick into X.GIF.
    std::string convert(int width, int height, int colours, const std::vector<std::string>& options, int frames = 1) {
        std::vector<std::string> args;
        for (int frame = 0; frame < frames; ++frame) {
            std::string name = "in" + std::to_string(frame) + ".ppm";
            Bytes pixels = indices(width, height, colours);
            // Shifts the indices by the frame number, so that a second image differs from the
            // first and a reader showing the wrong one is noticed.
            for (uint8_t& index : pixels) index = static_cast<uint8_t>((index + frame) % colours);
            pc.dir().write(name, ppm(width, height, pixels));
            args.push_back(path(name).string());
        }
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path("X.GIF").string());
        EXPECT_TRUE(imagemagick(args));
        // The bytes are for first_image; the file itself stays in place as X.GIF for the reader.
        return testing_support::read_file(path("X.GIF"));
    }
    void expect_as_imagemagick_shows(const std::string& file_name = "X.GIF") {
        std::optional<RgbPicture> got = read_picture(gif_reader(), "C:\\" + file_name);
        std::optional<RgbPicture> want = decode_with_imagemagick(path(file_name));
        ASSERT_TRUE(got);
        ASSERT_TRUE(want);
        EXPECT_EQ(first_difference(*got, *want), "");
    }
    // The palette indices of rows 0 to height-1, read into a buffer of exactly
    // the width; each row's answer goes to `answers`, else it must be 1.
    std::vector<Bytes> read_indices(const std::string& name, int height, std::vector<int>* answers = nullptr) {
        // The probe supplies the width for the line buffers. Reading starts afresh with each call
        // and ends with finish, so several calls in one test do not disturb one another.
        ImageHeader header{};
        header.clear_for_probe();
        EXPECT_TRUE(gif_reader().probe(name, header));
        EXPECT_TRUE(gif_reader().start(name, {}));
        std::vector<Bytes> rows;
        for (int row = 0; row < height; ++row) {
            Bytes line(static_cast<std::size_t>(header.width));
            const int answer = gif_reader().read_line(static_cast<int16_t>(row), line);
            if (answers)
                answers->push_back(answer);
            else
                EXPECT_EQ(answer, 1);
            rows.push_back(line);
        }
        gif_reader().finish();
        return rows;
    }

    TestMachine pc;
};

TEST_F(GifReaderTest, RowsAsImageMagickShowsThem) {
    struct Case {
        const char* what;
        int width, height, colours;
        std::vector<std::string> options;
        int frames;
        int code_size;
        bool interlaced;
        int blocks_before;  // at least this many extension blocks before the image
    };
    const std::vector<Case> cases = {
        {"2 colours", 37, 19, 2, {}, 1, 2, false, 0},
        {"16 colours", 40, 30, 16, {}, 1, 4, false, 0},
        {"256 colours", 64, 48, 256, {}, 1, 8, false, 0},
        {"width 1", 1, 60, 16, {}, 1, 4, false, 0},
        {"width 3", 3, 40, 4, {}, 1, 2, false, 0},
        {"width 641", 641, 12, 256, {}, 1, 8, false, 0},
        {"extensions before the image", 30, 20, 16,
         {"-set", "gamma", "0.4545", "-delay", "20"}, 1, 4, false, 2},
        {"a second image ignored", 30, 20, 16, {"-delay", "20"}, 2, 4, false, 0},
        {"interlaced", 50, 37, 16, {"-interlace", "GIF"}, 1, 4, true, 0},
        {"interlaced over several blocks", 300, 250, 256, {"-interlace", "GIF"}, 1, 8, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The encoder decides on code size, interlacing and extensions by itself, so the file is
        // examined first. Otherwise a case could pass without containing what it is named for. Two
        // colours still give code size 2, the smallest the format uses for them.
        FirstImage image = first_image(convert(c.width, c.height, c.colours, c.options, c.frames));
        EXPECT_EQ(image.code_size, c.code_size);
        EXPECT_EQ(image.interlaced, c.interlaced);
        EXPECT_GE(image.blocks_before, c.blocks_before);
        expect_as_imagemagick_shows();
    }
}

// Flat areas make strings hundreds of pixels long, running over rows and
// through many table entries; a few specks keep the table changing.
TEST_F(GifReaderTest, LongStringsOfFlatAreas) {
    const int width = 600, height = 90;
    // Twelve areas of 150 by 30 pixels, with values 0 to 11, and specks of value 3 among them.
    Bytes pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<uint8_t>((x * y) % 997 == 1 ? 3 : x / 150 + (y / 30) * 4);
    pc.dir().write("flat.ppm", ppm(width, height, pixels));
    ASSERT_TRUE(imagemagick({path("flat.ppm").string(), path("X.GIF").string()}));
    expect_as_imagemagick_shows();
}

// netpbm's encoder here: ImageMagick's puts the rows of pictures 3 or 4 rows
// high in the wrong passes (its own decoder and netpbm's agree on that order).
TEST_F(GifReaderTest, InterlacedRowsOfEveryPassArrangement) {
    // The four passes start at rows 0, 4, 2 and 1, with steps of 8, 8, 4 and 2. A height of 1 has
    // only the first pass, 2 leaves out the two middle ones, 5 is the first with a row in the
    // second pass, and 9 gives the first pass a second row.
    for (int height : {1, 2, 3, 4, 5, 8, 9, 17}) {
        SCOPED_TRACE("height " + std::to_string(height));
        pc.dir().write("in.ppm", ppm(5, height, indices(5, height, 16)));
        testing_support::RunResult netpbm = run_program({"/usr/bin/pamtogif", "-interlace", path("in.ppm").string()});
        ASSERT_EQ(netpbm.status, 0) << netpbm.err;
        ASSERT_TRUE(first_image(netpbm.out).interlaced);
        std::optional<RgbPicture> got = read_picture(gif_reader(), write("I.GIF", netpbm.out));
        ASSERT_TRUE(got);
        // Compared with the source pixels, not with ImageMagick's decode as in the other picture
        // tests.
        EXPECT_EQ(first_difference(*got, source_picture(5, height, 16)), "");
    }
}

TEST_F(GifReaderTest, LocalTableFromGiflib) {
    // A global table of 4 and a 2-entry local table over it, so code size 2.
    std::string text = "screen width 13\nscreen height 7\nscreen colors 4\nscreen background 0\npixel aspect byte 0\n"
                       "screen map\n\trgb 255 000 000 is 0\n\trgb 000 255 000 is 1\n\trgb 000 000 255 is 2\n"
                       "\trgb 255 255 255 is 3\nend\n"
                       "image # 1\nimage left 0\nimage top 0\nimage map\n\trgb 010 020 030 is a\n"
                       "\trgb 040 050 060 is b\nend\nimage bits 13 by 7\n";
    // The two values pick entries a and b of the local map. Its dark colours occur nowhere in the
    // global table, so using the wrong table would change the picture.
    Bytes pixels = indices(13, 7, 2);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) text += pixels[static_cast<std::size_t>(y) * 13 + x] ? 'b' : 'a';
        text += '\n';
    }
    pc.dir().write("local.txt", text);
    testing_support::RunResult giflib = run_program({"/usr/bin/gifbuild", path("local.txt").string()});
    ASSERT_EQ(giflib.status, 0) << giflib.err;
    FirstImage image = first_image(giflib.out);
    EXPECT_TRUE(image.local_table);
    // One bit would do for two colours, but the code size does not go below 2, so the data may not
    // be read with a size taken from the local table.
    EXPECT_EQ(image.code_size, 2);
    write("GIFLIB.GIF", giflib.out);
    expect_as_imagemagick_shows("GIFLIB.GIF");
}

TEST_F(GifReaderTest, TableFilledWithoutAClearCodeKeepsTwelveBitCodes) {
    const int width = 160, height = 120;
    // Without a leading clear code, the decoder has to begin with a ready table and 9-bit codes of
    // its own accord.
    for (bool leading_clear : {true, false}) {
        SCOPED_TRACE(leading_clear ? "with a clear code first" : "without any clear code");
        Bytes pixels = indices(width, height, 256);
        Encoded encoded = encode_without_clear(pixels, 8, leading_clear);
        // Makes sure that the picture really fills the table and goes on for a good while with the
        // frozen entries.
        ASSERT_GT(encoded.codes_after_table_full, 100);
        HandGif gif;
        gif.width = width;
        gif.height = height;
        gif.global_table.resize(768);
        // Uses the same colours as the generated pictures, so ImageMagick's decode is meaningful
        // too.
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k) gif.global_table[static_cast<std::size_t>(c) * 3 + k] = colour(c)[k];
        gif.code_size = 8;
        gif.data = encoded.data;
        std::string name = write("FULL.GIF", gif.bytes());

        // The indices are checked against the pixels given to the encoder, so an error in this
        // encoder cannot pass for a correct decode.
        std::vector<Bytes> rows = read_indices(name, height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(rows[y], Bytes(pixels.begin() + y * width, pixels.begin() + (y + 1) * width)) << "row " << y;
        expect_as_imagemagick_shows("FULL.GIF");
    }
}

// Code size 2: clear 4, end 5, first entry 6; 3-bit codes until entry 7 is made.
TEST_F(GifReaderTest, StringRunsOnIntoTheNextRow) {
    HandGif gif;
    gif.width = 3;
    gif.height = 3;
    gif.global_table = grey_table(4);
    // clear | 1 | 2 (makes 6 = "1 2") | 7, not made yet: "2 2", across rows 0 and 1 (codes widen)
    // | 6 = "1 2" | 8 = "2 2 1" | 9 = "1 2 2", beyond the last row | end
    gif.data = pack({{4, 3}, {1, 3}, {2, 3}, {7, 3}, {6, 4}, {8, 4}, {9, 4}, {5, 4}});
    std::string name = write("RUN.GIF", gif.bytes());
    // The codes give 1, 2, 2 2, 1 2, 2 2 1 and 1 2 2. The first nine pixels fill the three rows,
    // with strings broken at the row ends, and the last string is dropped as it lies below the
    // picture.
    EXPECT_EQ(read_indices(name, 3), (std::vector<Bytes>{{1, 2, 2}, {2, 1, 2}, {2, 2, 1}}));
    expect_as_imagemagick_shows("RUN.GIF");
}

TEST_F(GifReaderTest, RowsAreDecodedForwardOnly) {
    convert(20, 10, 16, {});
    std::optional<RgbPicture> want = decode_with_imagemagick(path("X.GIF"));
    ASSERT_TRUE(want);
    ImageHeader header{};
    header.clear_for_probe();
    ASSERT_TRUE(gif_reader().probe("C:\\X.GIF", header));
    ASSERT_TRUE(gif_reader().start("C:\\X.GIF", {}));
    // Turns the delivered indices into colours by the palette from probe, since ImageMagick's
    // picture holds colours only. A row is 20 pixels of 3 bytes, hence the 60 below.
    auto rgb_row = [&](const Bytes& line) {
        Bytes rgb;
        for (uint8_t index : line)
            for (int k = 0; k < 3; ++k) rgb.push_back(header.palette[index * 3u + k]);
        return rgb;
    };
    auto want_row = [&](int y) { return Bytes(want->rgb.begin() + y * 60, want->rgb.begin() + (y + 1) * 60); };
    Bytes line(20);
    // The first request is for row 5, so the decoder has to work through rows 0 to 4 without
    // delivering them.
    ASSERT_EQ(gif_reader().read_line(5, line), 1);
    EXPECT_EQ(rgb_row(line), want_row(5));
    // A row already passed gives the last one delivered again, as does the same row.
    ASSERT_EQ(gif_reader().read_line(3, line), 1);
    EXPECT_EQ(rgb_row(line), want_row(5));
    // Asking for a row already passed must not disturb the position: row 6 still follows row 5.
    ASSERT_EQ(gif_reader().read_line(6, line), 1);
    EXPECT_EQ(rgb_row(line), want_row(6));
    EXPECT_EQ(gif_reader().read_line(10, line), 0) << "below the picture";
    gif_reader().finish();
    EXPECT_EQ(gif_reader().read_line(7, line), 0) << "after finish";
}

TEST_F(GifReaderTest, RowsAfterTheDataEndAreZero) {
    HandGif gif;
    gif.width = 3;
    gif.height = 3;
    gif.global_table = grey_table(4);
    // Code 6 stands for the string 1 2, so the pixels are 1 2 1 and then 2: one full row and a
    // single pixel of the next. Reading code 6 makes entry 7, which widens the end code to 4 bits.
    gif.data = pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}});  // end code in the middle of row 1
    std::string name = write("END.GIF", gif.bytes());
    // The rows the data did not complete fail.
    std::vector<int> answers;
    EXPECT_EQ(read_indices(name, 3, &answers), (std::vector<Bytes>{{1, 2, 1}, {2, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 0}));

    // The same without the end code and with the file cut after the data.
    gif.data = pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}});
    std::string cut = gif.bytes();
    // Removes the empty sub-block and the semicolon, so the file stops right after the last data
    // byte.
    cut.resize(cut.size() - 2);
    write("CUT.GIF", cut);
    answers.clear();
    EXPECT_EQ(read_indices("C:\\CUT.GIF", 3, &answers), (std::vector<Bytes>{{1, 2, 1}, {2, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 0}));

    // An encoded picture cut in half: the first rows as before, the last ones 0.
    for (const char* interlace : {"None", "GIF"}) {
        SCOPED_TRACE(interlace);
        std::string whole = convert(40, 30, 256, {"-interlace", interlace});
        write("HALF.GIF", whole.substr(0, whole.size() / 2));
        // Reads the complete X.GIF that convert has just written, to compare the cut copy with.
        std::vector<Bytes> full = read_indices("C:\\X.GIF", 30);
        answers.clear();
        std::vector<Bytes> half = read_indices("C:\\HALF.GIF", 30, &answers);
        EXPECT_EQ(answers[29], 0);
        if (std::string(interlace) == "None") {
            EXPECT_EQ(half[0], full[0]);
        }
        EXPECT_EQ(half[29], Bytes(40, 0));
    }
}

// A view reads only some rows: those passed over are walked through the codes
// without being written, and every row read after them (its pixels and its
// answer) is the one a reading of every row gives, strings running across
// the rows passed over, the data ending among them included.
TEST_F(GifReaderTest, RowsPassedOverLeaveTheRowsAfterThemIntact) {
    const std::string whole = convert(641, 40, 256, {});
    // Half the file ends somewhere among the rows, so a row passed over can be the one in which
    // the data runs out.
    write("HALF.GIF", whole.substr(0, whole.size() / 2));
    HandGif run_on;  // strings across rows 0, 1 and 2, as in StringRunsOnIntoTheNextRow
    run_on.width = 3;
    run_on.height = 3;
    run_on.global_table = grey_table(4);
    run_on.data = pack({{4, 3}, {1, 3}, {2, 3}, {7, 3}, {6, 4}, {8, 4}, {9, 4}, {5, 4}});
    write("RUN.GIF", run_on.bytes());
    for (const auto& [name, height] : {std::pair{"C:\\X.GIF", 40}, {"C:\\HALF.GIF", 40}, {"C:\\RUN.GIF", 3}}) {
        // The reading of every row gives both the pixels and the answers to expect, including the
        // 0 answers of the cut file.
        std::vector<int> all_answers;
        const std::vector<Bytes> all = read_indices(name, height, &all_answers);
        for (int step : {2, 3, 7}) {
            SCOPED_TRACE(std::string(name) + ", every " + std::to_string(step) + " rows");
            ImageHeader header{};
            header.clear_for_probe();
            ASSERT_TRUE(gif_reader().probe(name, header));
            ASSERT_TRUE(gif_reader().start(name, {}));
            // Starts at row step - 1, so rows are passed over before the first read as well: every
            // 7 rows means 6, 13, 20 and so on. The 3-row file has no such row, and there only
            // start and finish are run.
            for (int row = step - 1; row < height; row += step) {
                Bytes line(static_cast<std::size_t>(header.width));
                EXPECT_EQ(gif_reader().read_line(static_cast<int16_t>(row), line), all_answers[row]) << row;
                EXPECT_EQ(line, all[row]) << "row " << row;
            }
            gif_reader().finish();
        }
    }
}

TEST_F(GifReaderTest, CodeSizesTwoToNine) {
    // The reader takes 9 although 8 is enough for 256 colours; sizes 1 and 10 are turned down.
    for (auto [code_size, accepted] : {std::pair{1, false}, {2, true}, {8, true}, {9, true}, {10, false}}) {
        SCOPED_TRACE("code size " + std::to_string(code_size));
        HandGif gif;
        gif.width = 4;
        gif.global_table = grey_table(4);
        gif.code_size = static_cast<uint8_t>(code_size);
        // The clear code is 1 << code_size and needs one bit more than the code size, so for size
        // 2 it is 4 in 3 bits. The second code is a single pixel of value 3.
        gif.data = pack({{static_cast<uint16_t>(1 << code_size), code_size + 1}, {3, code_size + 1}});
        std::string name = write("SIZE.GIF", gif.bytes());
        ImageHeader header{};
        header.clear_for_probe();
        // The probe accepts even the sizes that cannot be decoded; only start refuses them.
        EXPECT_TRUE(gif_reader().probe(name, header));
        EXPECT_EQ(static_cast<bool>(gif_reader().start(name, {})), accepted);
        gif_reader().finish();
    }
}

TEST_F(GifReaderTest, WhichFilesAreGifs) {
    HandGif gif;
    gif.global_table = grey_table(2);
    gif.data = pack({{4, 3}, {1, 3}, {5, 3}});
    std::string good = gif.bytes();
    gif.signature = "gif89a";
    std::string lower_case = gif.bytes();
    // Ends just before the image descriptor, as no earlier byte of this file has the value of a
    // comma.
    std::string no_image = good.substr(0, good.find(','));
    no_image += ';';
    // A complete comment block, with label, length, two characters and closing zero, placed before
    // the signature.
    std::string leading_extension = "!\xFE\x02hi" + std::string(1, '\0') + good;
    // Graphic control, comment, plain text and application blocks.
    constexpr char every_kind[] = "!\xF9\x04\x01\x00\x00\x02\x00"
                                  "!\xFE\x03" "abc\x00"
                                  "!\x01\x0C" "0123456789AB\x02" "hi\x00"
                                  "!\xFF\x0B" "NETSCAPE2.0\x03\x01\x00\x00\x00";
    gif.signature = "GIF89a";
    // Taken by array size because the blocks contain zero bytes; the 1 subtracted is the zero that
    // the literal adds itself.
    gif.extensions.assign(every_kind, every_kind + sizeof every_kind - 1);
    std::string with_extensions = gif.bytes();

    struct Case {
        const char* what;
        std::string file;     // written as the host file
        std::string content;
        std::string dos_name; // as asked for
        bool accepted;
    };
    // The signature must match in case. The screen part takes 13 bytes and the table 6, so a cut
    // at 15 leaves 2 bytes of the table. The last two names have no extension of their own; a dot
    // in the folder name must not be taken for one.
    const std::vector<Case> cases = {
        {"plain", "A.GIF", good, "C:\\A.GIF", true},
        {"lower-case signature", "B.GIF", lower_case, "C:\\B.GIF", false},
        {"no image descriptor", "C.GIF", no_image, "C:\\C.GIF", false},
        {"extension before the signature", "D.GIF", leading_extension, "C:\\D.GIF", true},
        {"every kind of extension before the image", "F.GIF", with_extensions, "C:\\F.GIF", true},
        {"cut inside the colour table", "E.GIF", good.substr(0, 15), "C:\\E.GIF", false},
        {"name without extension", "PIC.GIF", good, "C:\\PIC", true},
        {"dot in a folder name only", "D.X/P.GIF", good, "C:\\D.X\\P", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write(c.file, c.content);
        ImageHeader header{};
        header.clear_for_probe();
        EXPECT_EQ(gif_reader().probe(c.dos_name, header), c.accepted);
        // Both calls have to give the same verdict, so a file that is identified here can also be
        // opened.
        EXPECT_EQ(static_cast<bool>(gif_reader().start(c.dos_name, {})), c.accepted);
        gif_reader().finish();
    }
}

TEST_F(GifReaderTest, HeaderAndPalette) {
    HandGif gif;
    gif.screen_width = 100;
    gif.screen_height = 80;
    gif.width = 4;
    gif.height = 3;
    gif.data = pack({{4, 3}, {1, 3}, {5, 3}});
    // The palette is filled with EE beforehand, so a zero afterwards was written by probe.
    auto probe = [&](const HandGif& file) {
        write("P.GIF", file.bytes());
        ImageHeader header{};
        header.clear_for_probe();
        header.palette.fill(0xEE);
        EXPECT_TRUE(gif_reader().probe("C:\\P.GIF", header));
        return header;
    };

    ImageHeader no_table = probe(gif);
    // Without any table in the file the palette is black throughout, and the probe still succeeds.
    EXPECT_EQ(no_table.palette, decltype(no_table.palette){});
    EXPECT_EQ(no_table.width, 4);
    EXPECT_EQ(no_table.height, 3);
    // The source size is that of the screen, 100 by 80, while width and height are those of the
    // image.
    EXPECT_EQ(no_table.source_width, 100);
    EXPECT_EQ(no_table.source_height, 80);
    EXPECT_EQ(no_table.bits_per_pixel, 8);
    EXPECT_EQ(no_table.planes, 1);
    EXPECT_EQ(no_table.bottom_up, 0);
    EXPECT_EQ(no_table.format_code, format_gif);
    EXPECT_EQ(no_table.page_count, 1);

    gif.global_table = grey_table(16);
    ImageHeader global = probe(gif);
    EXPECT_EQ(Bytes(global.palette.begin(), global.palette.begin() + 48), gif.global_table);
    // 16 entries use 48 of the 768 palette bytes, and the other 720 must be 0.
    EXPECT_EQ(Bytes(global.palette.begin() + 48, global.palette.end()), Bytes(720, 0));

    gif.local_table = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImageHeader local = probe(gif);
    // The local table replaces the global one as a whole: after its 12 bytes come zeros, not the
    // remaining global entries.
    EXPECT_EQ(Bytes(local.palette.begin(), local.palette.begin() + 12), gif.local_table);
    EXPECT_EQ(Bytes(local.palette.begin() + 12, local.palette.end()), Bytes(756, 0));
}

TEST_F(GifReaderTest, IdentifiedByTheEngine) {
    convert(640, 480, 256, {});
    // The lower-case name on the host shows that the engine finds a file so named, with the
    // extension given or left out.
    std::filesystem::rename(path("X.GIF"), path("x.gif"));
    EXPECT_EQ(QV_ANYID("/Nx.gif"), "00 GIF 0640 0480 08 001 ");
    EXPECT_EQ(QV_ANYID("/Nx"), "00 GIF 0640 0480 08 001 ");
}

TEST_F(GifReaderTest, BuffersAreReleasedOnEveryPath) {
    // Lifts the limit when the scope ends, even if a check leaves it early, so that later tests
    // have the whole pool again.
    struct PoolLimit {
        explicit PoolLimit(std::size_t bytes) { block_pool_set_limit(bytes); }
        ~PoolLimit() { block_pool_set_limit(0); }
    };
    convert(300, 250, 256, {"-interlace", "GIF"});
    const BlockPoolStats before_start = block_pool_stats();
    const std::size_t before = before_start.blocks_in_use;
    std::vector<uint8_t> line(300);

    ASSERT_TRUE(gif_reader().start("C:\\X.GIF", {}));
    // 300 by 250 pixels at one byte each are 75000 bytes; interlaced rows arrive out of order, so
    // they have to be held until they are asked for.
    EXPECT_GT(block_pool_stats().bytes_in_use - before_start.bytes_in_use, 300u * 250u)
        << "the interlaced picture is kept whole";
    EXPECT_EQ(gif_reader().read_line(0, line), 1);
    gif_reader().finish();
    EXPECT_EQ(block_pool_stats().blocks_in_use, before);

    {
        // Room for the decoder but not for the whole picture: refused, nothing kept.
        PoolLimit limit(block_pool_stats().bytes_in_use + 80000);
        EXPECT_FALSE(gif_reader().start("C:\\X.GIF", {}));
        // finish also has to work after a start that was refused halfway, releasing whatever had
        // been obtained by then.
        gif_reader().finish();
        EXPECT_EQ(block_pool_stats().blocks_in_use, before);
    }
    EXPECT_FALSE(gif_reader().start("C:\\MISSING.GIF", {}));
    gif_reader().finish();
    // A second finish must do no harm; a block released twice would upset the count below.
    gif_reader().finish();
    EXPECT_EQ(block_pool_stats().blocks_in_use, before);
}

}  // namespace
}  // namespace engine
