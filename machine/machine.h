#pragma once
// The emulated PC: the one object behind every interrupt, port and memory
// address the program uses. It knows nothing of the engine or the front end.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "machine/dos/files.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/speaker.h"
#include "machine/text_page.h"
#include "machine/timer.h"
#include "machine/video_config.h"

namespace machine {

struct MachineConfig {
    VideoConfig video;
    dos::DriveMap drives;
    dos::DeviceRoutes devices;
    bool virtual_time = false;

    // From PIXMATE_VIDEO, PIXMATE_DRIVES and the device settings; on a malformed
    // setting returns nothing and sets `error` to a one-line message.
    static std::optional<MachineConfig> from_environment(std::string* error);
    // From any settings source (tests); unset names read as absent.
    static std::optional<MachineConfig> from_settings(
        const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error);
};

class Machine {
public:
    explicit Machine(MachineConfig config);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const VideoConfig& video_config() const { return config_video_; }

    TextPage text;
    KeyboardBios keyboard;
    Timer timer;
    Speaker speaker;
    dos::DosFiles dos;

    void attach_host(HostLink* host) { host_ = host; }
    HostLink* host() const { return host_; }

    // A poll point: cheap, never blocks, no system call unless the host is due
    // a refresh (at most about 60 times a second).
    void poll();
    // Keyboard BIOS read (AH=00h): waits for a key.
    Key read_key();
    // Nothing to do until input arrives or the next clock tick.
    void idle();
    // Waits `ticks` clock ticks or until a key is waiting; true when a key ended it.
    bool wait_ticks_or_key(uint32_t ticks);
    // Sounds a tone and waits its length.
    void tone(uint32_t frequency, uint32_t ticks);

private:
    VideoConfig config_video_;
    HostLink* host_ = nullptr;
    std::chrono::steady_clock::time_point next_refresh_{};
};

// The machine the program runs on. Created from the environment on first use
// unless a program or a test has put one in place with UseMachine; a malformed
// setting is then reported once on stderr and the default taken.
Machine& pc();

// Puts a machine in place as pc() for the life of this object.
class UseMachine {
public:
    explicit UseMachine(Machine& machine);
    ~UseMachine();
    UseMachine(const UseMachine&) = delete;
    UseMachine& operator=(const UseMachine&) = delete;

private:
    Machine* previous_;
};

}  // namespace machine
