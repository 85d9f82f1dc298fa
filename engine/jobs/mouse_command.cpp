/*
 * Parses a mouse command string, runs it against one shared pointer state and answers with a
 * two-digit code. In modes where the driver draws its own pointer, showing and hiding go to the
 * driver and its button counters are read for the report. In other modes a software pointer is
 * drawn here, and a handler called by the driver moves it and records button events. /ON has to
 * come first: the other actions, a position and limits answer rc_no_pointer while nothing is
 * installed.
 */
#include "engine/jobs/mouse_command.h"

#include <algorithm>
#include <optional>

#include "engine/base/engine_state.h"
#include "engine/base/result_codes.h"
#include "engine/jobs/command_parser.h"
#include "engine/jobs/mouse_driver_calls.h"
#include "engine/display/mode_table.h"
#include "engine/display/mouse_pointer.h"
#include "machine/ascii.h"
#include "machine/machine.h"

namespace engine {
namespace {

// What the parser knows of a mode's screen.
struct PointerGeometry {
    int16_t largest_column;
    int16_t largest_row;
    int16_t default_column;
    int16_t default_row;
};

// Columns and rows 0 to the area's size less one, the pointer placed at its centre.
std::optional<PointerGeometry> pointer_geometry(int16_t mode) {
    const ModeDescriptor* descriptor = mode_descriptor(mode);
    // A width of 0 counts as no pointer area; otherwise the largest column would be -1 and the
    // clamp in apply_end_rules would have its upper end below its lower one.
    if (!descriptor || descriptor->pointer_area.width == 0) return std::nullopt;
    const ModePointerArea area = descriptor->pointer_area;
    // An area of 640 by 480 gives 639 and 479 as the largest column and row, and 319, 239 as the
    // default place.
    return PointerGeometry{static_cast<int16_t>(area.width - 1), static_cast<int16_t>(area.height - 1),
                           static_cast<int16_t>(area.width / 2 - 1), static_cast<int16_t>(area.height / 2 - 1)};
}

// The modes in which the driver draws its own pointer.
bool is_driver_pointer_mode(int16_t mode) { return has_driver_pointer(mode); }

// The modes a driver does not know: it is reset as if in graphics mode 10h.
bool needs_graphics_reset(int16_t mode) {
    return is_super_vga_mode(mode);
}

constexpr int button_count = 3;
// Bits 0 to 6: movement, then a press and a release bit for each of the three buttons, as
// movement_handler tests them.
constexpr uint16_t handler_mask = 0x7F;

// The events of one button in one direction. report() clears the count, while x and y keep the
// place of the latest event.
struct ButtonRecord {
    uint16_t count = 0;
    int16_t x = 0;
    int16_t y = 0;
};

// Shared by the commands and the movement handler. A shown pointer is also an installed one:
// switch_on sets installed before showing, and switch_off clears both.
struct MouseState {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t buttons = 0;
    bool shown = false;
    bool installed = false;
    // Indexes presses and releases, so it must stay within 0 to 2; where it is set from a command,
    // a larger number becomes 0.
    int16_t report_button = 0;
    std::array<ButtonRecord, button_count> presses{};
    std::array<ButtonRecord, button_count> releases{};
    bool suspended = false;  // /HI has hidden the software pointer
    int16_t mode = default_view_mode;
    int16_t pointer_mode = default_view_mode;  // of the last /ON
    bool driver_pointer = false;
    SoftwarePointer pointer;
    uint16_t driver_state_segment = 0;  // the driver's state from before /ON
    machine::FarAddress handler{};
};

// The handler is called with registers only, so it too finds the pointer's state through here.
MouseState& state() {
    return engine_part<MouseState>();
}

// ---- parsing

char letter_at(std::string_view text, std::size_t at) { return at < text.size() ? machine::ascii_upper(text[at]) : '\0'; }

// substr throws for a start beyond the end, hence the min; "/X" at the end of the text reads its
// number from an empty string.
int16_t number_at(std::string_view text, std::size_t at) { return read_number(text.substr(std::min(at, text.size()))); }

// The first correction's code stays, but rc_switch gives way to it: a corrected value outranks an
// unknown switch.
void correct(MouseCommand& cmd, int16_t code) {
    if (cmd.cmd_result == 0 || cmd.cmd_result == rc_switch) cmd.cmd_result = code;
}

// Defaults and corrections once the mode is known. Each value is corrected on
// its own; the code is that of the first correction.
void apply_end_rules(MouseCommand& cmd, bool x_given, bool y_given, const PointerGeometry& g) {
    // Each coordinate has its own default, so "/X10" alone on a 640 by 480 area means column 10
    // and row 239, not the pointer's present row.
    if (!x_given) cmd.cmd_x = g.default_column;
    if (!y_given) cmd.cmd_y = g.default_row;
    int16_t code = 0;
    auto note = [&code](int16_t c) {
        if (code == 0) code = c;
    };
    // Limits beyond the screen's edge are cut without a code, because the default right and bottom
    // of 1023 and 767 pass through here as well.
    cmd.cmd_left = std::max<int16_t>(cmd.cmd_left, 0);
    cmd.cmd_top = std::max<int16_t>(cmd.cmd_top, 0);
    cmd.cmd_right = std::min(cmd.cmd_right, g.largest_column);
    // Tested before the left limit is put right, so that one off the screen is reported. With
    // columns 0 to 639 and left 700, right is cut to 639, lies below 700 and gives rc_win_right;
    // only then does left become 0.
    if (cmd.cmd_right < cmd.cmd_left) {
        cmd.cmd_right = g.largest_column;
        note(rc_win_right);
    }
    if (cmd.cmd_left > g.largest_column) cmd.cmd_left = 0;
    cmd.cmd_bottom = std::min(cmd.cmd_bottom, g.largest_row);
    if (cmd.cmd_bottom < cmd.cmd_top) {
        cmd.cmd_bottom = g.largest_row;
        note(rc_win_bottom);
    }
    if (cmd.cmd_top > g.largest_row) cmd.cmd_top = 0;
    if (cmd.cmd_x > g.largest_column || cmd.cmd_x < 0) {
        cmd.cmd_x = std::clamp<int16_t>(cmd.cmd_x, 0, g.largest_column);
        note(rc_mouse_col);
    }
    if (cmd.cmd_y > g.largest_row || cmd.cmd_y < 0) {
        cmd.cmd_y = std::clamp<int16_t>(cmd.cmd_y, 0, g.largest_row);
        note(rc_mouse_row);
    }
    // Overwrites an rc_switch from the parser; without a correction the parser's code stays.
    if (code != 0) cmd.cmd_result = code;
}

// ---- the pointer

void draw_software_pointer(MouseState& s) {
    if (!s.driver_pointer) s.pointer.draw(s.x, s.y);
}

// Like the drawing, this does nothing for a driver pointer, so callers need not ask which kind is
// in use.
void erase_software_pointer(MouseState& s) {
    if (!s.driver_pointer) s.pointer.erase();
}

// Called by the driver between two steps of the engine.
void movement_handler(uint16_t events, uint16_t buttons_down, int16_t x, int16_t y) {
    MouseState& s = state();
    // The handler is attached before switch_on has finished; until installed is set its calls
    // change nothing.
    if (!s.installed || s.driver_pointer) return;
    s.buttons = buttons_down;
    // While suspended, movement leaves the recorded place alone, so /SH draws the pointer where it
    // was hidden unless a command has placed it since. Buttons and their events are still
    // recorded.
    if (!s.suspended && (x != s.x || y != s.y)) {
        if (s.shown) erase_software_pointer(s);
        s.x = x;
        s.y = y;
        if (s.shown) draw_software_pointer(s);
    }
    for (int b = 0; b < button_count; ++b) {
        for (bool press : {true, false}) {
            // Button b has its press at bit 1 + 2b and its release one higher: button 0 uses bits
            // 1 and 2, button 2 uses bits 5 and 6.
            if (!(events & (1u << (1 + 2 * b + (press ? 0 : 1))))) continue;
            ButtonRecord& record = press ? s.presses[static_cast<std::size_t>(b)] : s.releases[static_cast<std::size_t>(b)];
            ++record.count;
            record.x = x;
            record.y = y;
        }
    }
}

// The old image is erased before x and y change and drawn again once the new place is known; a
// hidden pointer only has its place updated.
void place_pointer(MouseState& s, int16_t x, int16_t y) {
    if (s.shown) erase_software_pointer(s);
    mouse_set_position(x, y);
    // The driver keeps the pointer within its limits: draw it where it is.
    const DriverPosition at = mouse_position();
    s.x = at.x;
    s.y = at.y;
    if (s.shown) draw_software_pointer(s);
}

// New limits can push the pointer: at column 500 with a right limit of 299 the driver may report
// 299, and the drawn pointer has to follow.
void set_limits(MouseState& s, const MouseCommand& cmd) {
    mouse_horizontal_limits(cmd.cmd_left, cmd.cmd_right);
    mouse_vertical_limits(cmd.cmd_top, cmd.cmd_bottom);
    const DriverPosition at = mouse_position();
    if (at.x != s.x || at.y != s.y) place_pointer(s, at.x, at.y);
}

void show_pointer(MouseState& s) {
    // The driver counts its hide calls, so a repeated show or hide must not reach it, or one /SH
    // would no longer undo one /HI.
    if (s.shown) return;
    if (s.driver_pointer) {
        mouse_show();
    } else {
        s.pointer.draw(s.x, s.y);
        s.suspended = false;
    }
    s.shown = true;
}

void hide_pointer(MouseState& s) {
    if (!s.shown) return;
    if (s.driver_pointer) {
        mouse_hide();
    } else {
        // Set before the erase, as show_pointer clears it only after drawing, so that the handler
        // does not move a pointer that is off the screen.
        s.suspended = true;
        s.pointer.erase();
    }
    s.shown = false;
}

// Also cleans up a half-finished installation, as the handler and the segment are given back only
// if present. An attached handler must be detached from the driver first, because its routine is
// removed here.
void release_software_pointer(MouseState& s) {
    if (s.handler != machine::FarAddress{}) remove_mouse_handler(s.handler);
    s.handler = machine::FarAddress{};
    if (s.driver_state_segment != 0) machine::pc().dos_free(s.driver_state_segment);
    s.driver_state_segment = 0;
    s.pointer.close();
}

// The software pointer's buffers, the driver state and the handler; 80 when
// any is missing (nothing is then held).
int16_t install_software_pointer(MouseState& s, int16_t mode) {
    if (!s.pointer.open(mode, choose_pointer_colours(mode))) return rc_memory;
    // A second reset after the one in switch_on; it comes before the state is saved, so the saved
    // state already reflects it.
    if (needs_graphics_reset(mode)) mouse_reset_for_graphics();
    const uint16_t size = mouse_state_size();
    // DOS allocates in paragraphs of 16 bytes, so the size is rounded up: 300 bytes take 19
    // paragraphs. A size of 0 allocates nothing and ends in rc_memory below.
    s.driver_state_segment = size == 0 ? 0 : machine::pc().dos_alloc(static_cast<uint16_t>((size + 15) / 16));
    if (s.driver_state_segment != 0) {
        mouse_save_state(s.driver_state_segment);
        s.handler = place_mouse_handler(movement_handler);
    }
    if (s.driver_state_segment == 0 || s.handler == machine::FarAddress{}) {
        release_software_pointer(s);
        return rc_memory;
    }
    // Attached last, when the buffers and the saved state exist and no failure can follow.
    mouse_set_handler(handler_mask, s.handler);
    return rc_ok;
}

int16_t switch_on(MouseState& s, const MouseCommand& cmd) {
    // A second /ON keeps the installed pointer and its counters; mouse_command still applies a
    // position or limits that came with it.
    if (s.installed) return rc_ok;
    const int16_t mode = cmd.cmd_mode;
    const bool driver_pointer = is_driver_pointer_mode(mode);
    // A mode the pointer cannot be drawn in gets none.
    if (!driver_pointer && (!has_software_pointer(mode) || !pointer_geometry(mode))) return rc_no_pointer;
    if (!mouse_reset()) return rc_no_pointer;
    s.driver_pointer = driver_pointer;
    if (!driver_pointer) {
        const int16_t code = install_software_pointer(s, mode);
        if (code != rc_ok) return code;
    }
    s.installed = true;
    s.shown = false;
    s.suspended = false;
    s.presses = {};
    s.releases = {};
    s.report_button = cmd.cmd_button > 2 ? 0 : cmd.cmd_button;
    // Limits go first, so that the driver holds the starting place within them.
    mouse_horizontal_limits(cmd.cmd_left, cmd.cmd_right);
    mouse_vertical_limits(cmd.cmd_top, cmd.cmd_bottom);
    // The pointer is not yet shown, so this only sets and records the place; show_pointer then
    // draws it once.
    place_pointer(s, cmd.cmd_x, cmd.cmd_y);
    show_pointer(s);
    return rc_ok;
}

// For a software pointer the order matters: the driver lets go of the handler before its routine
// is removed, and the saved state is restored before its segment is freed.
void switch_off(MouseState& s) {
    if (s.driver_pointer) {
        mouse_hide();
    } else {
        if (s.shown) s.pointer.erase();
        mouse_set_handler(0, machine::FarAddress{});
        if (s.driver_state_segment != 0) mouse_restore_state(s.driver_state_segment);
        release_software_pointer(s);
    }
    s.installed = false;
    s.shown = false;
    s.suspended = false;
}

std::string field(long value, int width) { return zero_padded(value, width) + " "; }

std::string report(MouseState& s) {
    const auto b = static_cast<std::size_t>(s.report_button);
    if (s.driver_pointer) {
        // No handler runs for a driver pointer, so its events, place and buttons are fetched now.
        // The driver restarts its own counts when they are read.
        const DriverButtonEvents pressed = mouse_presses(s.report_button);
        const DriverButtonEvents released = mouse_releases(s.report_button);
        s.presses[b] = ButtonRecord{pressed.count, pressed.x, pressed.y};
        s.releases[b] = ButtonRecord{released.count, released.x, released.y};
        const DriverPosition at = mouse_position();
        s.x = at.x;
        s.y = at.y;
        s.buttons = at.buttons;
    }
    const ButtonRecord press = s.presses[b];
    const ButtonRecord release = s.releases[b];
    std::string text = " " + field(s.x, 4) + field(s.y, 4) + field(s.buttons, 2) + field(press.x, 4) +
                       field(press.y, 4) + field(release.x, 4) + field(release.y, 4) + field(press.count, 2) +
                       field(release.count, 2) + field(s.pointer_mode, 2) + field(s.shown ? 1 : 0, 1);
    // The next report then counts from this one, while the places of the last press and release
    // remain.
    s.presses[b].count = 0;
    s.releases[b].count = 0;
    return text;
}

}  // namespace

// Scans for slashes and ignores text between switches. After each switch it skips to the next
// space, so "/X10/Y20" sets only the column. Letters are compared in upper case, and of several
// actions the last one wins.
MouseCommand parse_mouse_command(std::string_view text, int16_t current_mode, int16_t pointer_mode) {
    MouseCommand cmd;
    text = text.substr(0, std::min(text.size(), mouse_command_span));
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    bool x_given = false;
    bool y_given = false;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '/') {
            ++at;
            continue;
        }
        ++at;
        if (at >= text.size()) break;
        const char second = letter_at(text, at + 1);
        bool known = true;
        switch (letter_at(text, at)) {
            case 'B':
                known = second == 'T' && letter_at(text, at + 2) == 'N';
                if (known) cmd.cmd_button = number_at(text, at + 3), cmd.button_given = true;
                break;
            case 'H': known = second == 'I'; if (known) cmd.cmd_action = action_hide; break;
            case 'I': known = second == 'N'; if (known) cmd.cmd_action = action_info; break;
            case 'M': cmd.cmd_mode = number_at(text, at + 1), cmd.mode_given = true; break;
            case 'O':
                known = second == 'F' || second == 'N';
                if (known) cmd.cmd_action = second == 'F' ? action_off : action_on;
                break;
            case 'S': known = second == 'H'; if (known) cmd.cmd_action = action_show; break;
            case 'V': cmd.cmd_verify = 1; break;
            case 'W': {
                int16_t* limit = second == 'B' ? &cmd.cmd_bottom : second == 'L' ? &cmd.cmd_left
                               : second == 'R' ? &cmd.cmd_right : second == 'T' ? &cmd.cmd_top : nullptr;
                known = limit != nullptr;
                if (known) *limit = number_at(text, at + 2), cmd.limits_given = true;
                break;
            }
            case 'X': cmd.cmd_x = number_at(text, at + 1), x_given = true; break;
            case 'Y': cmd.cmd_y = number_at(text, at + 1), y_given = true; break;
            default: known = false; break;
        }
        if (!known) cmd.cmd_result = rc_switch;
        while (at < text.size() && text[at] != ' ') ++at;
    }
    cmd.position_given = x_given || y_given;
    // /ON is meant for the screen as it is now; other actions concern the mode of the last /ON,
    // whose geometry their values must fit.
    if (!cmd.mode_given) cmd.cmd_mode = cmd.cmd_action == action_on ? current_mode : pointer_mode;
    // Without a geometry the values stay as given, uncorrected; switch_on refuses such a mode
    // unless the driver draws the pointer.
    if (const auto geometry = pointer_geometry(cmd.cmd_mode)) {
        apply_end_rules(cmd, x_given, y_given, *geometry);
    }
    // Buttons 3 to 7 pass without a code, though the report then uses button 0.
    if (cmd.button_given && (cmd.cmd_button > 7 || cmd.cmd_button < 0)) {
        cmd.cmd_button = 0;
        correct(cmd, rc_mouse_button);
    }
    return cmd;
}

