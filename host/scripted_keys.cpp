/*
 * Moves script keys into the keyboard buffer in order; a key leaves the queue only once put
 * succeeds.
 */
#include "host/scripted_keys.h"

namespace host {

void ScriptedKeys::type_ahead(machine::Machine& machine) {
    while (type_one(machine)) {
    }
}

bool ScriptedKeys::type_one(machine::Machine& machine) {
    if (keys_.empty() || !machine.keyboard.put(keys_.front())) return false;
    keys_.pop_front();
    return true;
}

}  // namespace host
