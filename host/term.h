#pragma once
// The host that shows the machine in a terminal through ncursesw: the text
// page in code page 437 mapped to Unicode with its colours, graphics modes
// drawn by chafa (sixel or kitty images where the terminal answers that it
// shows them, Unicode block symbols otherwise), terminal keys as keyboard
// BIOS pairs. The terminal is put back on every way out: the end of the
// host and every signal that ends the program (terminal_signals.h); Ctrl-Z
// gives it back too, and fg takes it again and draws the screen anew. A tone
// rings the terminal's bell when sound is on.
#include <memory>
#include <string>
#include <vector>

#include "host/term_graphics.h"
#include "machine/host_link.h"
#include "machine/machine.h"

namespace host {

class TermHost : public machine::HostLink {
public:
    // Takes over the controlling terminal (/dev/tty), so that standard output
    // may go elsewhere. Nothing and a one-line reason without a terminal.
    static std::unique_ptr<TermHost> open(std::vector<machine::Key> script, std::string* error);
    ~TermHost() override;
    TermHost(const TermHost&) = delete;
    TermHost& operator=(const TermHost&) = delete;

    // Types as much of the script as the keyboard buffer holds, now.
    void type_ahead(machine::Machine& machine);

    void refresh(machine::Machine& machine) override;
    void wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) override;
    void key_starved(machine::Machine& machine) override;
    void play_tone(const machine::Tone& tone) override;

    TermGraphics graphics() const;

private:
    struct Parts;
    explicit TermHost(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace host
