#pragma once
// Keys given on the command line (--keys), handed to the keyboard buffer ahead
// of anything a person types.
#include <deque>
#include <vector>

#include "machine/machine.h"

namespace host {

class ScriptedKeys {
public:
    explicit ScriptedKeys(std::vector<machine::Key> keys = {}) : keys_(keys.begin(), keys.end()) {}

    // Types as much of the script as the keyboard buffer holds.
    void type_ahead(machine::Machine& machine);
    // Types the next key, if any is left and the buffer has room.
    bool type_one(machine::Machine& machine);
    bool done() const { return keys_.empty(); }

private:
    std::deque<machine::Key> keys_;
};

}  // namespace host
