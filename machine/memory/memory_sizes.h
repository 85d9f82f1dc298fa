#pragma once
// How much extended (XMS) and expanded (EMS) memory the PC has, from the
// settings PIXMATE_XMS_KB and PIXMATE_EMS_KB (0 means the driver or manager is
// not installed), and how much of the host's memory a picture decoder's
// library may take, from PIXMATE_DECODER_MB.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace machine::memory {

struct MemorySizes {
    // XMS 2.0 counts in 16-bit kilobytes; LIM EMS 4.0 manages at most 32 MiB.
    static constexpr uint32_t max_xms_kb = 65535;
    static constexpr uint32_t max_ems_kb = 32768;

    // A 50-megapixel progressive photo's coefficients take 150 MB (4:2:0)
    // to 300 MB (4:4:4); the default leaves room for both.
    static constexpr uint32_t min_decoder_mb = 16;
    static constexpr uint32_t max_decoder_mb = 65535;

    uint16_t xms_kb = 32768;
    uint16_t ems_kb = 8192;
    uint32_t decoder_mb = 512;

    // Unset names keep the defaults; on a malformed value returns nothing and
    // sets `error` to a one-line message.
    static std::optional<MemorySizes> from_settings(
        const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error);
};

}  // namespace machine::memory
