#pragma once
// The PostScript text page of QV_PSTEXT: one line of text in a scalable font,
// placed, coloured and turned by the switches of its command string.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/job_context.h"

namespace engine {

// Longest text a page carries.
constexpr std::size_t max_text_length = 125;

// One QV_PSTEXT call. Distances are hundredths of an inch, paper tenths.
struct TextJob {
    int16_t text_left = 0;     // left end of the baseline from the page's left edge
    int16_t text_down = 0;     // the baseline's distance below the page's top edge
    int16_t text_colour = 0;   // 0..15 text colours, 16.. a byte RRRGGGBB, -1 after /HSV
    int16_t text_length = -1;  // -1 until /S
    int16_t result = 0;
    int16_t verify = 0;
    int16_t paper_code = 2;
    int16_t paper_height = 110;
    int16_t paper_width = 85;
    int16_t font_size = 12;    // points
    int16_t eject = 1;
    int16_t rotation = 0;      // degrees, clockwise
    // Hue in hundredths of a degree, saturation and value in hundredths.
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    FixedText<64> font_name;
    FixedText<64> output_name;
    int16_t name_refused = 0;  // the /PR name did not fit: nothing is printed
    std::array<char, max_text_length> text{};
};

// Defaults, then the switches up to the first /S (which takes the rest of the
// string as the text). Bad switches set 71 and the parse goes on.
void parse_text_switches(TextJob& job, std::string_view command);

// Red, green and blue 0..255.
struct TextRgb {
    int16_t red;
    int16_t green;
    int16_t blue;
};
TextRgb text_rgb(const TextJob& job);
// Hue in hundredths of a degree (taken modulo 360 degrees), saturation and
// value in hundredths; channels limited to 0..255.
TextRgb hsv_to_rgb(int32_t hue, int32_t saturation, int32_t value);

// The whole entry: parses, writes the page to the job's output and returns
// the result code (71 and nothing written without /S).
int16_t print_text_page(std::string_view command);

}  // namespace engine
