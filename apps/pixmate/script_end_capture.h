#pragma once
// The headless host for pixmate's scripted runs, which also keeps the text
// page as it stood when the program first asked for a key after the script
// had run out: the screen the script led to, before the Esc that every
// starved wait then gets winds the program down.
#include <optional>
#include <string>
#include <vector>

#include "host/headless.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace pixmate_app {

class ScriptEndCapture : public machine::HostLink {
public:
    explicit ScriptEndCapture(std::vector<machine::Key> script) : headless_(std::move(script)) {}

    void type_ahead(machine::Machine& machine) { headless_.type_ahead(machine); }
    void refresh(machine::Machine& machine) override { headless_.refresh(machine); }
    void wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) override {
        headless_.wait_for_input(machine, timeout);
    }
    void key_starved(machine::Machine& machine) override;
    void play_tone(const machine::Tone& tone) override { headless_.play_tone(tone); }

    // The captured page as UTF-8, if the script ever ran out while the program waited.
    const std::optional<std::string>& captured() const { return captured_; }

private:
    host::HeadlessHost headless_;
    std::optional<std::string> captured_;
};

}  // namespace pixmate_app
