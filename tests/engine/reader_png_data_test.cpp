// The engine's own decoding of PNG picture data against libpng's, row for
// row, on files made here with every filter in every colour type and depth,
// whole and damaged: cut at every kilobyte, a chunk's CRC or the stream's
// Adler-32 wrong, a filter type above 4, empty and many IDAT chunks, a chunk
// between them, data after the end. Both must deliver the same rows and fail
// at the same row.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "engine/base/blocks.h"
#include "engine/base/dos_files.h"
#include "engine/readers/colour_mixing.h"
#include "engine/readers/png.h"
#include "engine/readers/png_library.h"
#include "tests/support/test_support.h"

namespace engine {
namespace {

// PNG numbers have their high byte first: 301 (0x012D) is written as 00 00 01 2D.
void put_be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the CRC covers the type and the data. An empty chunk
    // therefore still takes 12 bytes.
    put_be32(out, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Nothing derives channels from colour_type, so the two must be set to match. The odd width 301
// leaves the last byte of a row partly filled at low depths.
struct Picture {
    uint32_t width = 301, height = 29;
    int bit_depth = 8;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int channels = 3;
};

// Filtered rows: noise and ramps, the first half with each filter type in
// turn, the rest Paeth (rows the reader undoes two at a time). The filter
// byte is stored as it is: the rows decode to whatever it gives.
std::string filtered_rows(const Picture& p, uint32_t rows) {
    // Rounds up to whole bytes, without the filter byte: 301 pixels of 1 bit take 38 bytes, and
    // 8-bit RGB takes 903.
    const uint32_t row_bytes = (p.width * static_cast<uint32_t>(p.channels * p.bit_depth) + 7) / 8;
    std::string data;
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < rows; ++y) {
        data += static_cast<char>(y < rows / 2 ? y % 5 : 4);
        for (uint32_t i = 0; i < row_bytes; ++i) {
            // The fixed seed makes the same bytes on each run, so a reported difference can be
            // reproduced.
            seed = seed * 1103515245 + 12345;
            // Every third row is noise, the others ramps. Odd ramp rows keep only the low four
            // bits: row 1, byte 5 is (35 + 1) & 0x0F = 4.
            data += static_cast<char>(y % 3 == 0 ? (seed >> 16) & 0xFF : (i * 7 + y) & (y % 2 ? 0x0F : 0xFF));
        }
    }
    return data;
}

std::string deflated(const std::string& data) {
    // compressBound gives the room needed at worst; compress2 then stores the real length in size,
    // to which the string is cut. Without the cut, zero bytes would follow the stream's Adler-32.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 6),
              Z_OK);
    out.resize(size);
    return out;
}

// The file, its stream in IDAT chunks of `chunk` bytes; `before_end` comes
// between the last IDAT and IEND.
std::string png_file(const Picture& p, const std::string& stream, std::size_t chunk, const std::string& before_end = "") {
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string header;
    put_be32(header, p.width);
    put_be32(header, p.height);
    header += static_cast<char>(p.bit_depth);
    header += static_cast<char>(p.colour_type);
    // The three zeros are the compression method, the filter method and no interlacing. They bring
    // the header to 13 bytes.
    header += std::string(3, '\0');
    put_chunk(out, "IHDR", header);
    if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
        std::string palette;
        // The palette has as many entries as the depth can address. Values wrap at 256, so entry
        // 100 is (100, 155, 44).
        for (int i = 0; i < (1 << p.bit_depth); ++i) palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 3)};
        put_chunk(out, "PLTE", palette);
        put_chunk(out, "tRNS", std::string(3, '\x80'));
    }
    // The last piece may be shorter than the others. chunk must not be 0, or the loop would never
    // advance.
    for (std::size_t at = 0; at < stream.size(); at += chunk) put_chunk(out, "IDAT", stream.substr(at, chunk));
    out += before_end;
    put_chunk(out, "IEND", "");
    return out;
}

using Rows = std::vector<std::vector<uint8_t>>;

