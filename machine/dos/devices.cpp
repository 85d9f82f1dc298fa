#include "machine/dos/devices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/dos/host_io.h"
#include "machine/dos/process_group.h"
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

std::optional<std::chrono::seconds> read_seconds(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    std::chrono::seconds seconds{value};
    if (seconds.count() == 0 || seconds > longest_give_up_time) return std::nullopt;
    return seconds;
}

}  // namespace

DeviceRoutes::DeviceRoutes() {
    for (Device device : routed_devices) {
        routes_[index_of(device)] = default_route(device);
        defaulted_[index_of(device)] = true;
    }
    routes_[index_of(Device::none)].kind = DeviceRoute::Kind::discard;
    routes_[index_of(Device::con)].kind = DeviceRoute::Kind::console;
    routes_[index_of(Device::nul)].kind = DeviceRoute::Kind::discard;
}

DeviceRoutes DeviceRoutes::from_settings(const std::function<std::optional<std::string>(const char*)>& lookup) {
    DeviceRoutes routes;
    for (Device device : routed_devices) {
        std::optional<std::string> value = lookup(setting_name(device).c_str());
        if (value && !value->empty()) routes.set(device, route_of_setting(*value));
    }
    if (std::optional<std::string> value = lookup("PIXMATE_PRINT_TIMEOUT")) {
        if (std::optional<std::chrono::seconds> seconds = read_seconds(*value)) routes.give_up_time = *seconds;
    }
    if (std::optional<std::string> value = lookup("PIXMATE_SPOOLER_LOG"); value && !value->empty())
        routes.spooler_log = *value;
    return routes;
}

const DeviceRoute& DeviceRoutes::route(Device device) const {
    std::size_t index = index_of(device);
    return routes_[index < routes_.size() ? index : index_of(Device::none)];
}

void DeviceRoutes::set(Device device, DeviceRoute route) {
    std::size_t index = index_of(device);
    if (index < routes_.size() && device != Device::none) {
        routes_[index] = std::move(route);
        defaulted_[index] = false;
    }
}

void DeviceRoutes::put_defaults_in(const std::string& output_folder, const std::string& log_folder) {
    default_folder_ = output_folder;
    for (Device device : routed_devices)
        if (defaulted_[index_of(device)]) routes_[index_of(device)].target = default_file_path(device);
    if (spooler_log == default_spooler_log) spooler_log = log_folder + "/" + default_spooler_log;
}

std::string DeviceRoutes::default_file_path(Device device) const {
    return default_folder_.empty() ? default_file(device) : default_folder_ + "/" + default_file(device);
}

std::string DeviceRoutes::default_file(Device device) {
    if (device == Device::none) return {};
    return std::string(device_name(device)) + ".OUT";
}

DeviceRoute DeviceRoutes::default_route(Device device) {
    const DeviceRoute::Kind kind = device == Device::prn ? DeviceRoute::Kind::system_default : DeviceRoute::Kind::file;
    return {kind, default_file(device)};
}

DeviceRoute DeviceRoutes::route_of_setting(const std::string& value) {
    constexpr std::string_view cups_word = "cups";
    if (value.front() == '|') return {DeviceRoute::Kind::pipe, value.substr(1), true};
    if (value == cups_word) return {DeviceRoute::Kind::cups, "", true};
    if (value.size() > cups_word.size() + 1 && value.compare(0, cups_word.size() + 1, "cups:") == 0)
        return {DeviceRoute::Kind::cups, value.substr(cups_word.size() + 1), true};
    return {DeviceRoute::Kind::file, value, true};
}

// The open host end of one device: a file or device node, or the pipe into a
// spooler and the spooler itself, the leader of a process group of its own.
struct DeviceSinks::Sink {
    UniqueFd fd;
    // A read end of the spooler's pipe kept here: what is still in the pipe
    // when the spooler has ended was never read, and so never submitted.
    UniqueFd unread_watch;
    // What the spooler writes to its error output, kept for the log and
    // for the first line of its message.
    UniqueFd error_capture;
    std::unique_ptr<CupsJob> cups;  // a CUPS job instead of a file or pipe
    StreamTarget target;
    pid_t child = -1;
    std::string command;  // the spooler, for the log
    bool failed = false;  // a write failed or was given up
    bool ended = false;   // the spooler has ended and been waited for
    bool stopped = false; // ended by us, not on its own
    int status = 0;       // its wait status then
    std::size_t unread = 0;  // bytes it left in the pipe

