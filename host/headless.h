#pragma once
// The host that shows nothing: keys come from a script, handed over when the
// program waits; when the script runs out every wait for a key gets Esc, so
// that a run always ends.
#include <string>
#include <vector>

#include "host/scripted_keys.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

class HeadlessHost : public machine::HostLink {
public:
    explicit HeadlessHost(std::vector<machine::Key> script = {});

    // Types as much of the script as the keyboard buffer holds, now.
    void type_ahead(machine::Machine& machine) { script_.type_ahead(machine); }

    void refresh(machine::Machine& machine) override;
    void wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) override;
    void key_starved(machine::Machine& machine) override;
    void play_tone(const machine::Tone& tone) override;

    bool script_done() const { return script_.done(); }

private:
    ScriptedKeys script_;
};

// The text page as UTF-8, one line per row, trailing blanks kept.
std::string text_page_utf8(const machine::TextPage& page);

}  // namespace host
