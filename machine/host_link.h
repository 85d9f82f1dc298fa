#pragma once
// What the machine asks of whoever shows it to a person (the hosts). There is
// one thread of control: the machine calls these at its poll points and waits.
#include <chrono>

namespace machine {

class Machine;
struct Tone;

class HostLink {
public:
    virtual ~HostLink() = default;
    // Take in pending input (keys, mouse) and show the machine's current picture.
    // Called at the program's poll points, at most about 60 times a second.
    virtual void refresh(Machine& machine) = 0;
    // The program has nothing to do until input arrives or `timeout` passes.
    virtual void wait_for_input(Machine& machine, std::chrono::milliseconds timeout) = 0;
    // The program reads a key and none is waiting: the host may supply one (a
    // scripted host with an empty script gives Esc so that every run ends).
    virtual void key_starved(Machine& machine) = 0;
    // Sound a tone; the machine itself waits its length.
    virtual void play_tone(const Tone& tone) = 0;
};

}  // namespace machine
