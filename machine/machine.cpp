#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace machine {
namespace {

constexpr auto refresh_interval = std::chrono::milliseconds(16);
constexpr Key esc_key{0x1B, 0x01};

Machine* current_machine = nullptr;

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
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    if (ec) cwd = "/";
    auto drives = dos::DriveMap::parse(lookup("PIXMATE_DRIVES").value_or(""), cwd, error);
    if (!drives) return std::nullopt;
    config.drives = std::move(*drives);
    config.devices = dos::DeviceRoutes::from_settings(lookup);
    return config;
}

std::optional<MachineConfig> MachineConfig::from_environment(std::string* error) {
    return from_settings(environment, error);
}

Machine::Machine(MachineConfig config)
    : timer(config.virtual_time),
      dos(std::move(config.drives), std::move(config.devices)),
      config_video_(config.video) {}

void Machine::poll() {
    if (!host_) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_refresh_) return;
    next_refresh_ = now + refresh_interval;
    host_->refresh(*this);
}

Key Machine::read_key() {
    for (;;) {
        if (auto key = keyboard.take()) return *key;
        if (!host_) {
            // Nobody can type: every wait for a key ends as if Esc were pressed.
            keyboard.put(esc_key);
            continue;
        }
        host_->refresh(*this);
        if (!keyboard.empty()) continue;
        host_->key_starved(*this);
        if (!keyboard.empty()) continue;
        host_->wait_for_input(*this, std::chrono::milliseconds(50));
    }
}

void Machine::idle() {
    if (host_) {
        host_->refresh(*this);
        next_refresh_ = std::chrono::steady_clock::now() + refresh_interval;
    }
    if (timer.is_virtual()) {
        // Scripted time: input that is due arrives now, then the clock moves on.
        if (host_) host_->wait_for_input(*this, std::chrono::milliseconds(0));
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
    return !keyboard.empty();
}

void Machine::tone(uint32_t frequency, uint32_t ticks) {
    Tone t{frequency, ticks};
    speaker.record(t);
    if (host_) host_->play_tone(t);
    uint32_t start = timer.ticks();
    while (timer.ticks() - start < ticks) idle();
}

Machine& pc() {
    if (current_machine) return *current_machine;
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

UseMachine::UseMachine(Machine& machine) : previous_(current_machine) { current_machine = &machine; }

UseMachine::~UseMachine() { current_machine = previous_; }

}  // namespace machine
