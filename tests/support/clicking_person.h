#pragma once
// A person at the screen for toolkit tests: each time the program waits for
// a key with none waiting, the next step is typed, or clicked (the left
// button pressed and let go over a cell of the 720 x 400 text picture); Esc
// once the steps run out.
#include <deque>
#include <variant>

#include "machine/host_link.h"
#include "machine/machine.h"

namespace testing_support {

struct ClickAt {
    int row = 0;
    int column = 0;
};

using PersonStep = std::variant<machine::Key, ClickAt>;

class ClickingPerson : public machine::HostLink {
public:
    explicit ClickingPerson(std::deque<PersonStep> steps) : steps_(std::move(steps)) {}

    void refresh(machine::Machine&) override {}
    void wait_for_input(machine::Machine&, std::chrono::milliseconds) override {}
    void play_tone(const machine::Tone&) override {}
    void key_starved(machine::Machine& machine) override {
        if (steps_.empty()) {
            machine.keyboard.put({0x1B, 0x01});
            return;
        }
        const PersonStep step = steps_.front();
        steps_.pop_front();
        if (const auto* key = std::get_if<machine::Key>(&step)) {
            machine.keyboard.put(*key);
            return;
        }
        const ClickAt& at = std::get<ClickAt>(step);
        const int x = at.column * 9 + 4;
        const int y = at.row * 16 + 8;
        machine.mouse_event(x, y, 0x01);
        machine.mouse_event(x, y, 0x00);
    }

private:
    std::deque<PersonStep> steps_;
};

}  // namespace testing_support
