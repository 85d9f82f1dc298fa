#pragma once
// The configured display adapter: PIXMATE_VIDEO or `qv --video`,
// family[:chipset[:KB]], e.g. "svga:14:1024", "vga", "herc". Default svga:14:1024.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

enum class VideoFamily : uint8_t { none, mda, cga, ega, mcga, vga, svga, herc };

struct VideoConfig {
    VideoFamily family = VideoFamily::svga;
    uint16_t chipset = 14;        // chipset code of the super-VGA (0..14, 144..149)
    uint32_t memory_kb = 1024;    // video memory

    // Parses a configuration; on a malformed one returns nothing and sets
    // `error` to a one-line message.
    static std::optional<VideoConfig> parse(std::string_view text, std::string* error);
    std::string to_string() const;
};

const char* family_name(VideoFamily family);

}  // namespace machine
