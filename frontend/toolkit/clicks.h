#pragma once
// Left clicks on the text page, through the mouse driver: while the toolkit
// waits for a key in a text mode, a press of the left button puts the key
// key::click into the keyboard buffer, and last_click() tells the cell it
// fell on. The browser and the menu act on it as their keys would; anywhere
// else it is one more key ("press any key").
#include <optional>
#include <span>

#include "machine/machine.h"

namespace frontend::toolkit {

struct CellClick {
    int row = -1;
    int column = -1;
    friend bool operator==(const CellClick&, const CellClick&) = default;
};

// A label on the screen that acts as its key when clicked; columns `left`
// to `right`, both inclusive.
struct ClickableKey {
    int row = 0;
    int left = 0;
    int right = 0;
    int key = 0;
};

// The cell of the click that wait_key() last answered key::click for; (-1,
// -1) when its cell was lost.
CellClick last_click();

// The key whose label holds the cell.
std::optional<int> clicked_key(std::span<const ClickableKey> keys, CellClick click);

// While an object of this lives, the driver hands left presses to the
// toolkit (its event handler); none is set afterwards. Nothing without a
// mouse driver.
class ClicksAsKeys {
public:
    explicit ClicksAsKeys(machine::Machine& pc);
    ~ClicksAsKeys();
    ClicksAsKeys(const ClicksAsKeys&) = delete;
    ClicksAsKeys& operator=(const ClicksAsKeys&) = delete;

private:
    machine::Machine& pc_;
    machine::FarAddress handler_{};
};

// For the key readers: key::click was taken from the buffer, and the
// buffer was emptied.
void take_click();
void forget_clicks();

}  // namespace frontend::toolkit
