/*
 * Decodes facsimile rows by turning variable-length codes into runs of white and black pixels.
 * While compiling, the code tables are spread into arrays indexed by the next bits, so a code is
 * found with one peek and then consumed by its own length. BitReader keeps a 64-bit window over
 * the bytes of a ByteSource; past the end it yields zeros, and the row decoders learn of the end
 * from its overrun flag. Both decoders clear the row and then paint only the black runs. The T.6
 * decoder also measures against the row above, so its rows must be decoded in order.
 */
#include "engine/readers/ccitt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace engine::ccitt {
namespace {

// ---- The code tables of T.4, as printed there ----

constexpr std::array<RunCode, 91> white_table{{
    {0, "00110101"},    {1, "000111"},      {2, "0111"},        {3, "1000"},        {4, "1011"},
    {5, "1100"},        {6, "1110"},        {7, "1111"},        {8, "10011"},       {9, "10100"},
    {10, "00111"},      {11, "01000"},      {12, "001000"},     {13, "000011"},     {14, "110100"},
    {15, "110101"},     {16, "101010"},     {17, "101011"},     {18, "0100111"},    {19, "0001100"},
    {20, "0001000"},    {21, "0010111"},    {22, "0000011"},    {23, "0000100"},    {24, "0101000"},
    {25, "0101011"},    {26, "0010011"},    {27, "0100100"},    {28, "0011000"},    {29, "00000010"},
    {30, "00000011"},   {31, "00011010"},   {32, "00011011"},   {33, "00010010"},   {34, "00010011"},
    {35, "00010100"},   {36, "00010101"},   {37, "00010110"},   {38, "00010111"},   {39, "00101000"},
    {40, "00101001"},   {41, "00101010"},   {42, "00101011"},   {43, "00101100"},   {44, "00101101"},
    {45, "00000100"},   {46, "00000101"},   {47, "00001010"},   {48, "00001011"},   {49, "01010010"},
    {50, "01010011"},   {51, "01010100"},   {52, "01010101"},   {53, "00100100"},   {54, "00100101"},
    {55, "01011000"},   {56, "01011001"},   {57, "01011010"},   {58, "01011011"},   {59, "01001010"},
    {60, "01001011"},   {61, "00110010"},   {62, "00110011"},   {63, "00110100"},   {64, "11011"},
    {128, "10010"},     {192, "010111"},    {256, "0110111"},   {320, "00110110"},  {384, "00110111"},
    {448, "01100100"},  {512, "01100101"},  {576, "01101000"},  {640, "01100111"},  {704, "011001100"},
    {768, "011001101"}, {832, "011010010"}, {896, "011010011"}, {960, "011010100"}, {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
}};

// The same bits mean different things in the two colours: "10" is a black run of 3 but only the
// beginning of a white 128 ("10010"). The current colour must therefore be known before a code is
// looked up.
constexpr std::array<RunCode, 91> black_table{{
    {0, "0000110111"},     {1, "010"},            {2, "11"},             {3, "10"},
    {4, "011"},            {5, "0011"},           {6, "0010"},           {7, "00011"},
    {8, "000101"},         {9, "000100"},         {10, "0000100"},       {11, "0000101"},
    {12, "0000111"},       {13, "00000100"},      {14, "00000111"},      {15, "000011000"},
    {16, "0000010111"},    {17, "0000011000"},    {18, "0000001000"},    {19, "00001100111"},
    {20, "00001101000"},   {21, "00001101100"},   {22, "00000110111"},   {23, "00000101000"},
    {24, "00000010111"},   {25, "00000011000"},   {26, "000011001010"},  {27, "000011001011"},
    {28, "000011001100"},  {29, "000011001101"},  {30, "000001101000"},  {31, "000001101001"},
    {32, "000001101010"},  {33, "000001101011"},  {34, "000011010010"},  {35, "000011010011"},
    {36, "000011010100"},  {37, "000011010101"},  {38, "000011010110"},  {39, "000011010111"},
    {40, "000001101100"},  {41, "000001101101"},  {42, "000011011010"},  {43, "000011011011"},
    {44, "000001010100"},  {45, "000001010101"},  {46, "000001010110"},  {47, "000001010111"},
    {48, "000001100100"},  {49, "000001100101"},  {50, "000001010010"},  {51, "000001010011"},
    {52, "000000100100"},  {53, "000000110111"},  {54, "000000111000"},  {55, "000000100111"},
    {56, "000000101000"},  {57, "000001011000"},  {58, "000001011001"},  {59, "000000101011"},
    {60, "000000101100"},  {61, "000001011010"},  {62, "000001100110"},  {63, "000001100111"},
    {64, "0000001111"},    {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"}, {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
}};

// A run above 2623 (2560 + 63) takes several make-up codes: 2700 can be sent as 2560, 128 and the
// terminating code for 12.
constexpr std::array<RunCode, 13> extended_table{{
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
}};

// The two-dimensional modes of T.6; the extension's three further bits are
// never read, since the uncompressed mode is refused.
enum class Mode : uint8_t { none, pass, horizontal, vertical, extension };

struct ModeCode {
    Mode mode;
    int8_t offset;  // a1 - b1 for the vertical modes
    const char* bits;
};

// An offset of 0 costs a single bit, so a row equal to the one above takes one bit for each colour
// change and one more to reach the right edge.
constexpr std::array<ModeCode, 10> mode_table{{
    {Mode::pass, 0, "0001"},
    {Mode::horizontal, 0, "001"},
    {Mode::vertical, 0, "1"},
    {Mode::vertical, 1, "011"},
    {Mode::vertical, 2, "000011"},
    {Mode::vertical, 3, "0000011"},
    {Mode::vertical, -1, "010"},
    {Mode::vertical, -2, "000010"},
    {Mode::vertical, -3, "0000010"},
    {Mode::extension, 0, "0000001"},
}};

// ---- Lookup tables derived from them: indexed by the next bits ----

constexpr int length_of(const char* bits) {
    int n = 0;
    while (bits[n] != '\0') ++n;
    return n;
}

// Leading zeros vanish in the number ("0111" and "000111" both give 7), so the value identifies a
// code only together with its length.
constexpr uint32_t value_of(const char* bits) {
    uint32_t value = 0;
    for (int i = 0; bits[i] != '\0'; ++i) value = value * 2 + static_cast<uint32_t>(bits[i] - '0');
    return value;
}

// A run of 0 has a code of its own, so an unused entry is known by its length and not by its run.
struct RunEntry {
    int16_t run = 0;
    uint8_t length = 0;  // 0: no code begins with these bits
};

template <int Bits>
struct RunLookup {
    std::array<RunEntry, 1 << Bits> entries{};
    bool prefix_free = true;

    // Each code fills every entry that starts with its bits, whatever follows them. In the 12-bit
    // table the white code "1011" (run 3) has value 11 and fills 11 << 8 = 2816 up to 3071. A code
    // longer than Bits would make the shift negative, which stops the build.
    constexpr void add(std::span<const RunCode> codes) {
        for (const RunCode& code : codes) {
            const int length = length_of(code.bits);
            const uint32_t first = value_of(code.bits) << (Bits - length);
            for (uint32_t i = first; i < first + (1u << (Bits - length)); ++i) {
                // An entry filled twice means that one code begins with another or equals it.
                if (entries[i].length != 0) prefix_free = false;
                entries[i] = RunEntry{static_cast<int16_t>(code.run), static_cast<uint8_t>(length)};
            }
        }
    }
};

// The longest white code has 12 bits, the longest black code 13.
constexpr int white_bits = 12;
constexpr int black_bits = 13;

// The extended codes fit beside either colour because they begin with seven 0 bits, and no white
// or black code begins with more than six.
template <int Bits>
constexpr RunLookup<Bits> run_lookup(std::span<const RunCode> codes) {
    RunLookup<Bits> lookup;
    lookup.add(codes);
    lookup.add(extended_table);
    return lookup;
}

constexpr auto white_lookup = run_lookup<white_bits>(white_table);
constexpr auto black_lookup = run_lookup<black_bits>(black_table);
// The tables are constants, so an edit that makes two codes overlap fails here, before any picture
// is decoded.
static_assert(white_lookup.prefix_free && black_lookup.prefix_free, "a code is the start of another");

// Seven 0 bits match no mode and stay `none`. An end-of-line code, or the zeros read after the
// input ends, therefore fails the row.
struct ModeEntry {
    Mode mode = Mode::none;
    int8_t offset = 0;
    uint8_t length = 0;
};

constexpr int mode_bits = 7;

struct ModeLookup {
    std::array<ModeEntry, 1 << mode_bits> entries{};
    bool prefix_free = true;
};

// Filled like the run tables: the one-bit code "1" takes the upper half, entries 64 to 127.
constexpr ModeLookup mode_lookup_from_table() {
    ModeLookup lookup;
    for (const ModeCode& code : mode_table) {
        const int length = length_of(code.bits);
        const uint32_t first = value_of(code.bits) << (mode_bits - length);
        for (uint32_t i = first; i < first + (1u << (mode_bits - length)); ++i) {
            if (lookup.entries[i].length != 0) lookup.prefix_free = false;
            lookup.entries[i] = ModeEntry{code.mode, code.offset, static_cast<uint8_t>(length)};
        }
    }
    return lookup;
}

constexpr ModeLookup mode_lookup = mode_lookup_from_table();
static_assert(mode_lookup.prefix_free, "a mode code is the start of another");

// Longer runs come only from corrupt data; stopping there keeps sums small.
constexpr int32_t longest_run = 1 << 20;

// A run of one colour: make-up codes, then one terminating code; -1 for a
// code not in the tables or input that ran out.
template <int Bits>
int32_t read_run(BitReader& bits, const RunLookup<Bits>& lookup) {
    // A black run of 70 arrives as "0000001111" (64) and "0010" (6), which takes two passes of the
    // loop.
    int32_t total = 0;
    while (total <= longest_run) {
        const RunEntry entry = lookup.entries[bits.peek(Bits)];
        if (entry.length == 0) return -1;
        bits.consume(entry.length);
        // Peeked bits past the end are zeros, so a code cut short can still match an entry. Only
        // consuming it shows that some of its bits were not there.
        if (bits.overrun()) return -1;
        total += entry.run;
        // Runs below 64 have terminating codes; anything larger is a make-up code, and more must
        // follow, if only the code for 0.
        if (entry.run < 64) return total;
    }
    return -1;
}

int32_t read_colour_run(BitReader& bits, bool black) {
    return black ? read_run(bits, black_lookup) : read_run(bits, white_lookup);
}

// ---- Bit rows ----

std::size_t row_bytes(int32_t width) { return (static_cast<std::size_t>(width) + 7) / 8; }

bool pixel_at(std::span<const uint8_t> row, int32_t x) { return (row[static_cast<std::size_t>(x) >> 3] >> (7 - (x & 7))) & 1; }

// Sets pixels from..to-1 to black.
void set_black(std::span<uint8_t> row, int32_t from, int32_t to) {
    // Runs of 0 are legal and come here. With from and to both 8, the last byte would lie before
    // the first and the memset length would wrap round.
    if (from >= to) return;
    std::size_t first = static_cast<std::size_t>(from) >> 3;
    std::size_t last = static_cast<std::size_t>(to - 1) >> 3;
    // For pixels 5 to 17 (to = 18), head is 0x07 in byte 0, byte 1 is filled whole and tail is
    // 0xC0 in byte 2.
    uint8_t head = static_cast<uint8_t>(0xFF >> (from & 7));
    uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    // When the run lies within one byte, only the bits in both masks belong to it: from 2 to 5
    // gives 0x3F & 0xF8 = 0x38.
    if (first == last) {
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::memset(row.data() + first + 1, 0xFF, last - first - 1);
    row[last] |= tail;
}

// The first pixel at or after `from` of the colour asked for, or `width`.
int32_t next_pixel_of(std::span<const uint8_t> row, int32_t width, int32_t from, bool black) {
    if (from >= width) return width;
    // Flipping the bits for white turns either search into one for the first 1 bit.
    const uint8_t flip = black ? 0x00 : 0xFF;
    std::size_t at = static_cast<std::size_t>(from) >> 3;
    const std::size_t end = row_bytes(width);
    // The mask hides pixels before `from` in the first byte; later bytes are taken whole.
    uint8_t byte = static_cast<uint8_t>((row[at] ^ flip) & (0xFF >> (from & 7)));
    while (byte == 0) {
        if (++at == end) return width;
        byte = static_cast<uint8_t>(row[at] ^ flip);
    }
    const int32_t found = static_cast<int32_t>(at * 8) + std::countl_zero(byte);
    // The last byte can hold padding bits beyond the width, and a hit there counts as none.
    return std::min(found, width);
}

// b1: the first changing element of the reference row after a0 whose colour
// is the opposite of the current one (the row begins after an imaginary white
// pixel).
int32_t first_change_after(std::span<const uint8_t> reference, int32_t width, int32_t a0, bool black) {
    const int32_t from = a0 + 1;
    int32_t b1 = next_pixel_of(reference, width, from, !black);
    // A hit further right than `from` follows a pixel of the other colour, so it is a change
    // already. Only a hit at `from` itself needs the pixel before it checked. Pixel 0 has none, so
    // black there counts as a change. With the reference WWBBBWWB, a0 = 3 and white current, the
    // hit at 4 belongs to the run begun at 2, and b1 becomes 7.
    if (b1 < width && b1 == from && b1 > 0 && pixel_at(reference, b1 - 1) == !black) {
        // That run began before a0: take the next one of the same colour.
        b1 = next_pixel_of(reference, width, b1, black);
        b1 = next_pixel_of(reference, width, b1, !black);
    }
    return b1;
}

}  // namespace

std::span<const RunCode> white_codes() { return white_table; }
std::span<const RunCode> black_codes() { return black_table; }
std::span<const RunCode> extended_codes() { return extended_table; }

// Bits and bytes still buffered from the former source are dropped. Only the pointer is kept, so
// the source must outlive the reading; null acts as input without data.
void BitReader::attach(ByteSource* source) {
    *this = BitReader{};
    source_ = source;
}

// Tops the window up to at least 57 bits when the input allows, well above the 16 a peek may ask
// for. It reads ahead, so the source usually stands beyond the last bit consumed.
void BitReader::fill() {
    while (count_ <= 56) {
        if (at_ == block_.size()) {
            if (ended_ || source_ == nullptr) return;
            // The span is valid only until the source reads on, so a new one is fetched only after
            // every byte of the old one has moved into the window.
            block_ = source_->next_bytes();
            at_ = 0;
            if (block_.empty()) {
                ended_ = true;
                return;
            }
        }
        // The new byte goes right below the bits held: with 5 held it is shifted by 51 and fills
        // bits 58 to 51. The OR relies on everything below the held bits being 0, which the left
        // shifts in consume keep true.
        bits_ |= static_cast<uint64_t>(block_[at_++]) << (56 - count_);
        count_ += 8;
    }
}

bool BitReader::skip_past_eol() {
    constexpr int eol_zeros = 11;
    int zeros = 0;
    for (;;) {
        if (count_ == 0) fill();
        if (count_ == 0) {
            overrun_ = true;
            return false;
        }
        if (bits_ == 0) {
            // Only zeros are buffered (the bits below them are always 0);
            // more than an end of line needs are not counted.
            zeros = std::min(zeros + count_, eol_zeros);
            count_ = 0;
            continue;
        }
        // The window is not 0 and the places below count_ are, so the 1 found here is a real bit
        // and leading is less than count_.
        const int leading = std::countl_zero(bits_);
        // The count carries over from earlier windows, and extra zeros do no harm: the bytes 00 08
        // give 12 zeros, capped to 11, and the 1 after them ends the code with three bits left
        // over.
        zeros = std::min(zeros + leading, eol_zeros);
        bits_ <<= leading;  // two steps: 64 places at once would be undefined
        bits_ <<= 1;
        count_ -= leading + 1;
        if (zeros == eol_zeros) return true;
        // A 1 after fewer than eleven zeros is part of other data, so counting begins again behind
        // it.
        zeros = 0;
    }
}

// Every row starts with a white run, so one whose first pixel is black opens with the white code
// for 0. The reader is left right behind the last code; byte alignment and end-of-line codes are
// up to the caller.
bool decode_mh_row(BitReader& bits, std::span<uint8_t> row, int32_t width) {
    std::memset(row.data(), 0, row_bytes(width));
    int32_t column = 0;
    bool black = false;
    // A run of 0 leaves column where it is but still uses up bits, so the loop cannot outlast the
    // input.
    while (column < width) {
        int32_t run = read_colour_run(bits, black);
        if (run < 0) return false;
        if (run > width - column) {
            // A black run past the edge is cut at the width and ends the row as good; a white one
            // fails it.
            if (!black) return false;
            run = width - column;
        }
        if (black) set_black(row, column, column + run);
        column += run;
        black = !black;
    }
    return true;
}

bool decode_t6_row(BitReader& bits, std::span<const uint8_t> reference, std::span<uint8_t> row, int32_t width) {
    // The row is cleared before the reference is read, so the two must not share a buffer.
    std::memset(row.data(), 0, row_bytes(width));
    // Starting at -1 lets b1 fall on pixel 0, and so lets a row begin with black. Painting and run
    // lengths count from `start`, which is never below 0.
    int32_t a0 = -1;  // before the first pixel
    bool black = false;
    while (a0 < width) {
        const ModeEntry mode = mode_lookup.entries[bits.peek(mode_bits)];
        if (mode.mode == Mode::none || mode.mode == Mode::extension) return false;
        bits.consume(mode.length);
        if (bits.overrun()) return false;
        const int32_t start = std::max(a0, 0);
        const int32_t b1 = first_change_after(reference, width, a0, black);
        switch (mode.mode) {
            case Mode::pass: {
                // Pass mode: the reference run from b1 to b2 has no counterpart in this row, so
                // the current colour goes on beneath it to b2 and does not change. With b1 at the
                // width, b2 is there too and the row ends.
                const int32_t b2 = next_pixel_of(reference, width, b1, black);
                if (black) set_black(row, start, b2);
                a0 = b2;
                break;
            }
            case Mode::horizontal: {
                const int32_t first = read_colour_run(bits, black);
                if (first < 0) return false;
                const int32_t second = read_colour_run(bits, !black);
                // The runs are compared with the room left instead of being added first. Here a
                // run of either colour past the width fails the row, whereas decode_mh_row clips a
                // black one.
                if (second < 0 || first > width - start || second > width - start - first) return false;
                const int32_t a1 = start + first;
                const int32_t a2 = a1 + second;
                if (black)
                    set_black(row, start, a1);
                else
                    set_black(row, a1, a2);
                // After two runs the colour is again the one before them, so `black` stays as it
                // was.
                a0 = a2;
                break;
            }
            default: {
                const int32_t a1 = b1 + mode.offset;
                // With a0 = 4, b1 = 10 and offset -2, the colour changes at 8. A change at or
                // before a0 is refused, so a vertical code always moves forward; one exactly at
                // the width ends the row.
                if (a1 <= a0 || a1 > width) return false;
                if (black) set_black(row, start, a1);
                a0 = a1;
                black = !black;
                break;
            }
        }
    }
    return true;
}

}  // namespace engine::ccitt
