/*
 * Emulates a mouse driver: it turns queued host input into a position, button counts and calls to
 * a program's event handler, and answers the program's own requests. Input waits in a queue until
 * service delivers it, and nothing is delivered while a handler runs. Requests and deliveries
 * share the position, limits and hide counter, and a change that can move or hide the pointer is
 * followed by update_text_pointer. On text screens the pointer is an altered cell in the text
 * page; over pictures draw_over paints an arrow into the image it is given.
 */
#include "machine/mouse/mouse_driver.h"

#include <algorithm>

#include "machine/machine.h"
#include "machine/video/text_render.h"

namespace machine {
namespace {

constexpr uint32_t bda_video_mode = 0x449;
// Text modes count eight driver units per character cell.
constexpr int cell_units = 8;

// The arrow the driver draws over graphics pictures: X outline, # inside.
constexpr std::array<const char*, 17> arrow = {
    "X...........",
    "XX..........",
    "X#X.........",
    "X##X........",
    "X###X.......",
    "X####X......",
    "X#####X.....",
    "X######X....",
    "X#######X...",
    "X########X..",
    "X#####XXXXX.",
    "X##X##X.....",
    "X#X.X##X....",
    "XX..X##X....",
    "X....X##X...",
    ".....X##X...",
    "......XX....",
};

struct ModeArea {
    int16_t right;
    int16_t bottom;
};

// The coordinate area the driver gives a BIOS mode at reset.
ModeArea reset_area(uint8_t bios_mode) {
    // Bit 7 is masked off, so 93h counts as 13h.
    switch (bios_mode & 0x7F) {
        case 0x04: case 0x05: case 0x0D: case 0x13: return {319, 199};
        case 0x0F: case 0x10: return {639, 349};
        case 0x11: case 0x12: return {639, 479};
        default: return {639, 199};
    }
}

// The text pointer: the cell's colours inverted, its character kept.
Cell pointer_look(Cell cell) { return Cell{cell.ch, static_cast<uint8_t>((cell.attr & 0x77) ^ 0x77)}; }

// Works on int so that a value beyond 16 bits is clamped before it is narrowed. std::clamp needs
// low <= high, so whatever sets the limits must keep them in order.
int16_t clamp16(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, high)); }

void write_word(Machine& machine, uint32_t address, int16_t value) {
    machine.write16(address, static_cast<uint16_t>(value));
}
int16_t read_word(Machine& machine, uint32_t address) { return static_cast<int16_t>(machine.read16(address)); }

}  // namespace

void MouseDriver::queue(const MouseInput& input) {
    if (queue_.size() >= queue_limit) {
        // Too far behind: the newest movement stands for the queued one.
        if (queue_.back().buttons == input.buttons) {
            queue_.back() = input;
            return;
        }
        // Merging would hide a button change, so the oldest entry makes room instead.
        queue_.pop_front();
    }
    queue_.push_back(input);
}

void MouseDriver::service(Machine& machine) {
    // The handler is program code run through far_call, so service may be reached again from
    // inside it; the queue then waits for the outer loop, which picks the new entries up.
    if (in_handler_) return;
    while (!queue_.empty()) {
        MouseInput input = queue_.front();
        queue_.pop_front();
        if (installed_) deliver(machine, input);
    }
}

void MouseDriver::deliver(Machine& machine, const MouseInput& input) {
    int x = input.x;
    int y = input.y;
    if (machine.shows_text()) {
        // Picture pixel to cell, then to driver units. The division comes before the last factor,
        // so the position lands on the cell's left edge: column 10 gives 80 wherever in the cell
        // the mouse is.
        x = std::clamp(x, 0, video::text_image_width - 1) * TextPage::columns / video::text_image_width * cell_units;
        y = std::clamp(y, 0, video::text_image_height - 1) * TextPage::rows / video::text_image_height * cell_units;
    }
    const int16_t old_x = x_;
    const int16_t old_y = y_;
    move_to(x, y);
    // Compared after clamping, so pushing against a limit is no movement.
    uint16_t conditions = (x_ != old_x || y_ != old_y) ? mouse_moved : 0;
    const uint8_t now = input.buttons & 0x07;
    for (std::size_t b = 0; b < button_count; ++b) {
        const uint8_t bit = static_cast<uint8_t>(1u << b);
        if ((buttons_ & bit) == (now & bit)) continue;
        const bool pressed = (now & bit) != 0;
        ButtonEvent& event = pressed ? presses_[b] : releases_[b];
        event.count = static_cast<uint16_t>(event.count + 1);
        event.x = x_;
        event.y = y_;
        // Two bits per button after the movement bit: button 0 sets bit 1 when pressed and bit 2
        // when released, button 1 sets bits 3 and 4.
        conditions = static_cast<uint16_t>(conditions | 1u << (1 + 2 * b + (pressed ? 0 : 1)));
    }
    // Stored before the handler runs, so its own function 03h call sees the new buttons.
    buttons_ = now;
    update_text_pointer(machine);
    const uint16_t wanted = conditions & handler_mask_;
    if (wanted == 0) return;
    Regs regs;
    regs.ax = wanted;
    regs.bx = buttons_;
    regs.cx = static_cast<uint16_t>(x_);
    regs.dx = static_cast<uint16_t>(y_);
    in_handler_ = true;
    machine.far_call(handler_.segment, handler_.offset, regs);
    in_handler_ = false;
}

