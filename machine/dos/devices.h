#pragma once
// Where the character devices go on the host. PIXMATE_PRN, PIXMATE_LPT1 ..
// PIXMATE_LPT3, PIXMATE_COM1 .. PIXMATE_COM4 name a file (appended to), a
// device node, or "|command" (fed through a pipe, closed at the end of a
// network print stream and at exit, which submits the job). An unset device
// appends to a file named after it in the current directory ("PRN.OUT").
// CON is standard output; NUL swallows everything.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "machine/dos/dos_error.h"
#include "machine/dos/names.h"

namespace machine::dos {

struct DeviceRoute {
    enum class Kind : uint8_t { file, pipe, console, discard } kind = Kind::file;
    std::string target;  // file or device path, or the command after "|"
};

// The routing of every device; `lookup` reads a setting (the environment).
class DeviceRoutes {
public:
    // Every device at its default: the ports and PRN append to "PRN.OUT" etc.
    DeviceRoutes();
    static DeviceRoutes from_settings(const std::function<std::optional<std::string>(const char*)>& lookup);
    const DeviceRoute& route(Device device) const;
    void set(Device device, DeviceRoute route);
    // The default file of an unset device, e.g. "PRN.OUT".
    static std::string default_file(Device device);

private:
    std::array<DeviceRoute, 11> routes_{};
};

// The open ends of the devices. A device's host end is opened on the first
// write and kept across handle closes, so one print job reaches a spooler as one
// stream; `end_print_stream` closes them all (and so submits piped jobs).
class DeviceSinks {
public:
    explicit DeviceSinks(DeviceRoutes routes);
    ~DeviceSinks();
    DeviceSinks(const DeviceSinks&) = delete;
    DeviceSinks& operator=(const DeviceSinks&) = delete;

    // Writes every byte or reports the failure; returns the count written.
    std::size_t write(Device device, std::span<const uint8_t> bytes, DosError* error);
    void end_print_stream();
    const DeviceRoutes& routes() const { return routes_; }

private:
    struct Sink;
    DeviceRoutes routes_;
    std::array<std::unique_ptr<Sink>, 11> sinks_;
};

}  // namespace machine::dos
