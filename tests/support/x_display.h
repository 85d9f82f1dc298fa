#pragma once
// An X server of the test's own (Xvfb), programs run beside the test, and
// what the screen shows, captured with xwd and decoded by netpbm.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/render.h"
#include "tests/support/test_support.h"

namespace testing_support {

// A binary PPM (P6) as netpbm writes it, samples of one byte or two
// (maxval 65535, which xwdtopnm writes) brought to 8 bits.
std::optional<machine::RgbImage> parse_ppm(const std::string& bytes);

// A program running beside the test, ended (SIGKILL) if the test leaves it.
class Child {
public:
    // Standard output and error go to files; the extra settings replace
    // those of the same name.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
          const std::filesystem::path& out, const std::filesystem::path& err);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running();
    void signal(int number) const;
    // The exit status once it ends within `limit`; nothing otherwise.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// An X server of our own on a display number nobody uses.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    // Empty when no server could be started.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

// What the screen shows where the window named `name` lies: the whole
// screen as xwd dumps it (through xwdtopnm), cut to the window.
std::optional<machine::RgbImage> capture_window(const std::string& display, const std::string& name,
                                                const ScratchDir& dir);

// xdotool on the display: what it wrote, when it succeeded.
bool xdotool_installed();
std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args);

}  // namespace testing_support