void MouseDriver::move_to(int x, int y) {
    x_ = clamp16(x, limits_.left, limits_.right);
    y_ = clamp16(y, limits_.top, limits_.bottom);
}

void MouseDriver::reset(Machine& machine) {
    const ModeArea area = reset_area(machine.read8(bda_video_mode));
    limits_ = Limits{0, area.right, 0, area.bottom};
    // -1 is hidden once, so a single show call brings the pointer up.
    hidden_ = -1;
    x_ = static_cast<int16_t>((area.right + 1) / 2);
    y_ = static_cast<int16_t>((area.bottom + 1) / 2);
    presses_ = {};
    releases_ = {};
    handler_mask_ = 0;
    handler_ = FarAddress{};
    update_text_pointer(machine);
}

void MouseDriver::button_information(const std::array<ButtonEvent, button_count>& events, Regs& regs,
                                     std::array<ButtonEvent, button_count>& reset_events) {
    const uint16_t button = regs.bx;
    regs.ax = buttons_;
    if (button >= button_count) {
        regs.bx = regs.cx = regs.dx = 0;
        return;
    }
    const ButtonEvent event = events[button];
    regs.bx = event.count;
    regs.cx = static_cast<uint16_t>(event.x);
    regs.dx = static_cast<uint16_t>(event.y);
    // Both array parameters name the same array in the calls below, so the count must be read
    // before it is cleared here; the position stays.
    reset_events[button].count = 0;
}

void MouseDriver::call(Machine& machine, Regs& regs) {
    if (!installed_) return;
    switch (regs.ax) {
        case 0x00:  // reset and presence: AX FFFFh, BX buttons
            reset(machine);
            regs.ax = 0xFFFF;
            regs.bx = button_count;
            break;
        case 0x01:  // show the pointer
            // The counter stops at 0, so extra show calls are not saved up, while two hide calls
            // need two show calls.
            if (hidden_ < 0) ++hidden_;
            update_text_pointer(machine);
            break;
        case 0x02:  // hide the pointer
            --hidden_;
            update_text_pointer(machine);
            break;
        case 0x03:  // BX buttons, CX column, DX row
            regs.bx = buttons_;
            regs.cx = static_cast<uint16_t>(x_);
            regs.dx = static_cast<uint16_t>(y_);
            break;
        case 0x04:  // position CX, DX
            move_to(static_cast<int16_t>(regs.cx), static_cast<int16_t>(regs.dx));
            update_text_pointer(machine);
            break;
        case 0x05:  // presses of button BX since the last call
            button_information(presses_, regs, presses_);
            break;
        case 0x06:  // releases of button BX since the last call
            button_information(releases_, regs, releases_);
            break;
        case 0x07:  // horizontal limits CX, DX
        case 0x08: {  // vertical limits CX, DX
            // Compared as signed values and put in order, so CX=639, DX=0 gives 0 to 639, and
            // FFF0h counts as -16.
            const auto low = static_cast<int16_t>(std::min<int16_t>(regs.cx, regs.dx));
            const auto high = static_cast<int16_t>(std::max<int16_t>(regs.cx, regs.dx));
            if (regs.ax == 0x07)
                limits_.left = low, limits_.right = high;
            else
                limits_.top = low, limits_.bottom = high;
            move_to(x_, y_);
            update_text_pointer(machine);
            break;
        }
        case 0x0C:  // event handler ES:DX for the conditions in CX
            // A mask of 0 turns the handler off, since deliver then finds no wanted condition.
            handler_mask_ = regs.cx & mouse_all_events;
            handler_ = FarAddress{regs.es, regs.dx};
            break;
        case 0x15:  // BX bytes of driver state
            regs.bx = state_size;
            break;
        case 0x16:  // save the driver state at ES:DX
            save_state(machine, linear(regs.es, regs.dx));
            break;
        case 0x17:  // restore the driver state from ES:DX
            restore_state(machine, linear(regs.es, regs.dx));
            break;
        default:
            break;
    }
}

