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

// The groups of the spoolers that hold a job. When a signal ends the program
// (Ctrl-C, kill, a closed terminal) they are killed with it: in a group of
// their own they would not hear the signal, and would submit the half job
// once its pipe closes. Installed for the signals still at their default.
void hold_group(pid_t group);
void release_group(pid_t group);
// Kills the held groups at once; async-signal-safe, for any handler of a
// signal that ends the program (the terminal's own among them).
void kill_held_groups();

}  // namespace machine::dos
