// Arbitrary mouse command strings, parsed and executed on a screen in a
// graphics mode, with pointer input delivered between the commands. The
// first byte picks the mode; the rest is commands, one a line. Whatever the
// commands, a parsed position and limits lie on the mode's screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/jobs/entries.h"
#include "engine/jobs/mouse_command.h"
#include "fuzz/fuzz_support.h"
#include "machine/machine.h"

namespace {

constexpr std::size_t longest_input = 2048;
constexpr int16_t modes[] = {41, 18, 42, 51, 71, 19, 16, 3};

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void check_parse(std::string_view command, int16_t mode) {
    const engine::MouseCommand cmd = engine::parse_mouse_command(command, mode, mode);
    if (cmd.mode_given) return;
    check(cmd.cmd_x >= 0 && cmd.cmd_y >= 0 && cmd.cmd_left >= 0 && cmd.cmd_top >= 0);
    check(cmd.cmd_left <= cmd.cmd_right && cmd.cmd_top <= cmd.cmd_bottom);
    check(cmd.cmd_right <= 1023 && cmd.cmd_bottom <= 767);
    check(cmd.cmd_button >= 0 && cmd.cmd_button <= 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzing::FuzzMachine machine;
    static int16_t current_mode = -1;
    if (size == 0 || size > longest_input) return 0;
    const int16_t mode = modes[data[0] % std::size(modes)];
    if (mode != current_mode) {
        engine::QV_MOUSE("/OFF");
        if (mode == 3)
            engine::QV_TEXT("");
        else
            engine::QV_ANY("/GO /M" + std::to_string(mode));
        current_mode = mode;
    }
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    int step = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view command = rest.substr(0, end);
        check_parse(command, mode);
        engine::QV_MOUSE(command);
        // Pointer input from the command's bytes, anywhere on or off the screen.
        machine::Machine& pc = machine::pc();
        const int x = static_cast<int>(command.size()) * 37 - 200 + step * 101;
        const int y = static_cast<int>(command.size()) * 23 - 100 + step * 53;
        pc.mouse_event(x, y, static_cast<uint8_t>(command.empty() ? 0 : command[0]));
        pc.poll();
        ++step;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
