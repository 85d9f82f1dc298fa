/*
 * Turns the text of three memory settings into checked numbers. Each value that is set goes
 * through a parser that accepts plain decimal digits within a range, and the first bad one ends
 * the read with its message, so the caller gets either a full set of sizes or nothing.
 */
#include "machine/memory/memory_sizes.h"

#include <charconv>
#include <string_view>

namespace machine::memory {
namespace {

// A size in kilobytes from 0 to `max`; false (and `error` set) otherwise.
bool read_kilobytes(const char* name, std::string_view text, uint32_t max, uint16_t* kb, std::string* error) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All of the text must be used up, so '64K', ' 64' and '-1' fail, and a number too large for
    // 32 bits fails through ec. The limit passed in must fit 16 bits, since the result is narrowed
    // below.
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && value <= max) {
        *kb = static_cast<uint16_t>(value);
        return true;
    }
    if (error)
        *error = std::string(name) + ": '" + std::string(text) + "' is not a size in KB from 0 to " +
                 std::to_string(max);
    return false;
}

// Megabytes from `min` to `max`; false (and `error` set) otherwise.
bool read_megabytes(const char* name, std::string_view text, uint32_t min, uint32_t max, uint32_t* mb,
                    std::string* error) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The lower bound also refuses 0, which the KB settings accept.
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= min && value <= max) {
        *mb = value;
        return true;
    }
    if (error)
        *error = std::string(name) + ": '" + std::string(text) + "' is not a size in MB from " + std::to_string(min) +
                 " to " + std::to_string(max);
    return false;
}

}  // namespace

std::optional<MemorySizes> MemorySizes::from_settings(
    const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error) {
    MemorySizes sizes;
    if (auto xms = lookup("PIXMATE_XMS_KB"); xms && !read_kilobytes("PIXMATE_XMS_KB", *xms, max_xms_kb, &sizes.xms_kb, error))
        return std::nullopt;
    if (auto ems = lookup("PIXMATE_EMS_KB"); ems && !read_kilobytes("PIXMATE_EMS_KB", *ems, max_ems_kb, &sizes.ems_kb, error))
        return std::nullopt;
    if (auto decoder = lookup("PIXMATE_DECODER_MB");
        decoder && !read_megabytes("PIXMATE_DECODER_MB", *decoder, min_decoder_mb, max_decoder_mb, &sizes.decoder_mb, error))
        return std::nullopt;
    return sizes;
}

}  // namespace machine::memory
