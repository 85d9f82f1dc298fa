#include "engine/display/adapter_report.h"

#include "machine/machine.h"

namespace engine {

int adapter_class_digit() {
    const machine::VideoConfig& video = machine::pc().video_config();
    switch (video.family) {
        case machine::VideoFamily::cga: return 2;
        case machine::VideoFamily::ega: return 3;
        case machine::VideoFamily::mcga: return 4;
        case machine::VideoFamily::vga: return 5;
        case machine::VideoFamily::svga: return video.chipset < 144 ? 6 : 5;
        case machine::VideoFamily::herc: return 7;
        case machine::VideoFamily::mda:
        case machine::VideoFamily::none: return 0;
    }
    return 0;
}

int16_t detected_chipset() {
    const machine::VideoConfig& video = machine::pc().video_config();
    if (video.family != machine::VideoFamily::svga) return 255;
    return static_cast<int16_t>(video.chipset);
}

}  // namespace engine

namespace engine {
namespace {

// Memory code the answering chipset probe leaves: 0 none, 1 256 KB, 2 512 KB, 3 1 MB.
int memory_code(const machine::VideoConfig& video) {
    int by_size = video.memory_kb >= 1024 ? 3 : video.memory_kb >= 512 ? 2 : 1;
    switch (video.chipset) {
        case 2: case 4: return 1;
        case 10: case 11: return 0;
        case 144: return 2;
        case 145: return by_size == 3 ? 3 : 2;
        case 146: return 3;
        case 147: case 148: case 149: case 255: return 0;
        default: return by_size;
    }
}

const char* memory_text(int code) {
    switch (code) {
        case 1: return "0256";
        case 2: return "0512";
        case 3: return "1024";
        default: return "0000";
    }
}

}  // namespace

std::string adapter_report() {
    const machine::VideoConfig& video = machine::pc().video_config();
    int digit = adapter_class_digit();
    int chipset = 99;
    int memory = 0;
    if (video.family == machine::VideoFamily::svga || video.family == machine::VideoFamily::vga) {
        memory = video.family == machine::VideoFamily::svga ? memory_code(video) : 0;
        if (digit == 6) chipset = video.chipset;
    }
    std::string answer = "00" + std::to_string(digit);
    answer += (chipset < 10 ? "0" : "") + std::to_string(chipset);
    return answer + memory_text(memory);
}

}  // namespace engine