    static std::unique_ptr<Sink> open_file(const std::string& path);
    static std::unique_ptr<Sink> open_pipe(const std::string& command, const std::string& title);
    static std::unique_ptr<Sink> open_cups(const std::string& queue, const std::string& title, JobLanguage language,
                                           std::string* reason);

    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    ~Sink() {
        stop();
        take_errors();
    }

    std::string log;  // where the spooler's errors go when ours reach the screen

    // Hands what the spooler wrote to its error output on (to the log when
    // our error output is the screen, else to it) and gives its first line.
    std::string take_errors();

    // True once the spooler has ended (it is then waited for); never for a file.
    bool has_ended() {
        if (child <= 0 || ended) return ended;
        int wait_status = 0;
        pid_t got = ::waitpid(child, &wait_status, WNOHANG);
        if (got == child) {
            ended = true;
            status = wait_status;
            unread = bytes_in_pipe();  // what it left is counted once, as it ends
        }
        return ended;
    }
    bool ended_well() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && unread == 0; }

    // Waits up to `limit` for the spooler to end; `check` may cut the wait short.
    bool wait_for_end(std::chrono::milliseconds limit, const WaitCheck& check) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!has_ended()) {
            if (std::chrono::steady_clock::now() >= deadline || (check && check())) return false;
            ::poll(nullptr, 0, child_poll_ms);
        }
        return true;
    }

    // The bytes still in the pipe, which no one has read.
    std::size_t bytes_in_pipe() const {
        int count = 0;
        if (!unread_watch.valid() || ::ioctl(unread_watch.get(), FIONREAD, &count) != 0 || count < 0) return 0;
        return static_cast<std::size_t>(count);
    }

    // Ends a failed or abandoned host end. The spooler's whole group is
    // stopped before its input closes, so that no process of it submits the
    // half job it holds.
    void stop() {
        if (child > 0) {
            const bool reaped = ended;
            stopped = !reaped;
            end_group(child, stop_grace, reaped, &status);
            release_group(child);
            ended = true;
        }
        fd.reset();
        unread_watch.reset();
        cups.reset();  // cancelled: no half job prints
        child = -1;
    }

    // Nothing more for this job; the next job readies a new host end.
    void fail() {
        failed = true;
        stop();
    }

    // Closes the input, which submits a spooler's job, and waits for the
    // spooler's verdict; false when the host end had failed, the spooler
    // ended before its input closed, left bytes of its job unread, or ended
    // badly or not at all. A spooler that ended well is left alone.
    bool finish(std::chrono::milliseconds give_up_time, const WaitCheck& check, std::string* reason) {
        if (cups) {
            if (!cups->finish(give_up_time, check, reason)) {
                fail();
                return false;
            }
            cups.reset();
            return true;
        }
        if (failed || has_ended()) {
            fail();
            return false;
        }
        fd.reset();
        if (child <= 0) return true;
        if (!wait_for_end(give_up_time, check)) {
            stop();
            return false;
        }
        if (!ended_well()) {
            stop();
            return false;
        }
        unread_watch.reset();
        release_group(child);
        child = -1;
        return true;
    }

    static constexpr int child_poll_ms = 10;
    static constexpr std::chrono::milliseconds stop_grace{2000};
};

namespace {

constexpr int blocked_poll_ms = 50;

// Writes every byte; a device that takes none waits in slices of 50 ms, with
// `check` asked between them, up to `give_up_time` without progress, unless
// its reader is gone (a spooler that has ended).
std::size_t write_waiting(int fd, std::span<const uint8_t> bytes, std::chrono::milliseconds give_up_time,
                          const DeviceSinks::WaitCheck& check, const std::function<bool()>& reader_gone,
                          DosError* error) {
    std::size_t written = 0;
    auto last_progress = std::chrono::steady_clock::now();
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            last_progress = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (reader_gone() || std::chrono::steady_clock::now() - last_progress >= give_up_time) {
                *error = DosError::write_fault;
                break;
            }
            if (check && check()) {
                *error = DosError::fail_on_int24;
                break;
            }
            pollfd waiting{fd, POLLOUT, 0};
            ::poll(&waiting, 1, blocked_poll_ms);
            continue;
        }
        *error = DosError::write_fault;  // a host error, or a write that took nothing
        break;
    }
    return written;
}

// The spooler's own error output would land on the text screen when
// standard error is the terminal: then it goes to the log instead.
bool errors_reach_the_screen() { return ::isatty(STDERR_FILENO) == 1; }

// Text of the spooler's, to our error output, or to the log when that is
// the terminal.
void pass_to_spooler_log(const std::string& log, std::string_view text) {
    UniqueFd log_fd;
    int fd = STDERR_FILENO;
    if (errors_reach_the_screen()) {
        log_fd = UniqueFd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
        if (!log_fd.valid()) return;
        fd = log_fd.get();
    }
    DosError ignored = DosError::none;
    write_all(fd, text, &ignored);
}

