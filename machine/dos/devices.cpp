#include "machine/dos/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "machine/dos/host_io.h"
#include "machine/dos/unique_fd.h"

extern char** environ;

namespace machine::dos {

namespace {

constexpr Device routed_devices[] = {Device::prn,  Device::lpt1, Device::lpt2, Device::lpt3,
                                     Device::com1, Device::com2, Device::com3, Device::com4};

std::size_t index_of(Device device) { return static_cast<std::size_t>(device); }

std::string setting_name(Device device) { return std::string("PIXMATE_") + device_name(device); }

// A command line split on blanks; no shell ever sees it.
std::vector<std::string> split_on_blanks(std::string_view command) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < command.size()) {
        if (command[i] == ' ' || command[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = command.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = command.size();
        words.emplace_back(command.substr(i, end - i));
        i = end;
    }
    return words;
}

void wait_for_child(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

DeviceRoutes::DeviceRoutes() {
    for (Device device : routed_devices) routes_[index_of(device)] = {DeviceRoute::Kind::file, default_file(device)};
    routes_[index_of(Device::none)].kind = DeviceRoute::Kind::discard;
    routes_[index_of(Device::con)].kind = DeviceRoute::Kind::console;
    routes_[index_of(Device::nul)].kind = DeviceRoute::Kind::discard;
}

DeviceRoutes DeviceRoutes::from_settings(const std::function<std::optional<std::string>(const char*)>& lookup) {
    DeviceRoutes routes;
    for (Device device : routed_devices) {
        std::optional<std::string> value = lookup(setting_name(device).c_str());
        if (!value || value->empty()) continue;
        if (value->front() == '|') {
            routes.set(device, {DeviceRoute::Kind::pipe, value->substr(1)});
        } else {
            routes.set(device, {DeviceRoute::Kind::file, *value});
        }
    }
    return routes;
}

const DeviceRoute& DeviceRoutes::route(Device device) const {
    std::size_t index = index_of(device);
    return routes_[index < routes_.size() ? index : index_of(Device::none)];
}

void DeviceRoutes::set(Device device, DeviceRoute route) {
    std::size_t index = index_of(device);
    if (index < routes_.size() && device != Device::none) routes_[index] = std::move(route);
}

std::string DeviceRoutes::default_file(Device device) {
    if (device == Device::none) return {};
    return std::string(device_name(device)) + ".OUT";
}

// The open host end of one device: a file or device node, or the pipe into a
// spooler and the spooler itself, which is waited for once its input closes.
struct DeviceSinks::Sink {
    UniqueFd fd;
    pid_t child = -1;

    static std::unique_ptr<Sink> open_file(const std::string& path);
    static std::unique_ptr<Sink> open_pipe(const std::string& command);

    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() {
        fd.reset();
        if (child > 0) wait_for_child(child);
    }
};

DeviceSinks::DeviceSinks(DeviceRoutes routes) : routes_(std::move(routes)) {}

DeviceSinks::~DeviceSinks() { end_print_stream(); }

std::size_t DeviceSinks::write(Device device, std::span<const uint8_t> bytes, DosError* error) {
    const DeviceRoute& route = routes_.route(device);
    switch (route.kind) {
        case DeviceRoute::Kind::discard:
            return bytes.size();
        case DeviceRoute::Kind::console:
            return write_all(STDOUT_FILENO, bytes, error);
        case DeviceRoute::Kind::file:
        case DeviceRoute::Kind::pipe:
            break;
    }
    std::unique_ptr<Sink>& sink = sinks_[index_of(device)];
    if (!sink) {
        sink = route.kind == DeviceRoute::Kind::pipe ? Sink::open_pipe(route.target) : Sink::open_file(route.target);
    }
    if (!sink) {
        if (error) *error = DosError::write_fault;
        return 0;
    }
    DosError failure = DosError::none;
    std::size_t written = write_all(sink->fd.get(), bytes, &failure);
    if (failure != DosError::none) {
        // The next write starts afresh (a new spooler, the file reopened).
        sink.reset();
        if (error) *error = failure;
    }
    return written;
}

void DeviceSinks::end_print_stream() {
    for (std::unique_ptr<Sink>& sink : sinks_) sink.reset();
}

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::Sink::open_file(const std::string& path) {
    // Appended to, never truncated: nothing printed is lost.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) return nullptr;
    auto sink = std::make_unique<Sink>();
    sink->fd = std::move(fd);
    return sink;
}

namespace {

// Spawn settings that give the spooler the default SIGPIPE back.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::Sink::open_pipe(const std::string& command) {
    std::vector<std::string> words = split_on_blanks(command);
    if (words.empty()) return nullptr;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // A spooler that dies must give a write error, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);

    // The spooler's own chatter ("request id is ...") would land on the screen.
    SpawnSettings settings;
    ::posix_spawn_file_actions_adddup2(settings.actions(), read_end.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(settings.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], settings.actions(), settings.attributes(), argv.data(), environ) != 0) {
        return nullptr;
    }
    auto sink = std::make_unique<Sink>();
    sink->fd = std::move(write_end);
    sink->child = child;
    return sink;
}

}  // namespace machine::dos
