/*
 * Routes the program's memory accesses, port accesses, interrupts and far calls to the component
 * that answers them, and keeps the program in step with its host. Memory accesses pick a region by
 * address, and the block forms hand over whole runs where they can. poll(), read_key() and idle()
 * pass control to the attached host, whose keys and mouse input are then picked up from the
 * keyboard buffer and the mouse queue. Timed waits are loops over idle(), so the host keeps
 * running during them. pc() gives the program its machine.
 */
#include "machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "machine/bios/video_bios.h"
#include "machine/memory/conventional_memory.h"
#include "machine/memory/dos_arena.h"
#include "machine/memory/ems.h"
#include "machine/memory/system_rom.h"
#include "machine/memory/xms.h"
#include "machine/video/video_card.h"

namespace machine {
namespace {

constexpr auto refresh_interval = std::chrono::milliseconds(16);
constexpr Key esc_key{0x1B, 0x01};

// Set and restored by UseMachine; while it is null, pc() falls back to its default machine.
Machine* current_machine = nullptr;

// The real-mode address space.
constexpr uint32_t video_window_start = 0xA0000;
constexpr uint32_t video_window_end = 0xC0000;
constexpr uint32_t video_rom_start = 0xC0000;
constexpr uint32_t system_rom_start = 0xF0000;
constexpr uint32_t address_end = 0x100000;

// DOS hands out conventional memory from 64 KiB up to the video memory.
constexpr uint16_t arena_first_segment = 0x1000;
// Segments count 16-byte paragraphs, so A000h is address A0000h, where the video window begins;
// the arena spans 9000h paragraphs, 576 KiB.
constexpr uint16_t arena_end_segment = 0xA000;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<MachineConfig> MachineConfig::from_settings(
    const std::function<std::optional<std::string>(const char*)>& lookup, std::string* error) {
    MachineConfig config;
    if (auto video = lookup("PIXMATE_VIDEO")) {
        auto parsed = VideoConfig::parse(*video, error);
        if (!parsed) return std::nullopt;
        config.video = *parsed;
    }
    // The error_code form does not throw: when the current folder cannot be found, the drives are
    // parsed against the root folder instead.
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    std::string cwd = ec ? std::string(1, '/') : current.string();
    auto drives = dos::DriveMap::parse(lookup("PIXMATE_DRIVES").value_or(""), cwd, error);
    if (!drives) return std::nullopt;
    config.drives = std::move(*drives);
    config.devices = dos::DeviceRoutes::from_settings(lookup);
    auto memory_sizes = memory::MemorySizes::from_settings(lookup, error);
    if (!memory_sizes) return std::nullopt;
    config.memory = *memory_sizes;
    // Only the exact value "none" turns the driver off; any other value leaves it on.
    if (auto mouse = lookup("PIXMATE_MOUSE")) config.mouse_driver = *mouse != "none";
    config.trash = dos::TrashSettings::from_settings(lookup);
    return config;
}

std::optional<MachineConfig> MachineConfig::from_environment(std::string* error) {
    return from_settings(environment, error);
}

// The environment is parsed first and in full, so a malformed PIXMATE_VIDEO fails here even when
// `video` would have replaced it.
std::optional<MachineConfig> MachineConfig::for_program(const std::optional<std::string>& video, std::string* error) {
    auto config = from_environment(error);
    if (!config || !video) return config;
    auto adapter = VideoConfig::parse(*video, error);
    if (!adapter) return std::nullopt;
    config->video = *adapter;
    return config;
}

// Members are built in the order the class declares them: text and config_video_ must stay ahead
// of video_, which takes both. The video BIOS and the EMS manager receive the whole machine, so
// they are started in the body, once every member exists.
Machine::Machine(MachineConfig config)
    : timer(config.virtual_time),
      dos(std::move(config.drives), std::move(config.devices), std::move(config.trash)),
      mouse(config.mouse_driver),
      config_video_(config.video),
      decoder_mb_(config.memory.decoder_mb),
      ram_(std::make_unique<memory::ConventionalMemory>()),
      arena_(std::make_unique<memory::DosArena>(arena_first_segment, arena_end_segment)),
      video_(std::make_unique<video::VideoCard>(config_video_, text)),
      video_bios_(std::make_unique<bios::VideoBios>(config_video_)),
      xms_(std::make_unique<memory::XmsDriver>(config.memory.xms_kb)),
      ems_(std::make_unique<memory::EmsManager>(config.memory.ems_kb)) {
    if (config.data_folder) dos.set_data_folder(*config.data_folder);
    dos.read_data_folder_first(config.data_folder_first);
    dos.set_own_file_places(std::move(config.own_files));
    video_bios_->start(*this);
    ems_->install(*this);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
Machine::~Machine() = default;

// The tests run upwards, each relying on the ones before it: conventional memory ends at A0000h,
// exactly where the video window starts, so B8000h reaches the adapter. The page frame must be
// tested before the ROM ranges, which would otherwise claim its addresses.
uint8_t Machine::read8(uint32_t address) {
    if (address < memory::ConventionalMemory::size) return ram_->read(address);
    if (address < video_window_end) return video_->read(address);
    if (in_page_frame(address)) return ems_->read(address - memory::EmsManager::frame_start);
    if (address < system_rom_start) return video_bios_->rom().read(address - video_rom_start);
    if (address < address_end) return memory::system_rom_byte(address - system_rom_start);
    return 0xFF;
}

// With no final else, a write to ROM or beyond 1 MiB is dropped.
void Machine::write8(uint32_t address, uint8_t value) {
    if (address < memory::ConventionalMemory::size)
        ram_->write(address, value);
    else if (address >= video_window_start && address < video_window_end)
        video_->write(address, value);
    else if (in_page_frame(address))
        ems_->write(address - memory::EmsManager::frame_start, value);
}

// Without a manager this is false even inside the frame, and read8() goes on to the ROM ranges.
bool Machine::in_page_frame(uint32_t address) const {
    return address >= memory::EmsManager::frame_start && address < memory::EmsManager::frame_end && ems_->present();
}

uint16_t Machine::read16(uint32_t address) {
    // Each byte is routed by itself, so a word at 9FFFFh takes its low byte from conventional
    // memory and its high byte from the adapter.
    return static_cast<uint16_t>(read8(address) | read8(address + 1) << 8);
}

void Machine::write16(uint32_t address, uint16_t value) {
    write8(address, static_cast<uint8_t>(value));
    write8(address + 1, static_cast<uint8_t>(value >> 8));
}

// Each pass copies one run and moves on by its length n, so a block may cross regions: 20h bytes
// from 9FFF0h are 10h bytes of conventional memory in one copy, then 10h single reads from the
// adapter. Beyond 1 MiB the rest of `out` is filled with FFh.
void Machine::read_block(uint32_t address, uint8_t* out, std::size_t count) {
    while (count > 0) {
        std::size_t n = 1;
        if (address < memory::ConventionalMemory::size) {
            n = std::min<std::size_t>(count, memory::ConventionalMemory::size - address);
            ram_->read_block(address, out, n);
        } else if (in_page_frame(address)) {
            n = ems_->read_block(address - memory::EmsManager::frame_start, out, count);
        } else {
            *out = read8(address);
        }
        address += static_cast<uint32_t>(n);
        out += n;
        count -= n;
    }
}

void Machine::write_block(uint32_t address, const uint8_t* data, std::size_t count) {
    // Nothing past 1 MiB takes a write, so the loop can stop there. Bytes aimed at ROM are stepped
    // over one at a time, with n left at 1.
    while (count > 0 && address < address_end) {
        std::size_t n = 1;
        if (address < memory::ConventionalMemory::size) {
            n = std::min<std::size_t>(count, memory::ConventionalMemory::size - address);
            ram_->write_block(address, data, n);
        } else if (address >= video_window_start && address < video_window_end) {
            n = video_->write_block(address, data, std::min<std::size_t>(count, video_window_end - address));
            // Zero means the card took nothing as a block; one byte then goes the ordinary way,
            // which also keeps the loop moving.
            if (n == 0) {
                video_->write(address, *data);
                n = 1;
            }
        } else if (in_page_frame(address)) {
            n = ems_->write_block(address - memory::EmsManager::frame_start, data, count);
        }
        address += static_cast<uint32_t>(n);
        data += n;
        count -= n;
    }
}

uint8_t Machine::in8(uint16_t port) { return video_->in(port); }

void Machine::out8(uint16_t port, uint8_t value) { video_->out(port, value); }

void Machine::out16(uint16_t port, uint16_t value) {
    out8(port, static_cast<uint8_t>(value));
    out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void Machine::interrupt(uint8_t number, Regs& regs) {
    if (number == 0x10)
        video_bios_->call(*this, regs);
    else if (number == 0x33)
        mouse.call(*this, regs);
    else if (number == 0x2F)
        xms_->multiplex(regs);
    else if (number == 0x67)
        ems_->call(*this, regs);
}

// The XMS entry is compared first, so a native routine placed at that same address would not be
// reached.
void Machine::far_call(uint16_t segment, uint16_t offset, Regs& regs) {
    if (segment == memory::XmsDriver::entry_segment && offset == memory::XmsDriver::entry_offset)
        xms_->call(*this, regs);
    else
        native_routines.call(FarAddress{segment, offset}, regs);
}

uint16_t Machine::dos_alloc(uint16_t paragraphs) { return arena_->allocate(paragraphs); }

void Machine::dos_free(uint16_t segment) { arena_->free(segment); }

RgbImage Machine::render() const {
    RgbImage picture = video_->render(video_bios_->rom().font16_glyphs());
    // The mouse driver draws over the picture in graphics modes only.
    if (!shows_text()) mouse.draw_over(picture);
    return picture;
}

bool Machine::shows_text() const { return video_->shows_text(); }

void Machine::service_mouse() {
    mouse.service(*this);
    mouse.follow_display(*this);
}

// The mouse is serviced even without a host. With one, it is serviced again after the refresh, so
// that pointer input queued there is delivered in this same poll.
void Machine::poll() {
    service_mouse();
    if (!host_) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_refresh_) return;
    // Set before the refresh, so a poll() made from inside it returns at the time check until the
    // interval has passed.
    next_refresh_ = now + refresh_interval;
    host_->refresh(*this);
    service_mouse();
}

// Leaves only through take(). Each pass tries the cheapest source first: the buffer, a host
// refresh, key_starved(), and last a wait. The buffer is empty when the Esc is put in, so it
// always fits and the next pass returns it.
Key Machine::read_key() {
    for (;;) {
        if (auto key = keyboard.take()) return *key;
        if (!host_) {
            // Nobody can type: every wait for a key ends as if Esc were pressed.
            keyboard.put(esc_key);
            continue;
        }
        take_host_input();
        if (!keyboard.empty()) continue;
        host_->key_starved(*this);
        if (!keyboard.empty()) continue;
        // The limit of 50 ms brings the loop back to refresh the host and service the mouse even
        // when no key comes.
        host_->wait_for_input(*this, std::chrono::milliseconds(50));
        service_mouse();
    }
}

void Machine::take_host_input() {
    if (!host_) return;
    host_->refresh(*this);
    // Refreshes regardless of the interval, then restarts it so that a poll() right afterwards
    // does not refresh again.
    next_refresh_ = std::chrono::steady_clock::now() + refresh_interval;
    service_mouse();
}

void Machine::idle() {
    take_host_input();
    if (timer.is_virtual()) {
        // Scripted time: input that is due arrives now, then the clock moves on.
        if (host_) host_->wait_for_input(*this, std::chrono::milliseconds(0));
        // Virtual time moves only by such calls, so a loop waiting for ticks must go through
        // idle() to end.
        timer.advance(1);
        return;
    }
    auto wait = timer.until_next_tick();
    if (host_)
        host_->wait_for_input(*this, wait);
    else
        std::this_thread::sleep_for(wait);
}

bool Machine::wait_ticks_or_key(uint32_t ticks) {
    uint32_t start = timer.ticks();
    while (timer.ticks() - start < ticks) {
        if (!keyboard.empty()) return true;
        idle();
    }
    // Asked again because the last idle() may have brought a key just as the time ran out. With
    // `ticks` 0 this is the whole answer.
    return !keyboard.empty();
}

// Keys do not cut the tone short: those typed meanwhile stay in the buffer for the next read.
void Machine::tone(uint32_t frequency, uint32_t ticks) {
    Tone t{frequency, ticks};
    speaker.record(t);
    if (host_) host_->play_tone(t);
    uint32_t start = timer.ticks();
    while (timer.ticks() - start < ticks) idle();
}

Machine& pc() {
    if (current_machine) return *current_machine;
    // The lambda runs once, on the first call that finds no machine in place. The default machine
    // then lasts until the program ends, and a later UseMachine hides it without destroying it.
    static std::unique_ptr<Machine> default_machine = [] {
        std::string error;
        auto config = MachineConfig::from_environment(&error);
        if (!config) {
            std::fprintf(stderr, "%s\n", error.c_str());
            config = MachineConfig::from_settings([](const char*) { return std::optional<std::string>(); }, nullptr);
        }
        return std::make_unique<Machine>(std::move(*config));
    }();
    return *default_machine;
}

// Saving the previous machine lets these objects nest; they must end in reverse order of creation,
// and the machine must outlive its use through pc().
UseMachine::UseMachine(Machine& machine) : previous_(current_machine) { current_machine = &machine; }

UseMachine::~UseMachine() { current_machine = previous_; }

}  // namespace machine
