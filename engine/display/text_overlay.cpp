#include "engine/display/text_overlay.h"

#include "engine/display/hw/video_memory.h"

namespace engine {

BlockBuffer save_text_screen(const JobContext& job) {
    BlockBuffer saved = block_buffer(saved_text_screen_size);
    if (!saved) return saved;
    const uint16_t segment = job.mode == 99 ? hw::mono_segment : hw::colour_text_segment;
    hw::read_window(segment, 0, saved.get(), text_screen_bytes);
    return saved;
}

}  // namespace engine
