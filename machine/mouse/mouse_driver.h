#pragma once
// The mouse driver (interrupt 33h): the pointer's position within its limits,
// the buttons with their press and release counts, the driver's own pointer
// (a cell of the text page in text modes, an arrow over the picture in
// graphics modes) and the program's event handler, called between two steps
// of the program when queued host input is delivered.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "machine/mouse/native_routines.h"
#include "machine/regs.h"
#include "machine/render.h"
#include "machine/text_page.h"

namespace machine {

class Machine;

// Pointer input from a host, in the pixels of the picture render() shows
// (720 x 400 in text modes); bit 0 left, bit 1 right, bit 2 middle button.
struct MouseInput {
    int x = 0;
    int y = 0;
    uint8_t buttons = 0;
};

// Event handler condition bits (0Ch).
constexpr uint16_t mouse_moved = 0x01;
constexpr uint16_t mouse_all_events = 0x7F;

class MouseDriver {
public:
    static constexpr std::size_t queue_limit = 256;
    static constexpr uint16_t state_size = 32;
    static constexpr int button_count = 3;

    explicit MouseDriver(bool installed) : installed_(installed) {}

    // Without a driver interrupt 33h leaves every register as it was.
    bool installed() const { return installed_; }

    // Input waits here until the program's next poll point.
    void queue(const MouseInput& input);
    bool has_pending() const { return !queue_.empty(); }
    // Delivers the queued input: moves the pointer, counts the buttons and
    // calls the event handler for the conditions in its mask.
    void service(Machine& machine);

    void call(Machine& machine, Regs& regs);

    // The driver's pointer over a graphics picture (text modes show it in the
    // text page instead).
    void draw_over(RgbImage& picture) const;
    // Keeps the text-page pointer in step with the adapter (after a mode set).
    void follow_display(Machine& machine);

    int x() const { return x_; }
    int y() const { return y_; }
    uint8_t buttons() const { return buttons_; }
    bool pointer_shown() const { return hidden_ == 0; }

private:
    struct ButtonEvent {
        uint16_t count = 0;
        int16_t x = 0;
        int16_t y = 0;
    };
    struct Limits {
        int16_t left = 0, right = 639, top = 0, bottom = 199;
    };
    // The text cell the driver painted, and what it held before.
    struct PaintedCell {
        int row = 0;
        int col = 0;
        Cell original;
        Cell painted;
    };

    void reset(Machine& machine);
    void deliver(Machine& machine, const MouseInput& input);
    void move_to(int x, int y);
    void button_information(const std::array<ButtonEvent, button_count>& events, Regs& regs,
                            std::array<ButtonEvent, button_count>& reset_events);
    void save_state(Machine& machine, uint32_t address) const;
    void restore_state(Machine& machine, uint32_t address);
    void update_text_pointer(Machine& machine);

    bool installed_;
    int16_t x_ = 320;
    int16_t y_ = 100;
    uint8_t buttons_ = 0;
    int16_t hidden_ = -1;  // the pointer shows at 0
    Limits limits_;
    std::array<ButtonEvent, button_count> presses_{};
    std::array<ButtonEvent, button_count> releases_{};
    uint16_t handler_mask_ = 0;
    FarAddress handler_{};
    std::deque<MouseInput> queue_;
    std::optional<PaintedCell> painted_;
    bool in_handler_ = false;
};

}  // namespace machine
