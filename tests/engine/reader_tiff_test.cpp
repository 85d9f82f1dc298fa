/*
 * Checks the TIFF reader by giving it pictures whose right answer is known from elsewhere.
 * Generators build plain PBM, PGM and PPM pictures, command-line tools in /usr/bin or `tiff_file`
 * turn them into TIFF files in the test machine's directory, and the reader's rows are compared
 * with what ImageMagick or netpbm decodes from the same file. Other tests patch bytes of good
 * files and check the answers to damage, unread layouts and memory that runs out. The tests share
 * one reader, which goes through start, read_line and finish, and one block pool, so each test
 * must leave the reader finished and the pool limit back at 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/jobs/entries.h"
#include "engine/readers/ccitt.h"
#include "engine/readers/tiff.h"
#include "tests/support/reader_support.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

using testing_support::RgbPicture;

// ---- Source pictures ----

using Bitmap = std::vector<std::vector<uint8_t>>;  // 1 for black

// Runs of every length a code exists for, in both colours (terminating,
// make-up and extended make-up codes, runs cut at the row's end), then rows
// that follow the row above with small shifts (the vertical modes) and noise.
Bitmap run_bitmap(int width, int height) {
    // The list mixes lengths on purpose. 0 to 63 need a terminating code alone. With m = 1 the
    // next loop gives 64 + 7 = 71, with m = 41 it gives 2624 + 31 = 2655, so a make-up code is
    // followed by varied terminating codes. The exact lengths 64, 1728 and 2560 leave nothing over
    // and so need the terminating code for 0.
    std::vector<int> runs;
    for (int length = 0; length < 64; ++length) runs.push_back(length);
    for (int m = 1; m <= 41; ++m) runs.push_back(64 * m + (m * 7) % 64);
    for (int exact : {64, 1728, 2560}) runs.push_back(exact);
    std::vector<uint8_t> stream;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) stream.push_back(0);  // the other colour for every length
        for (std::size_t i = 0; i < runs.size(); ++i)
            stream.insert(stream.end(), static_cast<std::size_t>(runs[i]), static_cast<uint8_t>(i % 2));
    }
    Bitmap rows;
    // A fixed seed and unsigned arithmetic that wraps make the noise the same on every run, so a
    // failing row can be reproduced.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(static_cast<std::size_t>(width));
        const std::size_t from = static_cast<std::size_t>(y) * width;
        // Rows come straight from the stream while a whole row is left in it; a last partial row
        // is dropped. The stream holds 125527 pixels, so at width 2657 rows 0 to 46 are cut from
        // it and later ones are derived, while at width 1728 or 300 the heights used here never
        // reach the derived rows.
        if (from + width <= stream.size()) {
            std::copy(stream.begin() + from, stream.begin() + from + width, row.begin());
        } else {
            // The shift runs from -3 to 3, the reach of the vertical modes in two-dimensional
            // facsimile coding. Row 47 has 47 % 7 = 5, so it takes each pixel from two columns to
            // the right in the row above.
            const int shift = y % 7 - 3;
            for (int x = 0; x < width; ++x) {
                noise = noise * 1103515245 + 12345;
                // Clamping repeats the edge pixel where the shift would read outside the row
                // above.
                const int source = std::clamp(x + shift, 0, width - 1);
                // Every fifth row is pure noise, which gives the two-dimensional coder nothing to
                // follow. Row 0 is one of these, so `rows.back()` is never evaluated while `rows`
                // is still empty.
                row[x] = static_cast<uint8_t>(y % 5 == 0 ? (noise >> 16) % 2 : rows.back()[source]);
                // Flips roughly one pixel in a hundred, so that copied rows also gain and lose
                // short runs.
                if ((noise >> 20) % 97 == 0) row[x] ^= 1;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Packs the pixels as binary PBM, where a set bit is black just as a 1 in the bitmap is. Each row
// starts on a new byte with its leftmost pixel in the high bit. At width 2657 a row takes 333
// bytes, and the last one carries a single pixel followed by seven zero bits. The bitmap must have
// at least one row, since the width is taken from the first.
std::string pbm(const Bitmap& rows) {
    const std::size_t width = rows[0].size();
    std::string bytes = "P4\n" + std::to_string(width) + " " + std::to_string(rows.size()) + "\n";
    for (const auto& row : rows)
        for (std::size_t x = 0; x < width; x += 8) {
            uint8_t byte = 0;
            for (std::size_t b = 0; b < 8 && x + b < width; ++b)
                if (row[x + b]) byte |= static_cast<uint8_t>(0x80 >> b);
            bytes += static_cast<char>(byte);
        }
    return bytes;
}

// A ramp across the full range in each row, moved up by 37 from one row to the next and wrapped at
// 256. At width 203 the last pixel of row 0 is 255 and that of row 1 is (255 + 37) % 256 = 36, so
// swapped or repeated rows show up in a comparison. The width must be at least 2 because the ramp
// divides by width - 1.
std::string grey_pgm(int width, int height) {
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bytes += static_cast<char>((x * 255 / (width - 1) + y * 37) % 256);
    return bytes;
}

// Red rises to the right, green rises downwards, and blue alternates between 40 and 200 in squares
// of 8 pixels. A row, column or channel that lands in the wrong place therefore changes the
// picture. Both sides must be at least 2 pixels, as each ramp divides by its side less one.
std::string colour_ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bytes += static_cast<char>(x * 255 / (width - 1));
            bytes += static_cast<char>(y * 255 / (height - 1));
            bytes += static_cast<char>((x / 8 + y / 8) % 2 ? 200 : 40);
        }
    return bytes;
}

// ---- Hand-made files ----

struct Field {
    // The fields of a directory are written in the order given, with no sorting and no check for a
    // tag that appears twice. ProbeRefuses depends on this when it appends a second entry for a
    // tag.
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG, 5 RATIONAL (values in pairs)
    std::vector<uint32_t> values;
};

// Header, then the strip data at offset 8, then values that do not fit in
// their entries, then the directory. `prefix` bytes come before it all.
std::string tiff_file(bool big_endian, std::vector<Field> fields, const std::string& data, std::string prefix = "") {
    // Writes the low `size` bytes of a value in the file's byte order. The value 258 in two bytes
    // becomes 01 02 for MM and 02 01 for II.
    auto put = [big_endian](std::string& out, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = big_endian ? 8 * (size - 1 - i) : 8 * i;
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    std::string extra;
    std::vector<std::string> fields_bytes;
    // Values too long for their entries go right behind the strip data. Offsets count from the
    // TIFF header, not from the start of the prefix, so a prefix leaves them unchanged.
    const uint32_t extra_at = 8 + static_cast<uint32_t>(data.size());
    for (const Field& field : fields) {
        const int size = field.type == 3 ? 2 : 4;
        std::string values;
        for (uint32_t v : field.values) put(values, v, size);
        // A RATIONAL is a numerator and a denominator, so two stored numbers count as one value:
        // {204, 1} is written as count 1 with 8 bytes of data.
        const uint32_t count = static_cast<uint32_t>(field.type == 5 ? field.values.size() / 2 : field.values.size());
        std::string entry;
        put(entry, field.tag, 2);
        put(entry, field.type, 2);
        put(entry, count, 4);
        // Up to four bytes of values sit inside the entry, at its front, with zeros behind them. A
        // single SHORT of 3 in an MM file is 00 03 00 00. Three SHORTs take 6 bytes, so the entry
        // holds their offset instead.
        if (values.size() <= 4) {
            entry += values + std::string(4 - values.size(), '\0');
        } else {
            put(entry, extra_at + static_cast<uint32_t>(extra.size()), 4);
            extra += values;
        }
        fields_bytes.push_back(entry);
    }
    std::string file = big_endian ? "MM" : "II";
    put(file, 42, 2);
    // The directory's place is known only now that every field has added its long values to
    // `extra`. With 250 bytes of data and two RATIONAL fields, the values lie at 258 and 266 and
    // the directory at 274.
    put(file, extra_at + static_cast<uint32_t>(extra.size()), 4);
    file += data + extra;
    put(file, static_cast<uint32_t>(fields.size()), 2);
    for (const std::string& entry : fields_bytes) file += entry;
    // A next-directory offset of 0 ends the chain, so these files have one page.
    put(file, 0, 4);
    return prefix + file;
}

// Modified Huffman rows with the code tables under test, each row ending on
// a byte, as compression 2 wants; a decoder no one here wrote is the judge.
std::string modified_huffman(const Bitmap& rows) {
    std::string bytes;
    // `used` counts the bits taken in the last byte. Starting at 8 means that no byte is open, so
    // the first bit written appends one.
    int used = 8;
    // Appends a code given as a string of '0' and '1', high bit first. New bytes start at zero, so
    // only the ones have to be set. The string must not be null, so every length looked up below
    // has to be in its table.
    auto put = [&](const char* bits) {
        for (const char* b = bits; *b; ++b) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            if (*b == '1') bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
            ++used;
        }
    };
    auto code = [](std::span<const ccitt::RunCode> table, int run) {
        for (const ccitt::RunCode& c : table)
            if (c.run == run) return c.bits;
        return static_cast<const char*>(nullptr);
    };
    for (const auto& row : rows) {
        std::size_t x = 0;
        // A coded row begins with a white run. A row whose first pixel is black therefore gets a
        // white run of 0 before it, which falls out of the loop because `colour` starts at 0 and
        // the count finds nothing. The loop stops at the row's end, so no empty run is added
        // there.
        for (uint8_t colour = 0; x < row.size(); colour ^= 1) {
            int run = 0;
            while (x < row.size() && row[x] == colour) ++x, ++run;
            auto table = colour ? ccitt::black_codes() : ccitt::white_codes();
            // Long runs are split into make-up codes, the largest first. A run of 2655 gives 2560
            // from the extended table, then 64 from the colour's own table, and leaves 31 for the
            // terminating code. Lengths up to 1728 have separate codes for each colour; the
            // extended ones above that are shared by both.
            while (run >= 64) {
                const int makeup = std::min(run / 64 * 64, 2560);
                put(makeup <= 1728 ? code(table, makeup) : code(ccitt::extended_codes(), makeup));
                run -= makeup;
            }
            // The terminating code is written even when 0 pixels are left, because it is what ends
            // a run after its make-up codes: a run of exactly 64 is coded as 64 and then 0.
            put(code(table, run));
        }
        // Closes the current byte, so the next row's first bit opens a fresh one and the unused
        // bits stay zero.
        used = 8;
    }
    return bytes;
}

// Describes a one-bit picture kept in a single strip at offset 8, where `tiff_file` puts its data.
// The height is also given as the rows per strip, so the whole picture belongs to that strip.
// Tests append further fields, or entries that repeat one of these tags, to vary it.
std::vector<Field> bilevel_fields(uint32_t width, uint32_t height, uint32_t compression, uint32_t photometric,
                                  uint32_t data_size) {
    return {{256, 4, {width}},      {257, 4, {height}},      {258, 3, {1}},
            {259, 3, {compression}}, {262, 3, {photometric}}, {273, 4, {8}},
            {278, 4, {height}},     {279, 4, {data_size}}};
}

// Offset of the first directory of a little-endian file, and its entry for `tag`.
std::size_t entry_offset(const std::string& file, uint16_t tag) {
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // turn negative and spoil the bits above it.
    auto u16 = [&](std::size_t at) { return uint8_t(file[at]) | uint8_t(file[at + 1]) << 8; };
    auto u32 = [&](std::size_t at) { return std::size_t(u16(at)) | std::size_t(u16(at + 2)) << 16; };
    const std::size_t directory = u32(4);
    // A directory starts with a two-byte count, followed by entries of 12 bytes: tag at 0, type at
    // 2, count at 4, and the value or its offset at 8. Callers patch bytes at these distances from
    // the offset returned here. The first match wins, and npos says that the tag is absent, so
    // callers check for it before they write.
    for (int i = 0; i < u16(directory); ++i)
        if (u16(directory + 2 + 12 * i) == tag) return directory + 2 + 12 * std::size_t(i);
    return std::string::npos;
}

// ---- Fixture ----

class TiffReader : public ::testing::Test {
protected:
    void TearDown() override {
        // The reader must let go of its blocks before the pool is counted. Tests that have already
        // finished it rely on a further finish doing no harm.
        tiff_reader().finish();  // after a failed assertion too
        EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept";
    }

    // The name of a file as the host and its tools see it. The reader gets the same file as a DOS
    // name on C:, as `read` and `probe` below build it.
    std::string path(const std::string& name) const { return (pc.dir().path() / name).string(); }

    // Runs a tool (found in /usr/bin unless a path is given); an argument "><name>" takes its standard output into that file.
    bool run(std::vector<std::string> argv) {
        // `argv` is a copy, so it can be rewritten here. The output argument is taken off first
        // because it is meant for this function and must not reach the tool.
        std::string output;
        if (!argv.empty() && argv.back().starts_with(">")) {
            output = argv.back().substr(1);
            argv.pop_back();
        }
        // An argument with a dot in it counts as a file name in the test directory unless it
        // starts with '-' or '/'. "X.TIF" is expanded, while "lzw:2" and "tiff:endian=msb" pass as
        // they are. An option value such as a decimal number would be mistaken for a file, so none
        // may be used.
        for (std::string& arg : argv)
            if (arg.find('.') != std::string::npos && arg[0] != '-' && arg[0] != '/') arg = path(arg);
        if (argv[0].find('/') == std::string::npos) argv[0] = "/usr/bin/" + argv[0];
        testing_support::RunResult result = testing_support::run_program(argv);
        // The failure is recorded with the tool's own message, and the false result lets the
        // caller stop with ASSERT_TRUE before it reads a file that was not made.
        if (result.status != 0) ADD_FAILURE() << argv[0] << ": " << result.err;
        if (!output.empty()) pc.dir().write(output, result.out);
        return result.status == 0;
    }

    // Decodes the whole picture through the shared reader and gives no value when that fails,
    // which the damage tests use as their check. `options_` is read at each call, so a test that
    // changes it affects every later read until it sets it back.
    std::optional<RgbPicture> read(const std::string& name, ImageHeader* header = nullptr) {
        return testing_support::read_picture(tiff_reader(), "C:\\" + name, header, options_);
    }

    // Every probe starts from a fresh header, so a test may pass the same one again without values
    // from the last file passing for new ones.
    bool probe(const std::string& name, ImageHeader& header) {
        header = ImageHeader{};
        header.clear_for_probe();
        return tiff_reader().probe("C:\\" + name, header);
    }

    testing_support::TestMachine pc;
    // Declared after `pc`, and so initialised after it: blocks the machine takes while it is set
    // up are part of the count that TearDown compares with.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
    ReaderOptions options_;  // what `read` starts the reader with
};

// ---- Pictures made by other tools ----

TEST_F(TiffReader, RowsEqualTheToolsDecode) {
    // How our levels may differ from the judge's: grey ramps of 16 * i
    // against 17 * i, and colour maps cut to their high byte against rounded.
    enum class Levels { exact, four_bit_grey, colour_map };
    // One way of making a TIFF and what to expect from it. Every case writes the same X.TIF, and
    // many share T.TIF, so steps must run in order and a case must be judged before the next
    // begins. `bits` is what the reader reports, not what the file stores: 16-bit samples are
    // expected as 8 bits for grey and 24 for RGB.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> steps;  // the last one makes X.TIF
        int bits;
        Levels levels = Levels::exact;
        // ImageMagick does not turn round white-is-zero values below 8 bits.
        bool judged_by_netpbm = false;
    };
    const std::string convert = "/usr/bin/convert";
    // The cases cross compression, byte order, fill order, strip size, predictor and plane layout,
    // mostly by letting `convert` write a plain T.TIF that `tiffcp` then recodes. A strip size of
    // 1000 rows is more than any picture here has and so means one strip; a size of 1 restarts the
    // decoder at every row.
    const std::vector<Case> cases = {
        {"1 bit, little-endian", {{convert, "BITS.PBM", "-compress", "None", "X.TIF"}}, 1},
        {"1 bit, big-endian", {{convert, "BITS.PBM", "-compress", "None", "-define", "tiff:endian=msb", "X.TIF"}}, 1},
        {"1 bit, black is zero", {{"pnmtotiff", "-minisblack", "BITS.PBM", ">X.TIF"}}, 1},
        {"1 bit, reversed fill order",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-f", "lsb2msb", "T.TIF", "X.TIF"}},
         1},
        {"PackBits", {{convert, "BITS.PBM", "-compress", "RLE", "X.TIF"}}, 1},
        {"PackBits, reversed fill order",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-f", "lsb2msb", "-c", "packbits", "T.TIF", "X.TIF"}},
         1},
        {"G3 one-dimensional", {{convert, "BITS.PBM", "-compress", "Fax", "X.TIF"}}, 1},
        {"G3 one-dimensional, big-endian",
         {{convert, "BITS.PBM", "-compress", "Fax", "-define", "tiff:endian=msb", "X.TIF"}},
         1},
        {"G3 from tiffcp, reversed fill order",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-f", "lsb2msb", "-c", "g3:1d", "T.TIF", "X.TIF"}},
         1},
        {"G3 with byte-aligned ends of line",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-c", "g3:1d:fill", "T.TIF", "X.TIF"}},
         1},
        {"G3, black is zero",
         {{"pnmtotiff", "-minisblack", "BITS.PBM", ">T.TIF"}, {"tiffcp", "-c", "g3:1d", "T.TIF", "X.TIF"}},
         1},
        {"G3 from fax2tiff",
         {{"pbmtog3", "FAX.PBM", ">FAX.G3"}, {"fax2tiff", "-M", "-5", "-o", "X.TIF", "FAX.G3"}},
         1},
        {"G4", {{convert, "BITS.PBM", "-compress", "Group4", "X.TIF"}}, 1},
        {"G4, big-endian", {{convert, "BITS.PBM", "-compress", "Group4", "-define", "tiff:endian=msb", "X.TIF"}}, 1},
        {"G4 from tiffcp, reversed fill order",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-f", "lsb2msb", "-c", "g4", "T.TIF", "X.TIF"}},
         1},
        {"G4, black is zero",
         {{"pnmtotiff", "-minisblack", "BITS.PBM", ">T.TIF"}, {"tiffcp", "-c", "g4", "T.TIF", "X.TIF"}},
         1},
        {"G4 from fax2tiff", {{"pbmtog3", "FAX.PBM", ">FAX.G3"}, {"fax2tiff", "-M", "-8", "-o", "X.TIF", "FAX.G3"}}, 1},
        {"uncompressed, several strips",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-r", "5", "T.TIF", "X.TIF"}},
         1},
        {"PackBits, several strips",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-r", "7", "-c", "packbits", "T.TIF", "X.TIF"}},
         1},
        {"G3, several strips",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-r", "6", "-c", "g3:1d", "T.TIF", "X.TIF"}},
         1},
        {"G4, several strips",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-r", "9", "-c", "g4", "T.TIF", "X.TIF"}},
         1},
        {"2-bit grey", {{convert, "GREY.PGM", "-depth", "2", "X.TIF"}}, 2},
        {"2-bit grey, white is zero",
         {{"pamdepth", "3", "GREY.PGM", ">G3.PGM"}, {"pnmtotiff", "-miniswhite", "G3.PGM", ">X.TIF"}},
         2,
         Levels::exact,
         true},
        {"4-bit grey", {{convert, "GREY.PGM", "-depth", "4", "X.TIF"}}, 4, Levels::four_bit_grey},
        {"4-bit grey, white is zero",
         {{"pamdepth", "15", "GREY.PGM", ">G15.PGM"}, {"pnmtotiff", "-miniswhite", "G15.PGM", ">X.TIF"}},
         4,
         Levels::four_bit_grey,
         true},
        {"8-bit grey", {{convert, "GREY.PGM", "-depth", "8", "X.TIF"}}, 8},
        {"8-bit grey, white is zero", {{"pnmtotiff", "-miniswhite", "GREY.PGM", ">X.TIF"}}, 8},
        {"8-bit grey, reversed fill order",
         {{convert, "GREY.PGM", "-depth", "8", "T.TIF"}, {"tiffcp", "-f", "lsb2msb", "T.TIF", "X.TIF"}},
         8},
        {"8-bit grey, PackBits, big-endian",
         {{convert, "GREY.PGM", "-depth", "8", "-compress", "RLE", "-define", "tiff:endian=msb", "X.TIF"}},
         8},
        {"4-bit palette",
         {{convert, "COLOUR.PPM", "-colors", "16", "-type", "Palette", "X.TIF"}},
         4,
         Levels::colour_map},
        {"8-bit palette",
         {{convert, "COLOUR.PPM", "-colors", "200", "-type", "Palette", "X.TIF"}},
         8,
         Levels::colour_map},
        {"8-bit palette, big-endian",
         {{convert, "COLOUR.PPM", "-colors", "200", "-type", "Palette", "-define", "tiff:endian=msb", "X.TIF"}},
         8,
         Levels::colour_map},
        {"RGB", {{convert, "COLOUR.PPM", "-compress", "None", "X.TIF"}}, 24},
        {"RGB, PackBits, big-endian, several strips",
         {{convert, "COLOUR.PPM", "-compress", "RLE", "-define", "tiff:endian=msb", "-define",
           "tiff:rows-per-strip=3", "X.TIF"}},
         24},
        {"LZW, 1 bit", {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-c", "lzw", "T.TIF", "X.TIF"}}, 1},
        {"LZW, 8-bit grey, strips of one row",
         {{convert, "GREY.PGM", "-depth", "8", "T.TIF"}, {"tiffcp", "-r", "1", "-c", "lzw", "T.TIF", "X.TIF"}},
         8},
        {"LZW with predictor, 8-bit grey, one strip",
         {{convert, "GREY.PGM", "-depth", "8", "T.TIF"}, {"tiffcp", "-r", "1000", "-c", "lzw:2", "T.TIF", "X.TIF"}},
         8},
        {"LZW with predictor, RGB, big-endian",
         {{convert, "COLOUR.PPM", "-compress", "None", "-define", "tiff:endian=msb", "T.TIF"},
          {"tiffcp", "-c", "lzw:2", "T.TIF", "X.TIF"}},
         24},
        {"LZW, 8-bit palette",
         {{convert, "COLOUR.PPM", "-colors", "200", "-type", "Palette", "T.TIF"}, {"tiffcp", "-c", "lzw", "T.TIF", "X.TIF"}},
         8,
         Levels::colour_map},
        {"LZW from ImageMagick, RGB", {{convert, "COLOUR.PPM", "-compress", "LZW", "X.TIF"}}, 24},
        {"Deflate, RGB, several strips",
         {{convert, "COLOUR.PPM", "-compress", "None", "T.TIF"}, {"tiffcp", "-r", "7", "-c", "zip", "T.TIF", "X.TIF"}},
         24},
        {"Deflate with predictor, 8-bit grey, strips of one row",
         {{convert, "GREY.PGM", "-depth", "8", "T.TIF"}, {"tiffcp", "-r", "1", "-c", "zip:2", "T.TIF", "X.TIF"}},
         8},
        {"Deflate, 1 bit, white is zero",
         {{convert, "BITS.PBM", "-compress", "None", "T.TIF"}, {"tiffcp", "-c", "zip", "T.TIF", "X.TIF"}},
         1},
        {"16-bit grey", {{convert, "GREY.PGM", "-depth", "16", "X.TIF"}}, 8},
        {"16-bit grey, LZW with predictor, big-endian",
         {{convert, "GREY.PGM", "-depth", "16", "-define", "tiff:endian=msb", "T.TIF"},
          {"tiffcp", "-c", "lzw:2", "T.TIF", "X.TIF"}},
         8},
        {"16-bit RGB, Deflate with predictor, judged by netpbm",
         {{convert, "COLOUR.PPM", "-depth", "16", "T.TIF"}, {"tiffcp", "-r", "5", "-c", "zip:2", "T.TIF", "X.TIF"}},
         24,
         Levels::exact,
         true},
        {"separate planes", {{convert, "COLOUR.PPM", "-compress", "None", "T.TIF"}, {"tiffcp", "-p", "separate", "T.TIF", "X.TIF"}}, 24},
        {"separate planes, LZW with predictor, several strips",
         {{convert, "COLOUR.PPM", "-compress", "None", "T.TIF"},
          {"tiffcp", "-p", "separate", "-r", "4", "-c", "lzw:2", "T.TIF", "X.TIF"}},
         24},
        {"separate planes, 16 bits, Deflate, big-endian, judged by netpbm",
         {{convert, "COLOUR.PPM", "-depth", "16", "-interlace", "Plane", "-compress", "Zip", "-define",
           "tiff:endian=msb", "-define", "tiff:rows-per-strip=1", "X.TIF"}},
         24,
         Levels::exact,
         true},
    };
    // The sizes are chosen to be awkward. A row of 2657 one-bit pixels ends one pixel into a byte,
    // and 64 rows reach past the stream into the shifted and noisy ones. A grey row of 203 pixels
    // fills only part of its last byte at 2 and 4 bits. 1728 is the usual width of a facsimile
    // line, as the fax tools expect it.
    pc.dir().write("BITS.PBM", pbm(run_bitmap(2657, 64)));
    pc.dir().write("FAX.PBM", pbm(run_bitmap(1728, 40)));
    pc.dir().write("GREY.PGM", grey_pgm(203, 31));
    pc.dir().write("COLOUR.PPM", colour_ppm(97, 45));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& step : c.steps) ASSERT_TRUE(run(step));
        ImageHeader header{};
        std::optional<RgbPicture> got = read("X.TIF", &header);
        // Here netpbm decodes the TIFF first, and ImageMagick then only unpacks the plain PNM it
        // wrote.
        if (c.judged_by_netpbm) {
            ASSERT_TRUE(run({"tifftopnm", "X.TIF", ">JUDGE.PNM"}));
        }
        std::optional<RgbPicture> want =
            testing_support::decode_with_imagemagick(path(c.judged_by_netpbm ? "JUDGE.PNM" : "X.TIF"));
        // Both pictures are dereferenced below, so the test has to stop here if either is missing.
        ASSERT_TRUE(got && want);
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        // Moves the judge's levels onto the reader's scale: 34 is level 2 and becomes 32, and 238
        // is level 14 and becomes 224. White stays 255, since the reader's top level is 255 and
        // not 240.
        if (c.levels == Levels::four_bit_grey)
            for (uint8_t& level : want->rgb) level = level == 255 ? 255 : static_cast<uint8_t>(level / 17 * 16);
        // A component that is off by exactly one is made equal before the comparison, and larger
        // differences remain. The additions are done in int, so 255 + 1 is 256 and does not match
        // a 0.
        if (c.levels == Levels::colour_map)
            for (std::size_t i = 0; i < got->rgb.size(); ++i)
                if (got->rgb[i] + 1 == want->rgb[i] || got->rgb[i] == want->rgb[i] + 1) want->rgb[i] = got->rgb[i];
        // An empty string means that the pictures agree; otherwise the text says where they first
        // differ.
        EXPECT_EQ(testing_support::first_difference(*got, *want), "");
    }
}

TEST_F(TiffReader, RowsInAnyOrder) {
    // 40 rows in strips of 8 make five strips, so the order used further down crosses strip
    // borders in both directions.
    pc.dir().write("BITS.PBM", pbm(run_bitmap(300, 40)));
    ASSERT_TRUE(run({"/usr/bin/convert", "BITS.PBM", "-compress", "None", "T.TIF"}));
    for (const char* compression : {"none", "packbits", "g3:1d", "g4"}) {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(run({"tiffcp", "-r", "8", "-c", compression, "T.TIF", "X.TIF"}));
        std::vector<std::vector<uint8_t>> rows;
        // The reader delivers one byte for each pixel of a one-bit picture, hence 300 bytes and
        // not 38.
        std::vector<uint8_t> line(300);
        ASSERT_TRUE(tiff_reader().start("C:\\X.TIF", {}));
        // A first pass from top to bottom collects the rows that the second pass is checked
        // against. It ends on row 39, so the second pass begins with a jump back to row 5. The
        // reader is not restarted in between, because the jump has to work from whatever state it
        // is in.
        for (int16_t row = 0; row < 40; ++row) {
            ASSERT_EQ(tiff_reader().read_line(row, line), 1);
            rows.push_back(line);
        }
        // Row 8 begins the second strip; rows go back, repeat and skip.
        for (int16_t row : {5, 8, 8, 3, 12, 13, 39, 0, 31}) {
            ASSERT_EQ(tiff_reader().read_line(row, line), 1);
            EXPECT_EQ(line, rows[row]) << "row " << row;
        }
        // Finished before the next round, which writes X.TIF again and starts the reader anew.
        tiff_reader().finish();
    }
}

// A view reads only some rows: the LZW rows passed over are walked through
// the codes without being written or un-differenced, and every row read after
// them (its bytes and its answer) is the one a reading of every row gives:
// strings running across rows, strips, planes, and broken data included.
TEST_F(TiffReader, RowsPassedOverLeaveTheRowsAfterThemIntact) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> steps;
    };
    const std::string convert = "/usr/bin/convert";
    const std::vector<Case> cases = {
        {"RGB with predictor, one strip", {{"tiffcp", "-r", "1000", "-c", "lzw:2", "C.TIF", "X.TIF"}}},
        {"RGB without predictor, strips of 7", {{"tiffcp", "-r", "7", "-c", "lzw", "C.TIF", "X.TIF"}}},
        {"grey with predictor", {{"tiffcp", "-r", "1000", "-c", "lzw:2", "G.TIF", "X.TIF"}}},
        {"16-bit RGB with predictor, big-endian",
         {{convert, "COLOUR.PPM", "-depth", "16", "-define", "tiff:endian=msb", "W.TIF"},
          {"tiffcp", "-r", "1000", "-c", "lzw:2", "W.TIF", "X.TIF"}}},
        {"separate planes with predictor", {{"tiffcp", "-p", "separate", "-r", "9", "-c", "lzw:2", "C.TIF", "X.TIF"}}},
    };
    // C.TIF and G.TIF are the uncompressed sources that the cases recode, so they are made once
    // before the loop.
    pc.dir().write("COLOUR.PPM", colour_ppm(97, 45));
    pc.dir().write("GREY.PGM", grey_pgm(203, 31));
    ASSERT_TRUE(run({convert, "COLOUR.PPM", "-compress", "None", "C.TIF"}));
    ASSERT_TRUE(run({convert, "GREY.PGM", "-depth", "8", "-compress", "None", "G.TIF"}));
    // Reads every `step`-th row, starting at row step - 1 so that rows are passed over before the
    // first one too: a step of 3 reads 2, 5, 8 and so on. Results go out through references
    // because the ASSERT macros can only be used in a function that returns void.
    auto read_rows = [&](const std::string& name, int step, std::vector<std::vector<uint8_t>>& rows,
                         std::vector<int>& answers) {
        ImageHeader header{};
        ASSERT_TRUE(probe(name, header));
        ASSERT_TRUE(tiff_reader().start("C:\\" + name, {}));
        // Three bytes a pixel suffice for RGB, and grey uses the front part. The same buffer
        // serves all rows, so it still holds the row read before. A failing row that was not
        // filled completely would keep different leftovers for different steps and show up as a
        // mismatch.
        std::vector<uint8_t> line(std::size_t{3} * static_cast<uint16_t>(header.width));
        for (int16_t row = static_cast<int16_t>(step - 1); row < header.height; row = static_cast<int16_t>(row + step)) {
            answers.push_back(tiff_reader().read_line(row, line));
            rows.push_back(line);
        }
        tiff_reader().finish();
    };
    for (const Case& c : cases) {
        for (const auto& step : c.steps) ASSERT_TRUE(run(step));
        std::string file = testing_support::read_file(path("X.TIF"));
        // The same file with bytes of its data broken (the directory comes after them).
        std::string broken = file;
        for (std::size_t at = broken.size() / 5; at < broken.size() / 5 + 6; ++at) broken[at] = '\xFF';
        pc.dir().write("B.TIF", broken);
        // The intact and the broken file are treated alike. For the broken one the rows need not
        // be right, only the same as in a reading of every row, with the same answer for each.
        for (const char* name : {"X.TIF", "B.TIF"}) {
            std::vector<std::vector<uint8_t>> all;
            std::vector<int> all_answers;
            read_rows(name, 1, all, all_answers);
            for (int step : {2, 3, 8}) {
                SCOPED_TRACE(std::string(c.what) + ", " + name + ", every " + std::to_string(step) + " rows");
                std::vector<std::vector<uint8_t>> rows;
                std::vector<int> answers;
                read_rows(name, step, rows, answers);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Turns the index of a row read back into its number in the picture: with a
                    // step of 8, index 0 is row 7 and index 1 is row 15.
                    const std::size_t row = (i + 1) * static_cast<std::size_t>(step) - 1;
                    EXPECT_EQ(answers[i], all_answers[row]) << "row " << row;
                    EXPECT_EQ(rows[i], all[row]) << "row " << row;
                }
            }
        }
    }
}

TEST_F(TiffReader, PrefixOf128Bytes) {
    pc.dir().write("COLOUR.PPM", colour_ppm(40, 30));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "-compress", "RLE", "PLAIN.TIF"}));
    // The offsets inside the file are left as they were, so the picture decodes correctly only if
    // each of them is counted from the end of the prefix. The judge gets the plain file.
    pc.dir().write("PREFIX.TIF", std::string(128, 'p') + testing_support::read_file(path("PLAIN.TIF")));
    std::optional<RgbPicture> got = read("PREFIX.TIF");
    std::optional<RgbPicture> want = testing_support::decode_with_imagemagick(path("PLAIN.TIF"));
    ASSERT_TRUE(got && want);
    EXPECT_EQ(testing_support::first_difference(*got, *want), "");
}

TEST_F(TiffReader, ModifiedHuffmanRowsStartOnAByte) {
    const Bitmap bitmap = run_bitmap(2657, 48);
    // Encoded once for all four files: the strip is a stream of bytes, so the byte order changes
    // only the header and directory. The photometric value changes which colour the bits stand
    // for, and the judge reads it from the same file.
    const std::string rows = modified_huffman(bitmap);
    for (bool big_endian : {false, true})
        for (uint32_t photometric : {0u, 1u}) {
            SCOPED_TRACE(std::string(big_endian ? "MM" : "II") + ", photometric " + std::to_string(photometric));
            pc.dir().write("MH.TIF", tiff_file(big_endian,
                                               bilevel_fields(2657, 48, 2, photometric,
                                                              static_cast<uint32_t>(rows.size())),
                                               rows));
            std::optional<RgbPicture> got = read("MH.TIF");
            std::optional<RgbPicture> want = testing_support::decode_with_imagemagick(path("MH.TIF"));
            ASSERT_TRUE(got && want);
            EXPECT_EQ(testing_support::first_difference(*got, *want), "");
        }
}

TEST_F(TiffReader, FacsimileBitOrderWithoutFillOrderTag) {
    pc.dir().write("BITS.PBM", pbm(run_bitmap(300, 20)));
    ASSERT_TRUE(run({"/usr/bin/convert", "BITS.PBM", "-compress", "None", "T.TIF"}));
    // The expected picture comes from the uncompressed file, so the judge never has to guess a bit
    // order.
    std::optional<RgbPicture> want = testing_support::decode_with_imagemagick(path("T.TIF"));
    ASSERT_TRUE(want);
    // The fill-order tag renamed to one the reader skips.
    auto without_fill_order = [&](const std::string& compression, const std::string& order) {
        EXPECT_TRUE(run({"tiffcp", "-f", order, "-c", compression, "T.TIF", "CODED.TIF"}));
        std::string file = testing_support::read_file(path("CODED.TIF"));
        const std::size_t entry = entry_offset(file, 266);
        EXPECT_NE(entry, std::string::npos);
        // The tag 266 is stored as 0A 01 in a little-endian file, and setting its second byte to
        // 7F makes it 7F0A, or 32522. The entry stays in place, so the directory's count and the
        // offsets remain valid.
        if (entry != std::string::npos) file[entry + 1] = '\x7F';
        pc.dir().write("NOFILL.TIF", file);
    };
    // Without /FIX the order whose first rows decode; with it, the other one
    // than usual (stored for G4, reversed for G3) whatever the rows say.
    struct Case {
        const char* compression;
        const char* order;
        bool read_with_fix;
    };
    // Each coding is tried in both bit orders. All four files must read without the option. With
    // it, only G4 stored as msb2lsb and G3 stored as lsb2msb may still give the right picture.
    for (const Case& c : {Case{"g4", "lsb2msb", false}, Case{"g4", "msb2lsb", true}, Case{"g3:1d", "msb2lsb", false},
                          Case{"g3:1d", "lsb2msb", true}}) {
        SCOPED_TRACE(std::string(c.compression) + " " + c.order);
        without_fill_order(c.compression, c.order);
        options_.alternative_bit_order = false;
        std::optional<RgbPicture> got = read("NOFILL.TIF");
        ASSERT_TRUE(got);
        EXPECT_EQ(testing_support::first_difference(*got, *want), "");
        options_.alternative_bit_order = true;
        got = read("NOFILL.TIF");
        if (c.read_with_fix) {
            ASSERT_TRUE(got);
            EXPECT_EQ(testing_support::first_difference(*got, *want), "");
        } else {
            // Either no picture or a wrong one will do here, and comparing the optionals covers
            // both.
            EXPECT_NE(got, want);
        }
    }
    // tiffcp's G4 as it comes, in the coder's standard order.
    ASSERT_TRUE(run({"tiffcp", "-c", "g4", "T.TIF", "G4.TIF"}));
    // The loop leaves the option switched on, so it has to be turned off for the plain G4 file.
    options_.alternative_bit_order = false;
    std::optional<RgbPicture> plain = read("G4.TIF");
    ASSERT_TRUE(plain);
    EXPECT_EQ(testing_support::first_difference(*plain, *want), "");
}

// ---- Header fields ----

TEST_F(TiffReader, FacsimilePageWithoutLength) {
    for (uint32_t resolution : {196u, 98u}) {
        SCOPED_TRACE(resolution);
        // Neither a height nor rows per strip is given. The height has to come from the vertical
        // resolution, 11 times its value: 11 * 196 = 2156 rows and 11 * 98 = 1078. The 16 zero
        // bytes are only there to give the strip some data, as nothing is decoded.
        pc.dir().write("FAX.TIF", tiff_file(false,
                                            {{256, 3, {1728}},
                                             {259, 3, {3}},
                                             {262, 3, {0}},
                                             {273, 4, {8}},
                                             {282, 5, {204, 1}},
                                             {283, 5, {resolution, 1}}},
                                            std::string(16, '\0')));
        ImageHeader header;
        ASSERT_TRUE(probe("FAX.TIF", header));
        EXPECT_EQ(header.height, static_cast<int16_t>(11 * resolution));
        EXPECT_EQ(header.width, 1728);
    }
}

TEST_F(TiffReader, SourceSizeFromTheResolutions) {
    struct Case {
        std::vector<uint32_t> x, y;
        int16_t source_width, source_height;
    };
    // Two resolutions that come to the same number are expected as the source size: 16000/2 and
    // 8000/1 are both 8000, and 720000/10000 is 72. 200 by 100 is expected as 800 by 300. A zero
    // resolution, a zero denominator, the pair 640 by 480 and the huge 4000000000 all give the
    // picture's own 50 by 40.
    const std::vector<Case> cases = {
        {{200, 1}, {100, 1}, 800, 300},
        {{300, 1}, {300, 1}, 300, 300},
        {{640, 1}, {480, 1}, 50, 40},
        {{0, 1}, {0, 1}, 50, 40},
        {{72, 0}, {72, 1}, 50, 40},
        {{16000, 2}, {8000, 1}, 8000, 8000},
        {{720000, 10000}, {720000, 10000}, 72, 72},
        {{4000000000u, 1}, {1, 1}, 50, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x[0]) + "/" + std::to_string(c.x[1]) + " by " + std::to_string(c.y[0]) + "/" +
                     std::to_string(c.y[1]));
        auto fields = bilevel_fields(50, 40, 1, 0, 250);
        fields.push_back({282, 5, c.x});
        fields.push_back({283, 5, c.y});
        pc.dir().write("RES.TIF", tiff_file(false, fields, std::string(250, '\0')));
        ImageHeader header;
        ASSERT_TRUE(probe("RES.TIF", header));
        EXPECT_EQ(header.source_width, c.source_width);
        EXPECT_EQ(header.source_height, c.source_height);
    }
}

TEST_F(TiffReader, HeaderOfAGreyPicture) {
    pc.dir().write("GREY.PGM", grey_pgm(203, 31));
    ASSERT_TRUE(run({"/usr/bin/convert", "GREY.PGM", "-depth", "4", "X.TIF"}));
    ImageHeader header;
    ASSERT_TRUE(probe("X.TIF", header));
    EXPECT_EQ(header.width, 203);
    EXPECT_EQ(header.height, 31);
    EXPECT_EQ(header.bits_per_pixel, 4);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bottom_up, 0);
    EXPECT_EQ(header.format_code, format_tiff);
    EXPECT_EQ(header.page_count, 1);
    // The palette has three bytes an entry. Level 1 is 16 and level 14 is 224, but level 15 is 255
    // so that white is full white; RowsEqualTheToolsDecode adjusts its judge by the same scale.
    // Entry 16 lies past the 16 levels and must be zero.
    EXPECT_EQ(header.palette[3], 16);
    EXPECT_EQ(header.palette[14 * 3], 224);
    EXPECT_EQ(header.palette[15 * 3], 255);
    EXPECT_EQ(header.palette[16 * 3], 0);
}

TEST_F(TiffReader, PageCountIsTheNumberOfDirectories) {
    pc.dir().write("COLOUR.PPM", colour_ppm(20, 10));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "COLOUR.PPM", "COLOUR.PPM", "THREE.TIF"}));
    ImageHeader header;
    ASSERT_TRUE(probe("THREE.TIF", header));
    EXPECT_EQ(header.page_count, 3);

    // Directory chains that loop back: each directory counted once.
    auto u32_at = [](const std::string& file, std::size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(file[at + i]);
        return v;
    };
    auto set_u32 = [](std::string& file, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The link to the next directory follows the two-byte count and the 12-byte entries: a
    // directory at 100 with 10 entries has its link at 100 + 2 + 120 = 222.
    auto link_of = [&](const std::string& file, uint32_t directory) {
        const uint32_t entries = uint8_t(file[directory]) | uint8_t(file[directory + 1]) << 8;
        return directory + 2 + 12 * entries;
    };
    const std::string three = testing_support::read_file(path("THREE.TIF"));
    const uint32_t first = u32_at(three, 4);
    const uint32_t second = u32_at(three, link_of(three, first));
    const uint32_t third = u32_at(three, link_of(three, second));
    struct Case {
        const char* what;
        uint32_t directory;  // whose link is changed
        uint32_t to;
        int16_t pages;
    };
    // The expected count is the number of different directories reached before the chain repeats
    // or leaves the file. If the third links to the first, three have been seen; if the second
    // links to itself, the third is never reached and the count is 2.
    const std::vector<Case> cases = {
        {"the last back to the first", third, first, 3},
        {"the last back to the second", third, second, 3},
        {"the second to itself", second, second, 2},
        {"the first to itself", first, first, 1},
        {"past the end of the file", second, 0x7FFFFFF0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes one link in a fresh copy, so the offsets found in the original stay
        // right.
        std::string looped = three;
        set_u32(looped, link_of(looped, c.directory), c.to);
        pc.dir().write("LOOP.TIF", looped);
        ASSERT_TRUE(probe("LOOP.TIF", header));
        EXPECT_EQ(header.page_count, c.pages);
    }
}

TEST_F(TiffReader, Identified) {
    // The answer holds the code, format, width, height, bits a pixel and page count in fixed
    // columns, and the space at the end is part of it.
    ASSERT_TRUE(run({"pbmmake", "-white", "2480", "3508", ">PAGE.PBM"}));
    ASSERT_TRUE(run({"pnmtotiff", "-g4", "PAGE.PBM", ">PAGE.TIF"}));
    EXPECT_EQ(QV_ANYID("/NC:\\PAGE.TIF"), "00 TIF 2480 3508 01 001 ");
}

// ---- Refusals and failures ----

TEST_F(TiffReader, ProbeRefuses) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string data(100, '\0');
    // Builds a file that would be accepted and appends the fields that spoil it. Where a tag then
    // appears twice, as 259 does for the compressions, the expected refusal depends on the later
    // entry taking effect.
    auto with = [&](std::vector<Field> extra) {
        auto fields = bilevel_fields(20, 40, 1, 0, 100);
        fields.insert(fields.end(), extra.begin(), extra.end());
        return tiff_file(false, fields, data);
    };
    std::string not_42 = with({});
    // Byte 2 is the low byte of the number 42 in a little-endian header.
    not_42[2] = 43;
    // Several cases sit just past a limit. The directory begins at 8 + 100 = 108, so a file cut to
    // 120 bytes ends inside its first entry. A map of 769 values is one more than 3 * 256. 40000
    // rows exceed 32767. The case without rows has no height and a vertical resolution of 0, so
    // the height worked out from it is 0 too.
    const std::vector<Case> cases = {
        {"no byte order", "XX" + with({}).substr(2)},
        {"not 42", not_42},
        {"directory past the end", with({}).substr(0, 120)},
        {"old JPEG", with({{259, 3, {6}}})},
        {"JPEG", with({{259, 3, {7}}})},
        {"tiles", with({{322, 3, {16}}, {323, 3, {16}}})},
        {"floating-point predictor", with({{259, 3, {5}}, {317, 3, {3}}})},
        {"predictor on 1-bit rows", with({{259, 3, {5}}, {317, 3, {2}}})},
        {"separate planes of a palette", with({{258, 3, {8, 8, 8}}, {262, 3, {3}}, {277, 3, {3}}, {284, 3, {2}}, {320, 3, std::vector<uint32_t>(768, 0)}})},
        {"two-dimensional T.4", with({{259, 3, {3}}, {292, 4, {1}}})},
        {"uncompressed T.4 mode", with({{259, 3, {3}}, {292, 4, {2}}})},
        {"palette without colour map", with({{262, 3, {3}}})},
        {"colour map of 769 values", with({{262, 3, {3}}, {320, 3, std::vector<uint32_t>(769, 0)}})},
        {"response curves of 769 values", with({{301, 3, std::vector<uint32_t>(769, 0)}})},
        {"no rows", tiff_file(false, {{256, 3, {20}}, {273, 4, {8}}, {283, 5, {0, 1}}}, data)},
        {"no width", tiff_file(false, {{257, 3, {20}}, {273, 4, {8}}}, data)},
        {"separate planes", with({{258, 3, {8, 8, 8}}, {262, 3, {2}}, {277, 3, {3}}, {284, 3, {2}}})},
        {"taller than a signed word", with({{257, 4, {40000}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.dir().write("BAD.TIF", c.bytes);
        ImageHeader header;
        EXPECT_FALSE(probe("BAD.TIF", header));
    }
    ImageHeader header;
    // The unchanged base file must pass, which shows that the refusals above come from what each
    // case altered. It is also named without its extension, which the probe has to supply.
    pc.dir().write("GOOD.TIF", with({}));
    EXPECT_TRUE(probe("GOOD", header));
}

TEST_F(TiffReader, TiledAndJpegFilesAnswer13) {
    pc.dir().write("COLOUR.PPM", colour_ppm(40, 40));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "-compress", "None", "T.TIF"}));
    for (std::vector<std::string> options : {std::vector<std::string>{"-t", "-w", "16", "-l", "16"},
                                             {"-t", "-w", "16", "-l", "16", "-c", "lzw"},
                                             {"-c", "jpeg"},
                                             // Strips of 16 or 32 rows, whose bytes a TGA header would pass.
                                             {"-c", "jpeg", "-r", "16"},
                                             {"-c", "jpeg", "-r", "32"}}) {
        SCOPED_TRACE(options[0] + " " + options[1] + " " + options.back());
        std::vector<std::string> argv{"tiffcp"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"T.TIF", "X.TIF"});
        ASSERT_TRUE(run(argv));
        ImageHeader header;
        EXPECT_FALSE(probe("X.TIF", header));
        EXPECT_EQ(QV_ANYID("/NX.TIF"), "13");
        EXPECT_EQ(QV_ANY("/NX.TIF /M71 /PF").value_or("--").substr(0, 2), "13");
        EXPECT_EQ(QV_PRANY("/NX.TIF /OD0"), "13");
        // The same bytes under a TGA name must be refused as well, since a TGA header has no
        // signature at its start to tell it apart.
        pc.dir().write("X.TGA", testing_support::read_file(path("X.TIF")));
        EXPECT_EQ(QV_ANY("/NX.TGA /M71 /PF").value_or("--").substr(0, 2), "13") << "not taken for a TGA";
    }
}

// What an editor exports with transparency, and pictures in inks: shown as
// ImageMagick lays them over white and turns inks to light (its sums round
// once more: within 1).
TEST_F(TiffReader, TransparentAndInkPicturesShown) {
    std::string rgba = "P7\nWIDTH 37\nHEIGHT 11\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The four channels follow different patterns, so mixing them up would be noticed. x * y goes
    // up to 360 and wraps when cut to a byte, and the alpha covers values from clear to opaque
    // across the picture.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x)
            rgba += std::string{char(x * 7), char(y * 23), char(x * y), char((x * 13 + y * 29) % 256)};
    pc.dir().write("RGBA.PAM", rgba);
    struct Case {
        const char* what;
        std::vector<std::string> convert;  // between the source and the TIFF
        int16_t bits;
    };
    const Case cases[] = {
        {"RGBA, unassociated alpha", {"-define", "tiff:alpha=unassociated"}, 24},
        {"RGBA, associated alpha", {"-define", "tiff:alpha=associated"}, 24},
        {"RGBA, 16 bits a sample, LZW", {"-depth", "16", "-compress", "lzw"}, 24},
        {"grey with alpha", {"-colorspace", "Gray"}, 8},
        {"grey with alpha, 16 bits", {"-colorspace", "Gray", "-depth", "16"}, 8},
        {"CMYK", {"-alpha", "off", "-colorspace", "CMYK"}, 24},
        {"CMYK, 16 bits a sample", {"-alpha", "off", "-colorspace", "CMYK", "-depth", "16"}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{"/usr/bin/convert", "RGBA.PAM"};
        argv.insert(argv.end(), c.convert.begin(), c.convert.end());
        argv.push_back("X.TIF");
        ASSERT_TRUE(run(argv));
        ImageHeader header;
        auto got = read("X.TIF", &header);
        ASSERT_TRUE(got) << "every row delivered";
        EXPECT_EQ(header.bits_per_pixel, c.bits);
        // The judge does the same work in its own steps: it lays the picture over white, drops the
        // alpha channel, converts to sRGB and cuts the samples to 8 bits.
        auto want = testing_support::decode_with_tool(
            {"/usr/bin/convert", path("X.TIF"), "-background", "white", "-alpha", "remove", "-alpha", "off",
             "-colorspace", "sRGB", "-depth", "8", "ppm:-"});
        ASSERT_TRUE(want);
        EXPECT_LE(testing_support::largest_component_difference(*got, *want), 1) << first_difference(*got, *want);
        // Showing and printing go through the whole program and not just the reader, so these
        // lines check that the converted rows are accepted there too.
        EXPECT_EQ(QV_ANY("/NX.TIF /M71 /SO"), "00000000");
        EXPECT_EQ(QV_PRANY("/NX.TIF /OD1 /PRX.PS"), "00");
    }
}

// Sample layouts no line format holds are refused by the probe, never drawn blank.
TEST_F(TiffReader, SampleLayoutsNotReadAnswer13) {
    pc.dir().write("COLOUR.PPM", colour_ppm(20, 10));
    for (std::vector<std::string> options : {std::vector<std::string>{"-depth", "4"},  // RGB of 4 bits a sample
                                             {"-colorspace", "Lab"}}) {
        SCOPED_TRACE(options[1]);
        std::vector<std::string> argv{"/usr/bin/convert", "COLOUR.PPM"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back("X.TIF");
        ASSERT_TRUE(run(argv));
        // With a layout the probe turns down, no command may get as far as drawing or printing, so
        // all three answer 13.
        EXPECT_EQ(QV_ANYID("/NX.TIF"), "13");
        EXPECT_EQ(QV_ANY("/NX.TIF /M71 /PF").value_or("--"), "13");
        EXPECT_EQ(QV_PRANY("/NX.TIF /OD0"), "13");
    }
}

TEST_F(TiffReader, PackedFilesShownSizeToSizeAndPrinted) {
    pc.dir().write("COLOUR.PPM", colour_ppm(123, 45));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "-depth", "16", "T.TIF"}));
    for (const char* compression : {"lzw:2", "zip"}) {
        SCOPED_TRACE(compression);
        // Strips of 3 rows make 15 strips for the 45 rows, so the decoder is restarted many times
        // while the picture is drawn.
        ASSERT_TRUE(run({"tiffcp", "-r", "3", "-c", compression, "T.TIF", "P.TIF"}));
        // The file stores 16 bits a sample but is reported with 24 bits a pixel, the form in which
        // its rows are delivered. Sizes are padded to four digits.
        EXPECT_EQ(QV_ANYID("/NP.TIF"), "00 TIF 0123 0045 24 001 ");
        EXPECT_EQ(QV_ANY("/NP.TIF /M71 /SO /PF"), "00000000");
        std::optional<RgbPicture> want = testing_support::decode_with_imagemagick(path("P.TIF"));
        ASSERT_TRUE(want);
        // The screen is larger than the picture, so its top left 123 by 45 pixels are cut out
        // before comparing. Each row starts screen.width * 3 bytes after the last, not 123 * 3.
        machine::RgbImage screen = pc->render();
        RgbPicture shown{123, 45, {}};
        for (int y = 0; y < 45; ++y) {
            auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
            shown.rgb.insert(shown.rgb.end(), row, row + 123 * 3);
        }
        EXPECT_EQ(testing_support::first_difference(shown, *want), "");
        EXPECT_EQ(QV_PRANY("/NP.TIF /OD0"), "00");
    }
}

TEST_F(TiffReader, OldDeflateCodeReadAsDeflate) {
    pc.dir().write("GREY.PGM", grey_pgm(61, 17));
    ASSERT_TRUE(run({"/usr/bin/convert", "GREY.PGM", "-depth", "8", "T.TIF"}));
    ASSERT_TRUE(run({"tiffcp", "-c", "zip:2", "T.TIF", "Z.TIF"}));
    // Decoded while the file still has the usual Deflate code, so the judge need not know the
    // older one.
    std::optional<RgbPicture> want = testing_support::decode_with_imagemagick(path("Z.TIF"));
    ASSERT_TRUE(want);
    std::string file = testing_support::read_file(path("Z.TIF"));
    const std::size_t compression = entry_offset(file, 259);
    ASSERT_NE(compression, std::string::npos);
    // The value lies 8 bytes into the entry, low byte first: 32946 is 0x80B2 and is stored as B2
    // 80. The strip itself is untouched, as both codes stand for the same packed data.
    file[compression + 8] = static_cast<char>(32946 & 0xFF);
    file[compression + 9] = static_cast<char>(32946 >> 8);
    pc.dir().write("OLD.TIF", file);
    std::optional<RgbPicture> got = read("OLD.TIF");
    ASSERT_TRUE(got);
    EXPECT_EQ(testing_support::first_difference(*got, *want), "");
}

TEST_F(TiffReader, DamagedPackedFilesAnswerACode) {
    pc.dir().write("COLOUR.PPM", colour_ppm(90, 60));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "-compress", "None", "T.TIF"}));
    for (const char* compression : {"lzw", "lzw:2", "zip", "zip:2"}) {
        for (const char* layout : {"contig", "separate"}) {
            SCOPED_TRACE(std::string(compression) + " " + layout);
            ASSERT_TRUE(run({"tiffcp", "-p", layout, "-r", "20", "-c", compression, "T.TIF", "GOOD.TIF"}));
            const std::string good = testing_support::read_file(path("GOOD.TIF"));
            // Strips lie before the directory: cut inside the last strip.
            std::string cut = good;
            // The cut is made by lowering the last strip's byte count, not by shortening the file.
            // The directory behind the strips stays readable, so the probe succeeds and the damage
            // is met only while rows are decoded.
            const std::size_t counts = entry_offset(cut, 279);
            ASSERT_NE(counts, std::string::npos);
            const std::size_t offsets = entry_offset(cut, 273);
            ASSERT_NE(offsets, std::string::npos);
            // Value `index` of an entry of SHORT or LONG values, where it lies.
            auto u32 = [&](std::size_t at) {
                return uint32_t(uint8_t(cut[at])) | uint32_t(uint8_t(cut[at + 1])) << 8 |
                       uint32_t(uint8_t(cut[at + 2])) << 16 | uint32_t(uint8_t(cut[at + 3])) << 24;
            };
            auto place = [&](std::size_t entry, uint32_t index) {
                // A type of 3 means two-byte values, anything else four. Values that fit into four
                // bytes lie in the entry itself and longer lists at the offset stored there: three
                // SHORT counts take 6 bytes and so lie elsewhere, while a single one is found at
                // entry + 8.
                const std::size_t size = uint8_t(cut[entry + 2]) == 3 ? 2 : 4;
                const std::size_t base = u32(entry + 4) * size <= 4 ? entry + 8 : u32(entry + 8);
                return std::pair{base + index * size, size};
            };
            auto value = [&](std::size_t entry, uint32_t index) {
                // Four bytes are read in either case; for a SHORT the upper two belong to whatever
                // follows and are masked off.
                auto [at, size] = place(entry, index);
                return size == 2 ? u32(at) & 0xFFFF : u32(at);
            };
            // 60 rows in strips of 20 give 3 strips, or 9 when the three planes are stored apart.
            // The original count is read before it is overwritten because the end of the data is
            // worked out from it below.
            const uint32_t strips = u32(offsets + 4);
            const uint32_t last_offset = value(offsets, strips - 1);
            const uint32_t last_count = value(counts, strips - 1);
            auto [last_count_at, count_size] = place(counts, strips - 1);
            ASSERT_LT(last_count_at + count_size, cut.size());
            // Writes a third of the old count with as many bytes as the entry uses, so the
            // neighbouring values stay intact.
            for (std::size_t i = 0; i < count_size; ++i)
                cut[last_count_at + i] = static_cast<char>(((last_count / 3) >> (8 * i)) & 0xFF);
            pc.dir().write("CUT.TIF", cut);
            EXPECT_EQ(QV_ANY("/NCUT.TIF /M71 /PF"), "13") << "rows before the end are drawn, answered as the print";
            EXPECT_EQ(QV_PRANY("/NCUT.TIF /OD0"), "13");
            EXPECT_FALSE(read("CUT.TIF")) << "a row past the end fails";

            // The bit flips start from the good file and are given the end of its last strip, so
            // the length here uses the original count.
            const std::size_t data_end = last_offset + last_count;
            testing_support::expect_bit_flips_answer_a_code(pc.dir(), good, "BAD.TIF", data_end, data_end / 11);
        }
    }
}

TEST_F(TiffReader, RowsThatCannotBeRead) {
    // A G4 strip cut short: the rows after the cut fail but come back complete.
    pc.dir().write("BITS.PBM", pbm(run_bitmap(300, 40)));
    ASSERT_TRUE(run({"/usr/bin/convert", "BITS.PBM", "-compress", "Group4", "G4.TIF"}));
    std::string file = testing_support::read_file(path("G4.TIF"));
    const std::size_t counts = entry_offset(file, 279);
    ASSERT_NE(counts, std::string::npos);
    // Sets the strip's byte count to 40, enough for row 0 but not for row 39. All four bytes are
    // written so that nothing of the old count remains.
    file[counts + 8] = 40;
    file[counts + 9] = file[counts + 10] = file[counts + 11] = 0;
    pc.dir().write("CUT.TIF", file);
    ASSERT_TRUE(tiff_reader().start("C:\\CUT.TIF", {}));
    // 0xAA is a value no one-bit pixel can have, so any byte the reader leaves unwritten is caught
    // by the check that all are 0 or 1.
    std::vector<uint8_t> line(300, 0xAA);
    EXPECT_EQ(tiff_reader().read_line(0, line), 1);
    EXPECT_EQ(tiff_reader().read_line(39, line), 0);
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](uint8_t v) { return v <= 1; }));
    // Asking again for a row that failed must fail again, and not pass for a row already decoded.
    EXPECT_EQ(tiff_reader().read_line(39, line), 0);
    tiff_reader().finish();

    // 16-bit grey is read as 8 bits.
    pc.dir().write("GREY.PGM", grey_pgm(30, 5));
    ASSERT_TRUE(run({"/usr/bin/convert", "GREY.PGM", "-depth", "16", "G16.TIF"}));
    ASSERT_TRUE(tiff_reader().start("C:\\G16.TIF", {}));
    EXPECT_EQ(tiff_reader().read_line(0, line), 1);
    tiff_reader().finish();
}

TEST_F(TiffReader, StartFails) {
    // A picture of 0 bits a sample has no rows to deliver, so start must refuse it. As in the
    // cases that follow, finish is called after the failed start, which must leave nothing behind
    // in the pool.
    pc.dir().write("ZERO.TIF", tiff_file(false, {{256, 3, {20}}, {257, 3, {20}}, {258, 3, {0}}, {273, 4, {8}}}, ""));
    EXPECT_FALSE(tiff_reader().start("C:\\ZERO.TIF", {}));
    tiff_reader().finish();
    // A row takes 30000 * 3 = 90000 bytes, more than one block can hold.
    pc.dir().write("WIDE.TIF", tiff_file(false, {{256, 3, {30000}}, {257, 3, {2}}, {258, 3, {8, 8, 8}}, {262, 3, {2}},
                                                 {273, 4, {8}}},
                                          ""));
    EXPECT_FALSE(tiff_reader().start("C:\\WIDE.TIF", {}));
    tiff_reader().finish();
    pc.dir().write("BITS.PBM", pbm(run_bitmap(300, 10)));
    ASSERT_TRUE(run({"/usr/bin/convert", "BITS.PBM", "-compress", "Group4", "G4.TIF"}));
    // Leaves the pool 100 bytes beyond what is in use, so start fails for want of memory although
    // the file is good. The limit outlives the test, so it is set back to 0 directly after the
    // call.
    block_pool_set_limit(block_pool_stats().bytes_in_use + 100);
    EXPECT_FALSE(tiff_reader().start("C:\\G4.TIF", {}));
    block_pool_set_limit(0);
    tiff_reader().finish();
    // Calling finish twice in a row must be harmless; TearDown calls it once more.
    tiff_reader().finish();
}

TEST_F(TiffReader, PackedStripsBeyondMemoryAnswer80) {
    // Rows of 90000 bytes, more than a block holds: pictures of LZW and
    // Deflate strips answer as memory that ran out, stored ones as a reader
    // that cannot start.
    struct Case {
        uint32_t compression;
        std::string answer;
    };
    // The same picture is tried with each compression and no strip data at all, so the answer has
    // to be settled by the row size before any row is decoded.
    for (const Case& c : {Case{5, "80"}, Case{8, "80"}, Case{32946, "80"}, Case{1, "81"}}) {
        SCOPED_TRACE(c.compression);
        pc.dir().write("WIDE.TIF", tiff_file(false, {{256, 3, {30000}}, {257, 3, {2}}, {258, 3, {8, 8, 8}},
                                                     {259, 3, {c.compression}}, {262, 3, {2}}, {273, 4, {8}}},
                                              ""));
        EXPECT_EQ(QV_ANY("/NWIDE.TIF /M71 /PF").value_or("--").substr(0, 2), c.answer);
        EXPECT_EQ(QV_PRANY("/NWIDE.TIF /OD0"), c.answer);
    }

    // A picture that fits, started when the pool has next to nothing left.
    pc.dir().write("COLOUR.PPM", colour_ppm(40, 10));
    ASSERT_TRUE(run({"/usr/bin/convert", "COLOUR.PPM", "-compress", "None", "T.TIF"}));
    for (const char* compression : {"lzw", "zip"}) {
        SCOPED_TRACE(compression);
        ASSERT_TRUE(run({"tiffcp", "-c", compression, "T.TIF", "P.TIF"}));
        block_pool_set_limit(block_pool_stats().bytes_in_use + 100);
        // The result is kept so that the limit can be lifted before the checks. They look at the
        // code as well as the failure, since it is the code that separates lack of memory from a
        // file that cannot be read.
        const StartResult start = tiff_reader().start("C:\\P.TIF", {});
        block_pool_set_limit(0);
        EXPECT_FALSE(start);
        EXPECT_EQ(start.code(), rc_memory);
        tiff_reader().finish();
    }
}

}  // namespace
}  // namespace engine
