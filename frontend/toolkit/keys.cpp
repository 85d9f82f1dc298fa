/*
 * Turns the machine's key pairs into single int codes and back, and wraps its keyboard, timer and
 * speaker for the toolkit. wait_key and wait_key_for keep a ClicksAsKeys object alive for the
 * length of the wait and pass the key through taken(), which also settles clicks. clear_keys and
 * drop_repeats remove keys from the buffer directly, without that step.
 */
#include "frontend/toolkit/keys.h"

#include "frontend/toolkit/clicks.h"
#include "machine/machine.h"

namespace frontend::toolkit {

int key_code(machine::Key key) {
    // 0xE0 with a scan code is the grey-key prefix of enhanced keyboards.
    if (key.ascii != 0 && !(key.ascii == 0xE0 && key.scan != 0)) return key.ascii;
    // Up on an enhanced keyboard, 0xE0 with scan 0x48, becomes 256 + 72 = 328; 0xE0 with scan 0
    // has already returned as character 224.
    if (key.scan != 0) return key::extended + key.scan;
    return key::none;
}

machine::Key bios_pair(int code) {
    // Codes outside 1 to 511 give the empty pair; this is how put_key(0) queues an empty key.
    if (code <= 0 || code >= 2 * key::extended) return {};
    if (code >= key::extended) return {0, static_cast<uint8_t>(code - key::extended)};
    auto ascii = static_cast<uint8_t>(code);
    switch (code) {
        case key::backspace: return {ascii, machine::scan::backspace};
        case key::tab: return {ascii, machine::scan::tab};
        case key::enter: return {ascii, machine::scan::enter};
        case key::esc: return {ascii, machine::scan::esc};
        default: break;
    }
    uint8_t scan = code >= 32 && code <= 126 ? machine::scan_code_for(static_cast<char>(code)) : 0;
    return {ascii, scan};
}

namespace {

int taken(machine::Key key) {
    const int code = key_code(key);
    if (code == key::click) take_click();
    return code;
}

}  // namespace

int wait_key() {
    machine::Machine& pc = machine::pc();
    ClicksAsKeys clicks(pc);
    return taken(pc.read_key());
}

int wait_key_to_close() {
    const int key = wait_key();
    // Must follow the wait, since taking the key is what makes it the last key.
    forget_last_key();
    return key;
}

int wait_key_for(uint32_t ticks) {
    machine::Machine& pc = machine::pc();
    ClicksAsKeys clicks(pc);
    if (!pc.wait_ticks_or_key(ticks)) return key::none;
    auto key = pc.keyboard.take();
    return key ? taken(*key) : key::none;
}

int last_key() { return key_code(machine::pc().keyboard.last_key()); }

bool put_key(int code) { return machine::pc().keyboard.put(bios_pair(code)); }

void clear_keys() {
    machine::Machine& pc = machine::pc();
    // Keys the host holds (a terminal's unread input) were typed as well.
    pc.take_host_input();
    // Flushing comes after the host's input was taken in; the other way round, those keys would
    // land in the emptied buffer.
    pc.keyboard.flush();
    forget_clicks();
}

void drop_repeats(int code) {
    machine::Machine& pc = machine::pc();
    // The buffer holds 15 keys: a longer run of repeats waits in the host.
    for (;;) {
        pc.take_host_input();
        bool dropped = false;
        // Peeks before taking, so the first different key stays at the head.
        for (auto key = pc.keyboard.peek(); key && key_code(*key) == code; key = pc.keyboard.peek()) {
            pc.keyboard.take();
            dropped = true;
        }
        // Another round is needed only when repeats were dropped and the buffer ran empty, for
        // then the host may hold more of them.
        if (!dropped || !pc.keyboard.empty()) return;
    }
}

void tone(uint32_t frequency, uint32_t ticks) { machine::pc().tone(frequency, ticks); }

void error_tone() { tone(error_tone_hz, error_tone_ticks); }

void delay_ticks(uint32_t ticks) {
    machine::Machine& pc = machine::pc();
    uint32_t start = pc.timer.ticks();
    while (pc.timer.ticks() - start < ticks) pc.idle();
}

bool delay_ticks_unless_esc(uint32_t ticks) {
    machine::Machine& pc = machine::pc();
    const uint32_t start = pc.timer.ticks();
    // A key ends wait_key_for early, so the time is measured again from start and only the rest is
    // waited: of 18 ticks with a key after 5, 13 remain.
    for (uint32_t waited = 0; waited < ticks; waited = pc.timer.ticks() - start)
        if (wait_key_for(ticks - waited) == key::esc) return true;
    return false;
}

void forget_last_key() { machine::pc().keyboard.forget_last_key(); }

}  // namespace frontend::toolkit
