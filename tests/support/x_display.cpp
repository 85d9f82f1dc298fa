/*
 * Starts a private X server and other programs as child processes, then reads window pixels back
 * from that server. Xvfb holds its server as a Child and publishes a display string, which callers
 * pass to capture_window and xdotool. A capture dumps the window to learn its place, dumps the
 * whole screen, converts that with xwdtopnm, decodes it with parse_ppm and cuts out the rectangle.
 * Failures come back as an empty optional, or as an empty display string, so callers must check
 * before use.
 */
#include "tests/support/x_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>

extern char** environ;

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Where a window lies on the screen, from the header of its xwd dump
// (32-bit big-endian fields; 20 to 23 are its width, height, x and y).
struct WindowPlace {
    int x, y, width, height;
};
std::optional<WindowPlace> window_place(const std::string& dump) {
    auto field = [&](std::size_t index) {
        const auto* at = reinterpret_cast<const uint8_t*>(dump.data() + index * 4);
        return int(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
    };
    // Must come before the first call of field, which reads without a bounds check; 100 bytes
    // cover fields 0 to 24.
    if (dump.size() < 25 * 4) return std::nullopt;
    return WindowPlace{field(22), field(23), field(20), field(21)};
}

}  // namespace

std::optional<machine::RgbImage> parse_ppm(const std::string& bytes) {
    std::size_t at = 2;
    // Skips whitespace, then reads digits; gives -1 when there are none. It stops once the value
    // reaches 100000, so at most six significant digits are taken (99999 can still grow to 999999)
    // and the int cannot overflow.
    auto number = [&]() -> int {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        int value = -1;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) && value < 100000)
            value = (value < 0 ? 0 : value * 10) + (bytes[at++] - '0');
        return value;
    };
    if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
    machine::RgbImage image;
    image.width = number();
    image.height = number();
    int maxval = number();
    if (image.width <= 0 || image.height <= 0 || (maxval != 255 && maxval != 65535) || at >= bytes.size())
        return std::nullopt;
    // Exactly one whitespace byte ends the header. Skipping more would eat pixels whose value
    // happens to equal a space or newline.
    ++at;
    std::size_t samples = std::size_t(image.width) * std::size_t(image.height) * 3;
    std::size_t sample_size = maxval == 255 ? 1 : 2;
    if (bytes.size() - at < samples * sample_size) return std::nullopt;
    image.rgb.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const auto* sample = reinterpret_cast<const uint8_t*>(bytes.data() + at + i * sample_size);
        unsigned value = sample_size == 1 ? sample[0] : (sample[0] << 8 | sample[1]);
        // Adding 32767, half the divisor, rounds to nearest: 128 gives 65407 / 65535 = 0, 129
        // gives 65662 / 65535 = 1, and 65535 gives 255.
        image.rgb[i] = static_cast<uint8_t>(sample_size == 1 ? value : (value * 255 + 32767) / 65535);
    }
    return image;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, const fs::path& out,
             const fs::path& err) {
    // The extra settings replace those of the same name.
    std::vector<std::string> env = extra_env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // The name keeps its '=', so an extra "DISPLAY=:100" replaces "DISPLAY=..." but not
        // "DISPLAY_X=...".
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = std::any_of(extra_env.begin(), extra_env.end(),
                                    [&](const std::string& extra) { return extra.rfind(name, 0) == 0; });
        if (!replaced) env.push_back(entry);
    }
    // The pointers refer into the strings of env, which must not change or grow until the spawn is
    // done; the same holds for args and argp.
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn does not search PATH, so argv[0] has to be a path. With pid_ at -1 the other
    // methods and the destructor leave the process alone.
    if (posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

// The waitpid after the kill reaps the process, so no zombie stays behind.
Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Also collects the exit status: WNOHANG returns 0 while the child runs and its pid once it has
// ended. The pid is then forgotten, because the system may give it to another process that signal
// or the destructor would hit.
bool Child::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    pid_ = -1;
    return false;
}

void Child::signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
}

// Polls running(), which fills status_. Since status_ is kept, a later call gives the same answer.
// Death by a signal is reported as in a shell: SIGKILL (9) gives 137.
std::optional<int> Child::wait(std::chrono::milliseconds limit) {
    eventually([&] { return !running(); }, std::chrono::milliseconds(20), limit);
    if (pid_ > 0 || !status_) return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
}

Xvfb::Xvfb() {
    std::random_device random;
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
        // Picks a display from 100 to 499; a number whose socket or lock file exists is skipped,
        // at the cost of one of the 20 attempts.
        int number = 100 + static_cast<int>(random() % 400);
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
        auto server = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(number), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, "/dev/null", "/dev/null");
        // Ends early if the server dies, for instance because another one took the number first.
        eventually([&] { return !server->running() || fs::exists(socket); }, std::chrono::milliseconds(25),
                   std::chrono::seconds(5));
        // Checked again because the wait may have ended by exit or timeout. A server not kept here
        // is killed by its destructor before the next attempt.
        if (server->running() && fs::exists(socket)) {
            display_ = ":" + std::to_string(number);
            server_ = std::move(server);
        }
    }
}

// SIGTERM lets the server remove its socket and lock file, which would otherwise block that number
// for later runs. If it outlasts the five seconds, Child's destructor kills it.
Xvfb::~Xvfb() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(std::chrono::seconds(5));
    }
}

// The window's own dump serves only for its place; the pixels come from the root dump, so anything
// lying over the window is in the picture. Both dumps have fixed names in dir, so captures that
// share a dir must not overlap, and the window must stay put between the two.
std::optional<machine::RgbImage> capture_window(const std::string& display, const std::string& name,
                                                const ScratchDir& dir) {
    fs::path window_dump = dir.path() / "window.xwd";
    fs::path root_dump = dir.path() / "root.xwd";
    if (run_program({"/usr/bin/xwd", "-silent", "-display", display, "-name", name, "-out", window_dump.string()})
            .status != 0)
        return std::nullopt;
    auto place = window_place(testing_support::read_file(window_dump));
    if (!place || place->width <= 0 || place->height <= 0) return std::nullopt;
    if (run_program({"/usr/bin/xwd", "-silent", "-display", display, "-root", "-out", root_dump.string()}).status != 0)
        return std::nullopt;
    auto pnm = run_program({"/usr/bin/xwdtopnm", root_dump.string()});
    auto screen = parse_ppm(pnm.out);
    // A window partly off the screen is refused, not trimmed: at x 900 and width 200 it would end
    // at 1100, beyond a screen 1024 wide.
    if (pnm.status != 0 || !screen || place->x < 0 || place->y < 0 || place->x + place->width > screen->width ||
        place->y + place->height > screen->height)
        return std::nullopt;
    machine::RgbImage window{place->width, place->height, {}};
    for (int y = 0; y < place->height; ++y) {
        // Start of the row in the packed RGB bytes: on a screen 1024 wide, x 10 and row 2 give (2
        // * 1024 + 10) * 3 = 6174.
        auto row = screen->rgb.begin() + (std::ptrdiff_t(place->y + y) * screen->width + place->x) * 3;
        window.rgb.insert(window.rgb.end(), row, row + place->width * 3);
    }
    return window;
}

bool xdotool_installed() { return fs::exists("/usr/bin/xdotool"); }

// A successful command that prints nothing gives an empty string, which differs from the empty
// optional of a failed one.
std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = run_program(argv, {{"DISPLAY", display}});
    if (run.status != 0) return std::nullopt;
    return run.out;
}

}  // namespace testing_support
