#pragma once
// The host that shows the machine in an SDL2 window: the text page drawn at
// 720 x 400, graphics modes at their size, both scaled by whole numbers with
// the aspect kept; keys become keyboard BIOS pairs; tones play as a square
// wave. Closing the window (or SIGINT/SIGTERM, which SDL turns into a quit)
// puts Esc into the keyboard buffer and answers every later wait for a key
// with Esc, so that the program ends as a person pressing Esc would end it.
#include <memory>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/scripted_keys.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

class SdlHost : public machine::HostLink {
public:
    // Opens the window; with no display to show it on, SDL's offscreen (or
    // dummy) driver is taken. Nothing and a one-line reason when SDL cannot
    // start at all.
    static std::unique_ptr<SdlHost> open(const std::string& title, std::vector<machine::Key> script,
                                         std::string* error);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Types as much of the script as the keyboard buffer holds, now.
    void type_ahead(machine::Machine& machine);

    void refresh(machine::Machine& machine) override;
    void wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) override;
    void key_starved(machine::Machine& machine) override;
    void play_tone(const machine::Tone& tone) override;

    // The video driver SDL runs on ("x11", "offscreen", ...).
    std::string driver() const;
    // Whether the window was closed.
    bool closed() const;

private:
    struct Parts;
    explicit SdlHost(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace host