// libpng's rows, through the session the reader used for every file before
// it decoded picture data itself, laid over white as the reader lays them.
Rows libpng_rows(const std::string& name) {
    Rows rows;
    // Declared before the session, so the file is still open when png_session_close runs at the
    // end.
    FileHandle file = open_picture(name, ".png");
    PngSession session{};
    PngFacts facts{};
    uint32_t row_bytes = 0;
    if (png_session_open(session, file.get(), facts) && png_session_begin(session, row_bytes)) {
        const bool alpha = (facts.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
        // The channel count comes from the row the session delivers, not from the file's depth, so
        // the session must give one byte per channel.
        const unsigned channels = row_bytes / facts.width;
        std::vector<uint8_t> row(row_bytes);
        // Stops at the first row libpng refuses. The number of rows collected thus records where
        // decoding failed.
        for (uint32_t y = 0; y < facts.height && png_session_row(session, row.data()); ++y) {
            std::vector<uint8_t> line;
            for (uint32_t x = 0; x < facts.width; ++x) {
                const uint8_t* pixel = &row[x * channels];
                // With alpha the last channel is used for mixing and not delivered: four channels
                // give three values per pixel, two give one.
                const unsigned colours = alpha ? channels - 1 : channels;
                for (unsigned c = 0; c < colours; ++c)
                    line.push_back(alpha ? laid_over(pixel[c], pixel[colours]) : pixel[c]);
            }
            rows.push_back(line);
        }
    }
    png_session_close(session);
    return rows;
}

Rows reader_rows(const std::string& name) {
    Rows rows;
    ImageHeader header{};
    header.clear_for_probe();
    if (png_reader().probe(name, header) && png_reader().start(name, {})) {
        std::vector<uint8_t> line(png_reader().line_size(header));
        // The line buffer may be longer than the pixels, so only width times bytes per pixel is
        // kept: 301 * 3 = 903 for a 24-bit picture. Going through uint16_t keeps a width above
        // 32767 from turning negative.
        const std::size_t used = std::size_t{static_cast<uint16_t>(header.width)} * (header.bits_per_pixel / 8);
        for (int y = 0; y < header.height && png_reader().read_line(static_cast<int16_t>(y), line); ++y)
            rows.emplace_back(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(used));
    }
    png_reader().finish();
    return rows;
}

class PngPictureDataTest : public ::testing::Test {
protected:
    // Runs after each test of the fixture, so a block lost on any of the damaged files fails the
    // test even when the rows agree.
    void TearDown() override { EXPECT_EQ(block_pool_stats().blocks_in_use, blocks_before_) << "a block was kept"; }

    // The file through both; true when they agree.
    void expect_same_rows(const std::string& bytes, const std::string& what) {
        pc.dir().write("D.PNG", bytes);
        const Rows want = libpng_rows("C:\\D.PNG");
        const Rows got = reader_rows("C:\\D.PNG");
        // Not fatal, so the rows both sides delivered are still compared. The loop stops at the
        // first differing row to keep one bad file from flooding the output.
        EXPECT_EQ(got.size(), want.size()) << what << ": rows delivered";
        for (std::size_t y = 0; y < std::min(got.size(), want.size()); ++y)
            if (got[y] != want[y]) {
                ADD_FAILURE() << what << ": row " << y << " differs";
                break;
            }
    }

    testing_support::TestMachine pc;
    // Taken while the fixture is built, after pc exists and before the test body runs.
    std::size_t blocks_before_ = block_pool_stats().blocks_in_use;
};

// DamagedDataAnswerAsLibpng picks entries by position, so new kinds belong at the end. The last
// three are tiny: with a single row, rows / 2 is 0 and that row is Paeth with no row above it.
const std::vector<Picture> every_kind = {
    {301, 29, 1, PNG_COLOR_TYPE_GRAY, 1},     {301, 29, 2, PNG_COLOR_TYPE_GRAY, 1},
    {301, 29, 4, PNG_COLOR_TYPE_GRAY, 1},     {301, 29, 8, PNG_COLOR_TYPE_GRAY, 1},
    {301, 29, 16, PNG_COLOR_TYPE_GRAY, 1},    {301, 29, 1, PNG_COLOR_TYPE_PALETTE, 1},
    {301, 29, 2, PNG_COLOR_TYPE_PALETTE, 1},  {301, 29, 4, PNG_COLOR_TYPE_PALETTE, 1},
    {301, 29, 8, PNG_COLOR_TYPE_PALETTE, 1},  {301, 29, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 2},
    {301, 29, 16, PNG_COLOR_TYPE_GRAY_ALPHA, 2}, {301, 29, 8, PNG_COLOR_TYPE_RGB, 3},
    {301, 29, 16, PNG_COLOR_TYPE_RGB, 3},     {301, 29, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4},
    {301, 29, 16, PNG_COLOR_TYPE_RGB_ALPHA, 4}, {1, 1, 8, PNG_COLOR_TYPE_RGB, 3},
    {2, 3, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4},   {3, 2, 1, PNG_COLOR_TYPE_GRAY, 1},
};

std::string kind_name(const Picture& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height) + " type " + std::to_string(p.colour_type) +
           " depth " + std::to_string(p.bit_depth);
}

