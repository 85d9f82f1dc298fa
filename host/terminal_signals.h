#pragma once
// Puts the terminal back whenever a signal takes the screen from the program.
//
// A signal whose default action ends the program (Ctrl-C, kill, a closed ssh
// session, Ctrl-\, a crash, an abort, a timer, a CPU limit, a real-time
// signal): the restoring bytes and the terminal settings saved at the start
// are written from the signal handler (nothing there but write() and
// tcsetattr(), which are safe in a handler), then the signal is raised again
// with its default action, so that the program ends as it would have, with a
// core dump where the signal makes one. SIGPIPE and SIGXFSZ are not among
// them: a write that fails is a write error, never the end of the program.
//
// Ctrl-Z (SIGTSTP) gives the terminal back the same way and stops the
// program; once it is continued (fg, SIGCONT), the host takes the screen back
// at its next poll (`continued`, `take_back`) and draws it anew.
//
// A signal the program was started to ignore (nohup) stays ignored, and a
// program that does not own the terminal (stopped, or in the background)
// leaves it alone.
#include <termios.h>

#include <functional>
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

    // Whether the program has been continued after a stop since the screen
    // was last taken back.
    bool continued() const;
    // Waits until the program has the terminal in the foreground again (a
    // program continued in the background stops there, as any that touches
    // the terminal), then runs `take_over`, which puts the program's modes and
    // screen back, with the signals above held until it is done.
    void take_back(const std::function<void()>& take_over);

    TerminalSignalGuard(const TerminalSignalGuard&) = delete;
    TerminalSignalGuard& operator=(const TerminalSignalGuard&) = delete;
};

}  // namespace host
