#pragma once
// The emulated PC: the one object behind every interrupt, port and memory
// address the program uses. It knows nothing of the engine or the front end.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "machine/dos/files.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/memory/memory_sizes.h"
#include "machine/mouse/mouse_driver.h"
#include "machine/mouse/native_routines.h"
#include "machine/regs.h"
#include "machine/render.h"
#include "machine/speaker.h"
#include "machine/text_page.h"
#include "machine/timer.h"
#include "machine/video_config.h"

namespace machine {

namespace video { class VideoCard; }
namespace bios { class VideoBios; }
namespace memory { class ConventionalMemory; class DosArena; class XmsDriver; class EmsManager; }

struct MachineConfig {
    VideoConfig video;
    dos::DriveMap drives;
    dos::DeviceRoutes devices;
    bool virtual_time = false;
    // PIXMATE_XMS_KB, PIXMATE_EMS_KB and PIXMATE_DECODER_MB.
    memory::MemorySizes memory;
    // PIXMATE_MOUSE=none: no mouse driver answers interrupt 33h.
    bool mouse_driver = true;
    // An installed program's data folder (DosFiles::set_data_folder).
    std::optional<std::string> data_folder;
    // PIXMATE_TRASH and the home's trash (XDG_DATA_HOME, HOME).
    dos::TrashSettings trash;
    // The menu shell reads its logo from the data folder before drive C:.
    bool data_folder_first = false;
    // Where the program's own files live; empty: drive C:'s folder.
    dos::OwnFilePlaces own_files;

    // From PIXMATE_VIDEO, PIXMATE_DRIVES and the device settings; on a malformed
    // setting returns nothing and sets `error` to a one-line message.
    static std::optional<MachineConfig> from_environment(std::string* error);
    // From the environment, with the adapter a program's command line gives
    // (if any) in place of PIXMATE_VIDEO.
    static std::optional<MachineConfig> for_program(const std::optional<std::string>& video, std::string* error);
    // From any settings source (tests); unset names read as absent.
    static std::optional<MachineConfig> from_settings(
        const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error);
};

class Machine {
public:
    explicit Machine(MachineConfig config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const VideoConfig& video_config() const { return config_video_; }
    // The host memory a picture decoder's library may take (PIXMATE_DECODER_MB).
    uint64_t decoder_memory_bytes() const { return uint64_t{decoder_mb_} * 1024 * 1024; }

    TextPage text;
    KeyboardBios keyboard;
    Timer timer;
    Speaker speaker;
    dos::DosFiles dos;
    NativeRoutines native_routines;
    MouseDriver mouse;

    void attach_host(HostLink* host) { host_ = host; }
    HostLink* host() const { return host_; }

    // Pointer input from the host, in render() pixels; delivered to the mouse
    // driver (and its event handler) at the next poll point.
    void mouse_event(int x, int y, uint8_t buttons) { mouse.queue(MouseInput{x, y, buttons}); }

    // A poll point: cheap, never blocks, no system call unless the host is due
    // a refresh (at most about 60 times a second).
    void poll();
    // Keyboard BIOS read (AH=00h): waits for a key.
    Key read_key();
    // Lets the host put into the buffer what has been typed so far, without
    // waiting for more.
    void take_host_input();
    // Nothing to do until input arrives or the next clock tick.
    void idle();
    // Waits `ticks` clock ticks or until a key is waiting; true when a key ended it.
    bool wait_ticks_or_key(uint32_t ticks);
    // Sounds a tone and waits its length.
    void tone(uint32_t frequency, uint32_t ticks);

    // Real-mode address space (1 MiB): conventional memory (with the interrupt
    // vector table and the BIOS data area at 0040:0000), the video memory
    // windows A000h-BFFFFh routed to the adapter, the video BIOS ROM at C000h,
    // the system ROM at F000h. Addresses beyond read FFh and take no writes.
    uint8_t read8(uint32_t address);
    void write8(uint32_t address, uint8_t value);
    uint16_t read16(uint32_t address);
    void write16(uint32_t address, uint16_t value);
    void read_block(uint32_t address, uint8_t* out, std::size_t count);
    // Fast path: copies straight into the mapped window where the mode allows.
    void write_block(uint32_t address, const uint8_t* data, std::size_t count);

    // I/O ports. Unknown ports read FFh and ignore writes.
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    // OUT DX,AX: low byte to port, high byte to port + 1.
    void out16(uint16_t port, uint16_t value);

    // Software interrupt: 10h is the video BIOS, 33h the mouse driver, 2Fh
    // the multiplex (XMS), 67h the EMS manager; an interrupt nobody answers
    // leaves the registers unchanged.
    void interrupt(uint8_t number, Regs& regs);
    // A far call into resident code: the XMS driver's entry (from interrupt
    // 2Fh AX=4310h) or a native routine the program placed answers; any other
    // address leaves the registers unchanged.
    void far_call(uint16_t segment, uint16_t offset, Regs& regs);

    // Conventional memory for buffers handed to BIOS calls: a segment, 0 when
    // none is free.
    uint16_t dos_alloc(uint16_t paragraphs);
    void dos_free(uint16_t segment);

    // What a monitor shows: 720 x 400 in text modes, the mode's size in graphics.
    RgbImage render() const;
    // The adapter is in a text mode (hosts draw the text page then).
    bool shows_text() const;

    // The display adapter and its BIOS, for tests and tools that look inside.
    video::VideoCard& video_card() { return *video_; }
    const video::VideoCard& video_card() const { return *video_; }
    bios::VideoBios& video_bios() { return *video_bios_; }
    // The memory managers, for tests that look inside.
    memory::XmsDriver& xms() { return *xms_; }
    memory::EmsManager& ems() { return *ems_; }

private:
    VideoConfig config_video_;
    uint32_t decoder_mb_;
    std::unique_ptr<memory::ConventionalMemory> ram_;
    std::unique_ptr<memory::DosArena> arena_;
    std::unique_ptr<video::VideoCard> video_;
    std::unique_ptr<bios::VideoBios> video_bios_;
    std::unique_ptr<memory::XmsDriver> xms_;
    std::unique_ptr<memory::EmsManager> ems_;
    HostLink* host_ = nullptr;
    std::chrono::steady_clock::time_point next_refresh_{};

    void service_mouse();
    // The EMS page frame, when a manager is installed.
    bool in_page_frame(uint32_t address) const;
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
