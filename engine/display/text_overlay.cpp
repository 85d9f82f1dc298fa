/*
 * Carries the text screen over into a graphics mode. save_text_screen copies the cells while the
 * text mode is still set; once the new mode is in place, draw_text_screen maps the 16 text colours
 * to its palette and redraws the cells through draw_text. The ScreenHeader's palette must be
 * filled by then, since the colour match reads it.
 */
#include "engine/display/text_overlay.h"

#include "engine/base/palettes.h"
#include "engine/display/hw/video_memory.h"
#include "engine/display/mode_table.h"
#include "engine/display/text_writer.h"

namespace engine {
namespace {

constexpr int text_rows = 25;
constexpr int text_columns = 80;
constexpr int32_t no_match_yet = 20000;

// Distance of two colours by their top five bits.
int32_t five_bit_distance(const uint8_t* entry, const Rgb& colour) {
    const auto& squares = square_table();
    auto term = [&](uint8_t a, uint8_t b) {
        // The difference lies between -31 and 31, and the offset keeps the index from going
        // negative: 255 against 170 gives 31 - 21 = 10.
        return squares[static_cast<std::size_t>((a >> 3) - (b >> 3) + square_table_offset)];
    };
    return term(entry[0], colour.red) + term(entry[1], colour.green) + term(entry[2], colour.blue);
}

}  // namespace

BlockBuffer save_text_screen(const JobContext& job) {
    BlockBuffer saved = block_buffer(saved_text_screen_size);
    if (!saved) return saved;
    // The job's mode decides the segment, although that mode is not yet set when prepare_screen
    // calls this.
    const uint16_t segment = is_hercules_mode(job.mode) ? hw::mono_segment : hw::colour_text_segment;
    hw::read_window(segment, 0, saved.get(), text_screen_bytes);
    return saved;
}

std::array<uint8_t, 16> text_colour_table(const ScreenHeader& screen) {
    std::array<uint8_t, 16> table{};
    const int depth = screen.bits_per_pixel;
    for (std::size_t k = 0; k < table.size(); ++k) table[k] = static_cast<uint8_t>(k);
    if (depth >= 9) return table;
    const int entries = depth >= 8 ? 256 : 1 << (depth > 0 ? depth : 0);
    for (std::size_t k = 0; k < table.size(); ++k) {
        int32_t best = no_match_yet;
        table[k] = 0;
        for (int p = 0; p < entries; ++p) {
            const int32_t distance = five_bit_distance(&screen.palette[static_cast<std::size_t>(p) * 3], ega_colours[k]);
            // Strictly less, so the lowest of equally near entries wins.
            if (distance < best) {
                best = distance;
                table[k] = static_cast<uint8_t>(p);
            }
        }
    }
    return table;
}

void draw_text_screen(const JobContext& job, const ScreenHeader& screen, BlockBuffer saved) {
    if (!saved) return;
    const std::array<uint8_t, 16> colours = text_colour_table(screen);
    uint8_t characters[text_columns];
    for (int row = 0; row < text_rows; ++row) {
        const uint8_t* cells = saved.get() + row * text_columns * 2;
        int col = 0;
        while (col < text_columns) {
            const uint8_t attribute = cells[col * 2 + 1];
            int count = 0;
            while (col + count < text_columns && cells[(col + count) * 2 + 1] == attribute) {
                characters[count] = cells[(col + count) * 2];
                ++count;
            }
            // The low four bits are the foreground and bits 4 to 6 the background; bit 7 is
            // dropped, so 1E and 9E hex both give 14 on 1.
            draw_text(characters, colours[attribute & 0x0F], colours[(attribute >> 4) & 7], col, row, job.mode, count);
            col += count;
        }
    }
}

}  // namespace engine
