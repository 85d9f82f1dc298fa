#pragma once
// The software mouse pointer: an arrow of 16 x 20 pixels, a dark outline
// around a bright inside, drawn over a saved copy of the screen under it in
// the planar, 256-colour, 15-bit and 24-bit modes.
#include <cstdint>

#include "engine/base/blocks.h"

namespace engine {

constexpr int pointer_width = 16;
constexpr int pointer_height = 20;

// Pixel values of the two masks, in the screen's format (a colour index, a
// 15-bit word, or one byte for all three components).
struct PointerColours {
    uint16_t outline = 0;
    uint16_t fill = 0;
};

// True for the modes the engine draws the pointer in itself.
bool has_software_pointer(int16_t mode);
// The darkest and the brightest colour the screen of `mode` shows.
PointerColours choose_pointer_colours(int16_t mode);

class SoftwarePointer {
public:
    // Obtains the save and work areas; false (nothing held) when they cannot
    // be had or the mode has no software pointer.
    bool open(int16_t mode, PointerColours colours);
    void close();
    bool is_open() const { return save_area_ != nullptr; }

    // Saves the screen under the pointer at column x, row y and draws it; the
    // parts off the screen are left out.
    void draw(int16_t x, int16_t y);
    // Puts back what the last draw saved.
    void erase();

private:
    struct Placement {
        int16_t x, y;           // the arrow's top left corner
        int16_t left, right;    // columns on the screen
    };
    void paint_packed(const Placement& at);
    void paint_planar(const Placement& at);

    int16_t mode_ = 0;
    PointerColours colours_{};
    BlockBuffer save_area_;
    BlockBuffer work_area_;
    Placement drawn_{};
    bool is_drawn_ = false;
};

}  // namespace engine
