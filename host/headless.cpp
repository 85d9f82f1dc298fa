#include "host/headless.h"

#include "host/cp437.h"

namespace host {

HeadlessHost::HeadlessHost(std::vector<machine::Key> script) : script_(std::move(script)) {}

// Keys arrive only when the program waits, so a scripted run does the same
// thing every time whatever the speed of the machine.
void HeadlessHost::refresh(machine::Machine&) {}

void HeadlessHost::wait_for_input(machine::Machine& machine, std::chrono::milliseconds) {
    if (machine.keyboard.empty()) script_.type_one(machine);
}

void HeadlessHost::key_starved(machine::Machine& machine) {
    if (script_.type_one(machine)) return;
    machine.keyboard.put(machine::Key{0x1B, 0x01});
}

void HeadlessHost::play_tone(const machine::Tone&) {}

std::string text_page_utf8(const machine::TextPage& page) {
    std::string out;
    for (int row = 0; row < machine::TextPage::rows; ++row) {
        for (int col = 0; col < machine::TextPage::columns; ++col)
            append_utf8(out, cp437_to_unicode(page.at(row, col).ch));
        out += '\n';
    }
    return out;
}

}  // namespace host
