#pragma once
// Puts the terminal back when a signal ends the program while the screen is
// taken over (Ctrl-C, kill, a closed ssh session, Ctrl-\, a crash or an
// abort): the restoring bytes and the terminal settings saved at the start
// are written from the signal handler (nothing there but write() and
// tcsetattr(), which are safe in a handler), then the signal is raised again
// with its default action so that the program ends as it would have, with a
// core dump where the signal makes one.
#include <termios.h>

#include <string_view>

namespace host {

class TerminalSignalGuard {
public:
    // One guard at a time. Installed before the terminal library starts, so
    // that it keeps its hands off these signals.
    TerminalSignalGuard(int fd, const termios& saved);
    ~TerminalSignalGuard();
    // The bytes that undo the screen's take-over (cut to 255 bytes).
    void set_restore_bytes(std::string_view restore);
    TerminalSignalGuard(const TerminalSignalGuard&) = delete;
    TerminalSignalGuard& operator=(const TerminalSignalGuard&) = delete;
};

}  // namespace host