TEST_F(PngPictureDataTest, EveryKindWholeAndCutAtEveryKilobyteAsLibpng) {
    for (const Picture& p : every_kind) {
        const std::string stream = deflated(filtered_rows(p, p.height));
        // The larger size exceeds any stream made here, so the whole stream sits in one IDAT; 777
        // splits the longer ones at places unrelated to rows.
        for (std::size_t chunk : {std::size_t{777}, std::size_t{1} << 20}) {
            const std::string good = png_file(p, stream, chunk);
            const std::string what = kind_name(p) + ", chunks of " + std::to_string(chunk);
            expect_same_rows(good, what);
            // Byte 33 is the first after the signature (8) and the IHDR chunk (25), so the header
            // is always whole. A cut past the end is clipped by substr and simply gives the whole
            // file.
            for (std::size_t cut = 33; cut < good.size(); cut += 1024) {
                expect_same_rows(good.substr(0, cut), what + ", cut at " + std::to_string(cut));
                expect_same_rows(good.substr(0, cut + 517), what + ", cut at " + std::to_string(cut + 517));
            }
            // Twenty bytes cover the IEND chunk (12), the last IDAT's CRC (4) and the stream's
            // Adler-32 (4), so the file also ends inside each of them.
            for (std::size_t back = 1; back <= 20; ++back)
                expect_same_rows(good.substr(0, good.size() - back), what + ", " + std::to_string(back) + " bytes short");
        }
    }
}

