#include "machine/dos/process_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "machine/dos/unique_fd.h"

namespace machine::dos {

namespace {

constexpr int group_poll_ms = 10;

// From /proc/PID/stat: the state and the process group, which follow the
// command name in its parentheses (a name may hold blanks and parentheses).
struct ProcessStat {
    char state = 0;
    pid_t group = -1;
};

bool read_stat(const char* pid, ProcessStat* stat) {
    char path[64];
    if (std::snprintf(path, sizeof path, "/proc/%s/stat", pid) >= static_cast<int>(sizeof path)) return false;
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;  // ended meanwhile
    char text[512];
    ssize_t n = ::read(fd.get(), text, sizeof text);
    if (n <= 0) return false;
    std::string_view line(text, static_cast<std::size_t>(n));
    std::size_t name_end = line.rfind(')');
    // ") S PPID PGRP ..."
    if (name_end == std::string_view::npos || line.size() < name_end + 4) return false;
    stat->state = line[name_end + 2];
    std::string_view rest = line.substr(name_end + 4);
    std::size_t parent_end = rest.find(' ');
    if (parent_end == std::string_view::npos) return false;
    rest = rest.substr(parent_end + 1);
    pid_t group = -1;
    auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), group);
    if (parsed.ec != std::errc{}) return false;
    stat->group = group;
    return true;
}

bool is_pid(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

void reap(pid_t leader, int* status) {
    int wait_status = 0;
    pid_t got = -1;
    do got = ::waitpid(leader, &wait_status, 0);
    while (got < 0 && errno == EINTR);
    if (got == leader && status) *status = wait_status;
}

}  // namespace

bool group_is_running(pid_t group) {
    if (group <= 0) return false;
    if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
    // Members that ended but wait for their reaper still answer a signal.
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return true;  // cannot tell: taken as running
    bool running = false;
    while (!running) {
        const dirent* entry = ::readdir(proc.get());
        if (!entry) break;
        if (!is_pid(entry->d_name)) continue;
        ProcessStat stat;
        running = read_stat(entry->d_name, &stat) && stat.group == group && stat.state != 'Z' && stat.state != 'X';
    }
    return running;
}

namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Read by the signal handler, which can reach nothing else.
std::array<std::atomic<pid_t>, 16> held_groups{};

extern "C" void kill_held_groups_and_raise(int signal_number) {
    kill_held_groups();
    // Reset to the default on entry (SA_RESETHAND): pending until the
    // handler returns, then it ends the program as it would have.
    ::raise(signal_number);
}

void guard_ending_signals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int signal_number : ending_signals) {
            struct sigaction current {};
            if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = kill_held_groups_and_raise;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal_number, &action, nullptr);
        }
    });
}

}  // namespace

void kill_held_groups() {
    for (const std::atomic<pid_t>& group : held_groups) {
        const pid_t held = group.load();
        if (held > 0) ::kill(-held, SIGKILL);
    }
}

void hold_group(pid_t group) {
    guard_ending_signals();
    for (std::atomic<pid_t>& slot : held_groups) {
        pid_t free_slot = 0;
        if (slot.compare_exchange_strong(free_slot, group)) return;
    }
}

void release_group(pid_t group) {
    for (std::atomic<pid_t>& slot : held_groups) {
        pid_t held = group;
        if (slot.compare_exchange_strong(held, 0)) return;
    }
}

void end_group(pid_t leader, std::chrono::milliseconds grace, bool leader_reaped, int* leader_status) {
    if (leader <= 0) return;
    // A group whose leader was reaped and whose members all ended may have
    // lent its number to another process since.
    if (leader_reaped && !group_is_running(leader)) return;
    // The leader is signalled by itself too: it may have left its group.
    auto signal_all = [&](int signal_number) {
        ::kill(-leader, signal_number);
        if (!leader_reaped) ::kill(leader, signal_number);
    };
    auto leader_ended = [&] {
        if (leader_reaped) return true;
        int wait_status = 0;
        if (::waitpid(leader, &wait_status, WNOHANG) != leader) return false;
        leader_reaped = true;
        if (leader_status) *leader_status = wait_status;
        return true;
    };
    signal_all(SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const bool ended = leader_ended() && !group_is_running(leader);
        if (ended) return;
        if (std::chrono::steady_clock::now() >= deadline) break;
        ::poll(nullptr, 0, group_poll_ms);
    }
    // Whatever took no notice of SIGTERM, or still runs, stops here.
    signal_all(SIGKILL);
    if (!leader_reaped) reap(leader, leader_status);
}

}  // namespace machine::dos