// One line about a spooler that failed, where the spooler's own errors go.
void report_spooler(const std::string& log, const std::string& line) { pass_to_spooler_log(log, line + "\n"); }

std::string spooler_verdict(const std::string& command, bool ended, int status, std::size_t unread) {
    std::string line = "printer spooler \"" + command + "\" ";
    if (!ended) return line + "did not end in time and was stopped";
    if (WIFSIGNALED(status)) return line + "was ended by signal " + std::to_string(WTERMSIG(status));
    line += "ended with status " + std::to_string(WEXITSTATUS(status));
    if (unread > 0) line += ", " + std::to_string(unread) + " bytes of its job unread";
    return line;
}

// A write to a printer, a spooler or a file that fails is a write error,
// never the end of the program (broken pipe, file size limit).
void keep_write_failures_from_ending_the_program() {
    for (int signal_number : {SIGPIPE, SIGXFSZ}) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(signal_number, SIG_IGN);
    }
}

}  // namespace

DeviceSinks::DeviceSinks(DeviceRoutes routes) : routes_(std::move(routes)) {
    keep_write_failures_from_ending_the_program();
}

DeviceSinks::~DeviceSinks() {
    wait_check_ = nullptr;  // the machine that answers it is going
    end_print_stream();
}

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::open_sink(Device device) {
    const DeviceRoute& route = routes_.route(device);
    failure_reason_.clear();
    switch (route.kind) {
        case DeviceRoute::Kind::pipe: {
            std::unique_ptr<Sink> sink = Sink::open_pipe(route.target, job_title_);
            if (sink) sink->log = routes_.spooler_log;
            return sink;
        }
        case DeviceRoute::Kind::cups:
            return Sink::open_cups(route.target, job_title_, job_language_, &failure_reason_);
        case DeviceRoute::Kind::system_default:
            if (std::optional<std::string> queue = cups_default_destination())
                return Sink::open_cups(*queue, job_title_, job_language_, &failure_reason_);
            return Sink::open_file(route.target);
        default:
            return Sink::open_file(route.target);
    }
}

void DeviceSinks::choose_route(Device device, DeviceRoute route) {
    if (routes_.route(device).from_setting) return;
    std::unique_ptr<Sink>& sink = sinks_[index_of(device)];
    if (sink) {
        sink->fail();
        sink.reset();
    }
    route.from_setting = false;
    routes_.set(device, std::move(route));
}

bool DeviceSinks::ready(Device device, DosError* error) {
    const DeviceRoute::Kind kind = routes_.route(device).kind;
    if (kind == DeviceRoute::Kind::console || kind == DeviceRoute::Kind::discard) return true;
    std::unique_ptr<Sink>& sink = sinks_[index_of(device)];
    if (sink && (sink->failed || sink->has_ended())) {
        sink->take_errors();
        if (sink->ended && !sink->stopped && !sink->ended_well())
            report_spooler(routes_.spooler_log, spooler_verdict(sink->command, true, sink->status, sink->unread));
        sink.reset();
    }
    if (!sink) sink = open_sink(device);
    if (sink) return true;
    if (error) *error = DosError::write_fault;
    return false;
}

bool DeviceSinks::intact(Device device) {
    std::size_t index = index_of(device);
    if (index >= sinks_.size() || !sinks_[index]) return true;
    Sink& sink = *sinks_[index];
    if (!sink.failed && sink.has_ended()) {
        sink.fail();  // it took no more of its input; nor does anything it started
    }
    return !sink.failed;
}

std::size_t DeviceSinks::write(Device device, std::span<const uint8_t> bytes, DosError* error) {
    const DeviceRoute& route = routes_.route(device);
    switch (route.kind) {
        case DeviceRoute::Kind::discard:
            return bytes.size();
        case DeviceRoute::Kind::console:
            return write_all(STDOUT_FILENO, bytes, error);
        default:
            break;
    }
    std::unique_ptr<Sink>& sink = sinks_[index_of(device)];
    if (!sink) sink = open_sink(device);
    if (!sink || sink->failed) {
        if (error) *error = DosError::write_fault;
        return 0;
    }
    Sink& target = *sink;
    if (target.cups) {
        if (target.cups->write(bytes, &failure_reason_)) return bytes.size();
        target.fail();
        if (error) *error = DosError::write_fault;
        return 0;
    }
    DosError failure = DosError::none;
    std::size_t written = write_waiting(target.fd.get(), bytes, routes_.give_up_time, wait_check_,
                                        [&target] { return target.has_ended(); }, &failure);
    if (failure != DosError::none) {
        target.fail();
        if (error) *error = failure;
    }
    return written;
}

