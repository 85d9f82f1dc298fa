#include "host/terminal_signals.h"

#include "machine/dos/process_group.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Every signal whose default action ends the program (signal(7): Term and
// Core) but SIGPIPE and SIGXFSZ, which the machine ignores; the real-time
// signals join them when the guard starts, their range being known only then.
constexpr std::array ending_signals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                    SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                    SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The handler runs here, so that a crash by stack overflow still gives the
// terminal back.
constexpr std::size_t handler_stack_size = 64 * 1024;

// What the handlers need, set up before they are installed. A signal handler
// can reach nothing else, so this is the one place kept outside an object.
struct Restore {
    int fd = -1;
    termios settings{};
    std::array<char, 256> bytes{};
    volatile sig_atomic_t length = 0;
    // Set when a stop has given the terminal back, cleared once the host has
    // taken it again.
    volatile sig_atomic_t given_back = 0;
    volatile sig_atomic_t continued = 0;
    // The signals given a handler here.
    sigset_t handled{};
    std::array<struct sigaction, NSIG> previous{};
    std::array<char, handler_stack_size> handler_stack{};
    stack_t previous_stack{};
};
Restore restore_state;

// Whether the screen is the program's to give back: not given back already,
// and the program is in the foreground (one in the background that set the
// terminal's modes would be stopped by SIGTTOU instead of ending).
bool owns_screen(const Restore& state) {
    if (state.given_back) return false;
    const pid_t foreground = ::tcgetpgrp(state.fd);
    return foreground == -1 || foreground == ::getpgrp();
}

void give_back(const Restore& state) {
    auto length = static_cast<std::size_t>(state.length);
    std::size_t done = 0;
    while (done < length) {
        ssize_t written = ::write(state.fd, state.bytes.data() + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    ::tcsetattr(state.fd, TCSANOW, &state.settings);
}

void set_default_action(int signal_number) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
}

void install(int signal_number);

extern "C" void give_back_and_end(int signal_number) {
    // A spooler holding a half job must not outlive the program to submit it.
    machine::dos::kill_held_groups();
    if (owns_screen(restore_state)) give_back(restore_state);
    set_default_action(signal_number);
    // Pending until the handler returns, then the default action ends the
    // program (a fault that is not pending comes back at its instruction).
    ::raise(signal_number);
}

extern "C" void give_back_and_stop(int) {
    const int saved_errno = errno;
    Restore& state = restore_state;
    if (owns_screen(state)) {
        give_back(state);
        state.given_back = 1;
    }
    set_default_action(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    // The program stops here until it is continued.
    ::raise(SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    install(SIGTSTP);
    state.continued = 1;
    errno = saved_errno;
}

extern "C" void note_continued(int) { restore_state.continued = 1; }

void install(int signal_number) {
    struct sigaction action {};
    action.sa_handler = signal_number == SIGTSTP   ? give_back_and_stop
                        : signal_number == SIGCONT ? note_continued
                                                   : give_back_and_end;
    // A read or a write under way goes on after a stop.
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    action.sa_mask = restore_state.handled;
    ::sigaction(signal_number, &action, nullptr);
}

// Calls `each` with every signal the guard looks after.
template <typename Each>
void for_each_guarded_signal(Each each) {
    for (int s : ending_signals) each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
    each(SIGTSTP);
    each(SIGCONT);
}

// The guarded signals held back for a scope, in this thread.
class HeldSignals {
public:
    HeldSignals() { ::pthread_sigmask(SIG_BLOCK, &restore_state.handled, &previous_); }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

TerminalSignalGuard::TerminalSignalGuard(int fd, const termios& saved) {
    restore_state.fd = fd;
    restore_state.settings = saved;
    restore_state.length = 0;
    restore_state.given_back = 0;
    restore_state.continued = 0;
    stack_t handler_stack{};
    handler_stack.ss_sp = restore_state.handler_stack.data();
    handler_stack.ss_size = restore_state.handler_stack.size();
    ::sigaltstack(&handler_stack, &restore_state.previous_stack);
    sigemptyset(&restore_state.handled);
    for_each_guarded_signal([](int s) {
        ::sigaction(s, nullptr, &restore_state.previous[s]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (restore_state.previous[s].sa_handler != SIG_IGN) sigaddset(&restore_state.handled, s);
    });
    for_each_guarded_signal([](int s) {
        if (sigismember(&restore_state.handled, s)) install(s);
    });
}

void TerminalSignalGuard::set_restore_bytes(std::string_view restore) {
    restore_state.length = 0;
    std::size_t length = std::min(restore.size(), restore_state.bytes.size() - 1);
    std::memcpy(restore_state.bytes.data(), restore.data(), length);
    restore_state.length = static_cast<sig_atomic_t>(length);
}

bool TerminalSignalGuard::continued() const { return restore_state.continued != 0; }

void TerminalSignalGuard::take_back(const std::function<void()>& take_over) {
    // Setting the terminal's modes, even to what they are, stops a program in
    // the background (SIGTTOU) until it is brought to the foreground.
    termios current{};
    if (::tcgetattr(restore_state.fd, &current) == 0) ::tcsetattr(restore_state.fd, TCSANOW, &current);
    HeldSignals held;
    restore_state.continued = 0;
    take_over();
    restore_state.given_back = 0;
}

TerminalSignalGuard::~TerminalSignalGuard() {
    for_each_guarded_signal([](int s) {
        if (sigismember(&restore_state.handled, s)) ::sigaction(s, &restore_state.previous[s], nullptr);
    });
    ::sigaltstack(&restore_state.previous_stack, nullptr);
}

}  // namespace host
