#pragma once
// How much extended (XMS) and expanded (EMS) memory the PC has, from the
// settings PIXMATE_XMS_KB and PIXMATE_EMS_KB; 0 means the driver or manager is
// not installed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace machine::memory {

struct MemorySizes {
    // XMS 2.0 counts in 16-bit kilobytes; LIM EMS 4.0 manages at most 32 MiB.
    static constexpr uint32_t max_xms_kb = 65535;
    static constexpr uint32_t max_ems_kb = 32768;

    uint16_t xms_kb = 32768;
    uint16_t ems_kb = 8192;

    // Unset names keep the defaults; on a malformed value returns nothing and
    // sets `error` to a one-line message.
    static std::optional<MemorySizes> from_settings(
        const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error);
};

}  // namespace machine::memory