void MouseDriver::save_state(Machine& machine, uint32_t address) const {
    // Ten words, 20 bytes. restore_state reads them by position, so a change of order or number
    // has to be made there and covered by state_size as well.
    const int16_t words[] = {x_, y_, limits_.left, limits_.right, limits_.top, limits_.bottom, hidden_,
                             static_cast<int16_t>(handler_mask_), static_cast<int16_t>(handler_.segment),
                             static_cast<int16_t>(handler_.offset)};
    for (std::size_t i = 0; i < std::size(words); ++i) write_word(machine, address + 2 * static_cast<uint32_t>(i), words[i]);
}

void MouseDriver::restore_state(Machine& machine, uint32_t address) {
    auto word = [&](int i) { return read_word(machine, address + 2 * static_cast<uint32_t>(i)); };
    // Limits come before the position, which move_to clamps to them. The words come from program
    // memory, so limits are put in order, the counter is held to 0 or below and the mask is cut to
    // known events.
    limits_.left = std::min(word(2), word(3));
    limits_.right = std::max(word(2), word(3));
    limits_.top = std::min(word(4), word(5));
    limits_.bottom = std::max(word(4), word(5));
    move_to(word(0), word(1));
    hidden_ = std::min<int16_t>(word(6), 0);
    handler_mask_ = static_cast<uint16_t>(word(7)) & mouse_all_events;
    handler_ = FarAddress{static_cast<uint16_t>(word(8)), static_cast<uint16_t>(word(9))};
    update_text_pointer(machine);
}

// Lets a change of screen mode paint or remove the pointer without waiting for input.
void MouseDriver::follow_display(Machine& machine) { update_text_pointer(machine); }

void MouseDriver::update_text_pointer(Machine& machine) {
    // Row first, then column: position 320, 100 gives row 12, column 40. Stays empty when no cell
    // should be painted.
    std::optional<std::pair<int, int>> wanted;
    if (pointer_shown() && machine.shows_text())
        wanted = std::pair{std::clamp(y_ / cell_units, 0, TextPage::rows - 1),
                           std::clamp(x_ / cell_units, 0, TextPage::columns - 1)};
    // At most one cell is painted, so the old one is put back before painted_ is used again. This
    // happens when the pointer changes cell, is hidden or the screen leaves text.
    if (painted_ && (!wanted || *wanted != std::pair{painted_->row, painted_->col})) {
        Cell& cell = machine.text.at(painted_->row, painted_->col);
        // A cell the program has written since keeps what it wrote.
        if (cell.ch == painted_->painted.ch && cell.attr == painted_->painted.attr) cell = painted_->original;
        painted_.reset();
    }
    if (wanted && !painted_) {
        Cell& cell = machine.text.at(wanted->first, wanted->second);
        // The cell is kept as it was for the later restore. Attribute 07h becomes 70h and 1Fh
        // becomes 60h, as the intensity and blink bits are dropped.
        painted_ = PaintedCell{wanted->first, wanted->second, cell, pointer_look(cell)};
        cell = painted_->painted;
    }
}

void MouseDriver::draw_over(RgbImage& picture) const {
    if (!installed_ || !pointer_shown()) return;
    for (std::size_t r = 0; r < arrow.size(); ++r) {
        // The arrow's tip, its top left corner, sits on the position; parts past the picture's
        // edges are skipped.
        const int py = y_ + static_cast<int>(r);
        if (py < 0 || py >= picture.height) continue;
        for (int c = 0; arrow[r][c] != '\0'; ++c) {
            const int px = x_ + c;
            if (px < 0 || px >= picture.width || arrow[r][c] == '.') continue;
            const uint8_t level = arrow[r][c] == '#' ? 255 : 0;
            const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(picture.width) +
                                    static_cast<std::size_t>(px)) * 3;
            if (at + 2 >= picture.rgb.size()) continue;
            picture.rgb[at] = picture.rgb[at + 1] = picture.rgb[at + 2] = level;
        }
    }
}

}  // namespace machine