std::string mouse_command(std::string_view text) {
    MouseState& s = state();
    const MouseCommand cmd = parse_mouse_command(text, engine_state().current_mode, s.pointer_mode);
    // Recorded before the verify test and before switching on, so the mode counts for later
    // commands even if this /ON fails.
    if (cmd.cmd_action == action_on) s.pointer_mode = cmd.cmd_mode;
    // With /V a faulty command does nothing; without it the corrected values are carried out and
    // the code is still returned.
    if (cmd.cmd_result != 0 && cmd.cmd_verify) return two_digit(cmd.cmd_result);

    s.mode = cmd.cmd_mode;
    int16_t result = cmd.cmd_result;
    // A failure while executing replaces the parser's code, but success does not erase it.
    auto fail = [&result](int16_t code) {
        if (code != rc_ok) result = code;
    };
    std::string info;
    switch (cmd.cmd_action) {
        case action_on: fail(switch_on(s, cmd)); break;
        case action_off:
            if (s.installed) switch_off(s); else fail(rc_no_pointer);
            break;
        case action_info:
            if (s.installed) info = report(s); else fail(rc_no_pointer);
            break;
        case action_hide:
            if (s.installed) hide_pointer(s); else fail(rc_no_pointer);
            break;
        case action_show:
            if (s.installed) show_pointer(s); else fail(rc_no_pointer);
            break;
        default: break;
    }
    if (cmd.position_given) {
        if (s.installed) place_pointer(s, cmd.cmd_x, cmd.cmd_y); else fail(rc_no_pointer);
    }
    if (cmd.limits_given) {
        if (s.installed) set_limits(s, cmd); else fail(rc_no_pointer);
    }
    // Comes after the report, so a /BTN given together with /IN takes effect from the next report
    // on.
    if (cmd.button_given) s.report_button = cmd.cmd_button > 2 ? 0 : cmd.cmd_button;
    std::string answer = two_digit(result);
    if (cmd.cmd_action == action_info && result == rc_ok) answer += info;
    return answer;
}

// PointerOffScope asks this to decide whether to switch the pointer off and later on again.
bool mouse_pointer_shown() { return state().installed && state().shown; }

// The handler and the driver state belonged to a machine that is gone: they
// are forgotten without calling it.
void reset_mouse_state() { state() = MouseState{}; }

}  // namespace engine
