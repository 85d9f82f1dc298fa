/*
 * Turns adapter text of the form family[:chipset[:KB]] into a VideoConfig and back. The family is
 * looked up in a table that also supplies its default memory. Only svga may go on to a chipset and
 * a memory size, each checked against a fixed set before it is stored. A failed check ends the
 * parse with no result and a one-line message.
 */
#include "machine/video_config.h"

#include <array>
#include <charconv>

#include "machine/ascii.h"

namespace machine {
namespace {

struct FamilyName {
    VideoFamily family;
    const char* name;
    uint32_t default_kb;
};

constexpr std::array<FamilyName, 8> families{{
    {VideoFamily::none, "none", 0},
    {VideoFamily::mda, "mda", 4},
    {VideoFamily::cga, "cga", 16},
    {VideoFamily::ega, "ega", 256},
    {VideoFamily::mcga, "mcga", 64},
    {VideoFamily::vga, "vga", 256},
    {VideoFamily::svga, "svga", 1024},
    {VideoFamily::herc, "herc", 64},
}};

// Succeeds only if the whole text is one decimal number that fits 32 bits: "14x" stops early, and
// "-1" or an empty text has no digits to start from. "14x" still leaves 14 in value, so callers
// must test the result first.
bool parse_unsigned(std::string_view text, uint32_t* value) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool known_chipset(uint32_t code) {
    return code <= 14 || (code >= 144 && code <= 149) || code == 255;
}

bool known_memory(uint32_t kb) {
    return kb == 256 || kb == 512 || kb == 1024 || kb == 2048 || kb == 4096;
}

std::optional<VideoConfig> fail(std::string* error, std::string message) {
    if (error) *error = "PIXMATE_VIDEO: " + std::move(message);
    return std::nullopt;
}

}  // namespace

const char* family_name(VideoFamily family) {
    for (const auto& f : families)
        if (f.family == family) return f.name;
    return "none";
}

std::optional<VideoConfig> VideoConfig::parse(std::string_view text, std::string* error) {
    std::string_view family_text = text.substr(0, text.find(':'));
    std::string_view rest = family_text.size() < text.size() ? text.substr(family_text.size() + 1) : std::string_view{};
    // Tells "vga" from "vga:", whose rest is empty in both cases; the second is refused.
    bool has_rest = family_text.size() < text.size();

    const FamilyName* found = nullptr;
    for (const auto& f : families)
        if (equal_ignoring_case(family_text, f.name)) found = &f;
    if (!found)
        return fail(error, "unknown adapter '" + std::string(family_text) +
                               "' (none, mda, cga, ega, mcga, vga, svga or herc)");

    VideoConfig config;
    config.family = found->family;
    config.chipset = found->family == VideoFamily::svga ? 14 : 255;
    config.memory_kb = found->default_kb;
    if (!has_rest) return config;

    if (found->family != VideoFamily::svga) return fail(error, "only svga takes a chipset and memory size");
    std::string_view chipset_text = rest.substr(0, rest.find(':'));
    uint32_t chipset = 0;
    if (!parse_unsigned(chipset_text, &chipset) || !known_chipset(chipset))
        return fail(error, "chipset '" + std::string(chipset_text) + "' is not 0 to 14, 144 to 149 or 255");
    // The cast cannot lose bits, as known_chipset lets nothing above 255 through.
    config.chipset = static_cast<uint16_t>(chipset);
    // No second colon: "svga:14" keeps the default 1024 KB, while "svga:14:" goes on and fails on
    // an empty size.
    if (chipset_text.size() == rest.size()) return config;

    std::string_view kb_text = rest.substr(chipset_text.size() + 1);
    uint32_t kb = 0;
    if (!parse_unsigned(kb_text, &kb) || !known_memory(kb))
        return fail(error, "memory '" + std::string(kb_text) + "' is not 256, 512, 1024, 2048 or 4096 KB");
    config.memory_kb = kb;
    return config;
}

std::string VideoConfig::to_string() const {
    std::string text = family_name(family);
    if (family == VideoFamily::svga) text += ":" + std::to_string(chipset) + ":" + std::to_string(memory_kb);
    return text;
}

}  // namespace machine