bool DeviceSinks::end_print_stream() {
    bool all_well = true;
    for (std::unique_ptr<Sink>& sink : sinks_) {
        if (!sink) continue;
        const bool failed_before = sink->failed;
        std::string reason;
        const bool well = sink->finish(routes_.give_up_time, wait_check_, &reason);
        const std::string first_error = sink->take_errors();
        if (!well) {
            all_well = false;
            if (!reason.empty()) failure_reason_ = reason;
            if (failure_reason_.empty()) failure_reason_ = first_error;
            if (!failed_before && !sink->command.empty())
                report_spooler(routes_.spooler_log,
                               spooler_verdict(sink->command, sink->ended && !sink->stopped, sink->status, sink->unread));
        } else if (sink->target.kind != DeviceRoute::Kind::discard) {
            last_target_ = sink->target;
        }
        sink.reset();
    }
    job_title_.clear();
    return all_well;
}

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::Sink::open_file(const std::string& path) {
    // Appended to, never truncated: nothing printed is lost. A device node or
    // FIFO never blocks the program: a full one is waited for in slices.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd.valid()) return nullptr;
    auto sink = std::make_unique<Sink>();
    sink->fd = std::move(fd);
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    sink->target = {DeviceRoute::Kind::file, full.empty() ? path : full.lexically_normal().string()};
    return sink;
}

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::Sink::open_cups(const std::string& queue, const std::string& title,
                                                                JobLanguage language, std::string* reason) {
    std::unique_ptr<CupsJob> job = CupsJob::start(queue, title, language, reason);
    if (!job) return nullptr;
    auto sink = std::make_unique<Sink>();
    sink->cups = std::move(job);
    sink->target = {DeviceRoute::Kind::cups, queue.empty() ? cups_default_destination().value_or("") : queue};
    return sink;
}

std::string DeviceSinks::Sink::take_errors() {
    if (!error_capture.valid()) return {};
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(error_capture.get(), buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    error_capture.reset();
    if (text.empty()) return {};
    pass_to_spooler_log(log, text);
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    std::size_t end = text.find_first_of("\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// Spawn settings that give the spooler the default SIGPIPE and SIGXFSZ back
// and a process group of its own.
class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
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

// Our environment, with the job's title as PIXMATE_JOB_TITLE (none when it
// has none): a spooler script can hand it to its submitter.
class SpoolerEnvironment {
public:
    explicit SpoolerEnvironment(const std::string& title) {
        for (char** entry = environ; *entry; ++entry)
            if (std::string_view(*entry).substr(0, title_prefix.size()) != title_prefix) entries_.push_back(*entry);
        if (!title.empty()) {
            title_entry_ = std::string(title_prefix) + title;
            entries_.push_back(title_entry_.data());
        }
        entries_.push_back(nullptr);
    }
    char** get() { return entries_.data(); }

private:
    static constexpr std::string_view title_prefix = "PIXMATE_JOB_TITLE=";
    std::string title_entry_;
    std::vector<char*> entries_;
};

}  // namespace

std::unique_ptr<DeviceSinks::Sink> DeviceSinks::Sink::open_pipe(const std::string& command, const std::string& title) {
    std::vector<std::string> words = split_on_blanks(command);
    if (words.empty()) return nullptr;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return nullptr;
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);
    // Only our end waits in slices; the spooler reads as it likes.
    ::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);

    // The spooler's own chatter ("request id is ...") would land on the
    // screen; its error output is kept, for its first line, and then goes to
    // ours, or to the log when ours is the terminal.
    SpawnSettings settings;
    ::posix_spawn_file_actions_adddup2(settings.actions(), read_end.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(settings.actions(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    UniqueFd error_capture(::memfd_create("spooler-errors", MFD_CLOEXEC));
    if (error_capture.valid())
        ::posix_spawn_file_actions_adddup2(settings.actions(), error_capture.get(), STDERR_FILENO);
    else
        ::posix_spawn_file_actions_addopen(settings.actions(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    SpoolerEnvironment environment(title);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], settings.actions(), settings.attributes(), argv.data(), environment.get()) != 0) {
        return nullptr;
    }
    auto sink = std::make_unique<Sink>();
    sink->fd = std::move(write_end);
    sink->unread_watch = std::move(read_end);
    sink->child = child;
    hold_group(child);
    sink->command = command;
    sink->error_capture = std::move(error_capture);
    sink->target = {DeviceRoute::Kind::pipe, command};
    return sink;
}

}  // namespace machine::dos
