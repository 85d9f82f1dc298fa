#pragma once
// The mouse pointer service: mouse command strings (switch the pointer on or
// off, show, hide, place, limit, report), parsed and executed, and the
// engine-wide pointer state that outlives calls.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum MouseAction : int16_t {
    action_none = 0,
    action_on = 1,
    action_off = 2,
    action_info = 3,
    action_hide = 4,
    action_show = 5,
};

// The parsed command.
struct MouseCommand {
    int16_t cmd_mode = 0;
    int16_t cmd_action = action_none;
    int16_t cmd_result = 0;
    int16_t cmd_verify = 0;
    int16_t cmd_x = 0;
    int16_t cmd_y = 0;
    int16_t cmd_left = 0;
    int16_t cmd_top = 0;
    int16_t cmd_right = 1023;
    int16_t cmd_bottom = 767;
    int16_t cmd_button = 0;
    bool position_given = false;
    bool limits_given = false;
    bool button_given = false;
    bool mode_given = false;
};

// Characters of a command that are looked at.
constexpr std::size_t mouse_command_span = 128;

// Parses `text` for a screen in `current_mode` and a pointer last switched on
// for `pointer_mode`, applying the end rules (defaults, corrections).
MouseCommand parse_mouse_command(std::string_view text, int16_t current_mode, int16_t pointer_mode);

// Parses and executes; the two-digit code, followed after a successful /IN
// by the report.
std::string mouse_command(std::string_view text);

// The pointer is switched on and visible.
bool mouse_pointer_shown();
// Forgets the pointer (a fresh engine on a fresh machine).
void reset_mouse_state();

// Switches a shown pointer off for the life of the scope and on again at its
// end, so that it is neither drawn over nor read back as part of the screen.
class PointerOffScope {
public:
    PointerOffScope() : was_on_(mouse_pointer_shown()) {
        if (was_on_) mouse_command(" /off ");
    }
    ~PointerOffScope() {
        if (was_on_) mouse_command(" /on ");
    }
    PointerOffScope(const PointerOffScope&) = delete;
    PointerOffScope& operator=(const PointerOffScope&) = delete;

private:
    bool was_on_;
};

}  // namespace engine
