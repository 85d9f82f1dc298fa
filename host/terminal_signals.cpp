#include "host/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace host {
namespace {

constexpr std::array<int, 7> guarded_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS};

// The handler runs here, so that a crash by stack overflow still gives the
// terminal back.
constexpr std::size_t handler_stack_size = 64 * 1024;

// What the handler needs, set up before it is installed. A signal handler
// can reach nothing else, so this is the one place kept outside an object.
struct Restore {
    int fd = -1;
    termios settings{};
    std::array<char, 256> bytes{};
    volatile sig_atomic_t length = 0;
    std::array<struct sigaction, guarded_signals.size()> previous{};
    std::array<char, handler_stack_size> handler_stack{};
    stack_t previous_stack{};
};
Restore restore_state;

extern "C" void restore_and_raise(int signal_number) {
    const Restore& state = restore_state;
    auto length = static_cast<std::size_t>(state.length);
    std::size_t done = 0;
    while (done < length) {
        ssize_t written = ::write(state.fd, state.bytes.data() + done, length - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    ::tcsetattr(state.fd, TCSANOW, &state.settings);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    // Pending until the handler returns, then the default action ends the
    // program (a fault that is not pending comes back at its instruction).
    ::raise(signal_number);
}

}  // namespace

TerminalSignalGuard::TerminalSignalGuard(int fd, const termios& saved) {
    restore_state.fd = fd;
    restore_state.settings = saved;
    restore_state.length = 0;
    stack_t handler_stack{};
    handler_stack.ss_sp = restore_state.handler_stack.data();
    handler_stack.ss_size = restore_state.handler_stack.size();
    ::sigaltstack(&handler_stack, &restore_state.previous_stack);
    struct sigaction action {};
    action.sa_handler = restore_and_raise;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : guarded_signals) sigaddset(&action.sa_mask, s);
    for (std::size_t i = 0; i < guarded_signals.size(); ++i) {
        ::sigaction(guarded_signals[i], nullptr, &restore_state.previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (restore_state.previous[i].sa_handler != SIG_IGN) ::sigaction(guarded_signals[i], &action, nullptr);
    }
}

void TerminalSignalGuard::set_restore_bytes(std::string_view restore) {
    restore_state.length = 0;
    std::size_t length = std::min(restore.size(), restore_state.bytes.size() - 1);
    std::memcpy(restore_state.bytes.data(), restore.data(), length);
    restore_state.length = static_cast<sig_atomic_t>(length);
}

TerminalSignalGuard::~TerminalSignalGuard() {
    for (std::size_t i = 0; i < guarded_signals.size(); ++i)
        ::sigaction(guarded_signals[i], &restore_state.previous[i], nullptr);
    ::sigaltstack(&restore_state.previous_stack, nullptr);
}

}  // namespace host