// The damaged stream or chunk list, made from the whole file's parts.
TEST_F(PngPictureDataTest, DamagedDataAnswerAsLibpng) {
    // The entries are 8-bit RGB, 8-bit RGB with alpha, 16-bit grey and a 2-bit palette.
    for (const Picture& p : {every_kind[11], every_kind[13], every_kind[4], every_kind[6]}) {
        const std::string rows = filtered_rows(p, p.height);
        const std::string stream = deflated(rows);
        const std::string name = kind_name(p);
        std::string bad_adler = stream;
        // The stream's last byte belongs to its Adler-32, so flipping one bit spoils the check and
        // leaves the compressed rows intact.
        bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
        std::string bad_filter = rows;
        // rows.size() / height is the length of a row with its filter byte, so this hits the
        // filter byte of row 14 of 29. In 8-bit RGB that is 904 * 14 = 12656. The rows before it
        // remain decodable.
        bad_filter[(rows.size() / p.height) * (p.height / 2)] = 5;
        std::string empty_chunk;
        put_chunk(empty_chunk, "IDAT", "");
        std::string text_chunk;
        put_chunk(text_chunk, "tEXt", "Title\0x");
        std::string huge_chunk;
        // Only a length and a name: the chunk claims far more data than the file holds, so the
        // reader meets the end of the file inside it.
        put_be32(huge_chunk, 0x7FFFFF00);
        huge_chunk += "IDAT";
        const std::string with_trailer = png_file(p, stream, 500) + "trailing bytes after the end";
        std::vector<std::pair<std::string, std::string>> cases = {
            {"bad Adler-32", png_file(p, bad_adler, 500)},
            {"bad Adler-32 in one chunk", png_file(p, bad_adler, 1 << 20)},
            {"filter type 5", png_file(p, deflated(bad_filter), 500)},
            {"stream cut, chunks sound", png_file(p, stream.substr(0, stream.size() / 2), 500)},
            {"stream short of its check", png_file(p, stream.substr(0, stream.size() - 3), 500)},
            {"rows short by one", png_file(p, deflated(rows.substr(0, rows.size() - rows.size() / p.height)), 500)},
            {"a row too many", png_file(p, deflated(rows + rows.substr(0, rows.size() / p.height)), 500)},
            {"much too much data", png_file(p, deflated(rows + rows), 500)},
            {"data after the stream", png_file(p, stream + "junk", 500)},
            {"empty IDAT at the end", png_file(p, stream, 500, empty_chunk)},
            {"text chunk after the data", png_file(p, stream, 500, text_chunk)},
            {"one-byte chunks", png_file(p, stream, 1)},
            {"bytes after IEND", with_trailer},
        };
        // The stored check split between chunks, sound and wrong.
        for (std::size_t last : {1, 2, 3, 5}) {
            const std::string split = " check split " + std::to_string(last) + " from the end";
            cases.push_back({"sound" + split, png_file(p, stream, stream.size() - last)});
            cases.push_back({"wrong" + split, png_file(p, bad_adler, stream.size() - last)});
        }
        cases.push_back({"wrong check in one-byte chunks", png_file(p, bad_adler, 1)});
        // An empty IDAT first and between the others; a chunk between them.
        std::string spliced = png_file(p, stream, 1000);
        // A chunk begins with its length, four bytes before its name, so the insertion point is
        // moved back by 4. Otherwise the new chunk would split the old one.
        const std::size_t first = spliced.find("IDAT") - 4;
        spliced.insert(first, empty_chunk);
        cases.push_back({"empty IDAT first", spliced});
        std::string with_text = png_file(p, stream, 1000);
        with_text.insert(with_text.find("IDAT", with_text.find("IDAT") + 1) - 4, text_chunk);
        cases.push_back({"text chunk between IDATs", with_text});
        std::string claiming = png_file(p, stream.substr(0, stream.size() / 2), 1000);
        // Drops IEND together with its length field, so the oversized chunk follows the last sound
        // IDAT directly.
        claiming.resize(claiming.rfind("IEND") - 4);
        cases.push_back({"a chunk claiming 2 GB", claiming + huge_chunk + stream.substr(stream.size() / 2)});
        std::string bad_name = png_file(p, stream, 1000);
        // Only the name is altered, so the stored CRC, computed over IDAT, no longer fits either.
        bad_name[bad_name.find("IDAT", bad_name.find("IDAT") + 1) + 1] = '1';
        cases.push_back({"a second chunk named I1AT", bad_name});
        for (const auto& [what, bytes] : cases) expect_same_rows(bytes, name + ", " + what);
        // Every chunk's CRC and the last one's, each wrong in turn.
        const std::string good = png_file(p, stream, 700);
        for (std::size_t at = good.find("IDAT"); at != std::string::npos; at = good.find("IDAT", at + 1)) {
            // Reads the big-endian length in front of the name. The casts to uint8_t keep bytes
            // above 7F from being sign-extended and filling the upper bits.
            const std::size_t length = (static_cast<uint8_t>(good[at - 4]) << 24 | static_cast<uint8_t>(good[at - 3]) << 16 |
                                        static_cast<uint8_t>(good[at - 2]) << 8 | static_cast<uint8_t>(good[at - 1]));
            std::string bad = good;
            // The CRC starts after the four name bytes and the data. Flipping one bit of its first
            // byte makes it wrong and leaves the data sound.
            bad[at + 4 + length] = static_cast<char>(bad[at + 4 + length] ^ 0x40);
            expect_same_rows(bad, name + ", CRC of the chunk at " + std::to_string(at));
        }
    }
}

}  // namespace
}  // namespace engine
