#pragma once
// The copy of the 80 x 25 text screen that a text overlay redraws in graphics.
#include <array>

#include "engine/base/blocks.h"
#include "engine/base/image_header.h"
#include "engine/base/job_context.h"

namespace engine {

constexpr uint32_t saved_text_screen_size = 4096;
constexpr uint32_t text_screen_bytes = 4000;

// 4000 bytes of character and attribute pairs from B800:0000 (B000:0000 in
// mode 99) in a 4096-byte block; null when no block was obtained.
BlockBuffer save_text_screen(const JobContext& job);

// For each of the 16 text colours the screen's nearest palette entry; the
// colour number itself on screens of more than 8 bits.
std::array<uint8_t, 16> text_colour_table(const ScreenHeader& screen);

// Draws the saved cells on the job's screen with the text writer, a run of
// equal attributes at a time, and releases the copy.
void draw_text_screen(const JobContext& job, const ScreenHeader& screen, BlockBuffer saved);

}  // namespace engine
