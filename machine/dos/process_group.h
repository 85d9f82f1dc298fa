#pragma once
// A spooler runs in a process group of its own, with whatever it starts: a
// spooler that failed is ended whole, so that no child of it submits the
// half job it holds once its input closes.
#include <sys/types.h>

#include <chrono>

namespace machine::dos {

// True while a process of the group still runs (one that has ended and only
// waits to be reaped runs no more).
bool group_is_running(pid_t group);

// Ends every process of the group: SIGTERM, then SIGKILL to what still runs
// after `grace`; the leader, our child, is reaped. Its wait status goes to
// `leader_status` unless it had been reaped before (`leader_reaped`).
void end_group(pid_t leader, std::chrono::milliseconds grace, bool leader_reaped, int* leader_status);

}  // namespace machine::dos
