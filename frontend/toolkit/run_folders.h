#pragma once
// Each run of the program keeps its own file list (DATABASE.DBF, RGH.TXT,
// MARKED.NTX, DEL.NTX) in a folder of its own in the program's state folder,
// named after the process ("run_<process>"), so that two runs sharing a home
// never list, mark or delete by each other's list. The folder goes when the
// run ends; one left by a run that was killed goes at the next start.
#include <string>

namespace frontend::toolkit {

// "run_<this process>".
std::string run_folder_name();

// Removes from the state folder the run folders whose process no longer
// runs; returns how many went.
int remove_stale_run_folders(const std::string& state_folder);

// Makes the folder and any missing folder above it, each new one readable by
// the user alone (0700); true when the folder is there.
bool make_private_folders(const std::string& folder);

// Removes the stale run folders beside it, then makes the run folder anew and
// empty (mode 0700), its state folder too (a folder not named as a run
// folder is used as it is, and nothing beside it is touched);
// false when the disk refuses (the file list then lives in memory).
bool prepare_run_folder(const std::string& run_folder);

// Removes the run folder and what it holds; a folder not named as a run
// folder is left as it is.
void remove_run_folder(const std::string& run_folder);

}  // namespace frontend::toolkit
