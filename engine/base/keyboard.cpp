/*
 * Passes keys from the machine to the engine; esc_pressed peeks before it takes, so keys meant for
 * read_key are not lost.
 */
#include "engine/base/keyboard.h"

#include "machine/key_codes.h"
#include "machine/machine.h"

namespace engine {

bool esc_pressed() {
    machine::Machine& m = machine::pc();
    m.poll();
    auto key = m.keyboard.peek();
    if (!key || key->ascii != machine::character::esc) return false;
    m.keyboard.take();
    return true;
}

KeyPress read_key() {
    machine::Key key = machine::pc().read_key();
    return KeyPress{key.ascii, key.scan};
}

}  // namespace engine
