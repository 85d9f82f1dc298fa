#pragma once
// Where the standard printer may go, sound or not, and what a print job to it
// must answer: lost output is never success.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testing_support {

struct PrinterDestination {
    std::string what;
    std::string prn;                // PIXMATE_PRN
    std::string switches;           // added to the print command
    std::string answer;             // of QV_PRANY
    std::string recorded_file = {};  // what the spooler recorded, in the folder
    std::size_t recorded_bytes = 0;  // exactly so many bytes, when not empty
};

// A job that needs more bytes than a pipe holds (a whole LaserJet page).
inline const char* destination_job = "/NA.GIF";
// A picture one inch square, flushed: some 4 KB, less than a pipe holds.
inline const char* small_job_switches = " /WR1 /WB1 /FP";
// Seconds a never-reading spooler gets before the job gives up.
inline const char* short_give_up_time = "1";

// A spooler script in the folder: a shell script of the lines given.
inline std::string write_spooler(const ScratchDir& dir, const std::string& name, const std::string& lines) {
    const std::filesystem::path script = dir.write(name, "#!/bin/sh\n" + lines);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

// A wrapper spooler that runs its submitter as a child, without exec: `lines`
// with D for the folder and SUBMIT for the submitter, which submits what it
// read once its input ends ("submitted" appears in the folder). The script
// first writes its process group into "group".
inline std::string write_wrapper_spooler(const ScratchDir& dir, const std::string& lines) {
    std::string text = "ps -o pgid= -p $$ > D/group.new && mv D/group.new D/group\n" + lines;
    for (auto [name, value] : {std::pair<std::string, std::string>{"SUBMIT", "cat > D/taken && mv D/taken D/submitted"},
                               {"D", dir.str()}}) {
        for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
    }
    return write_spooler(dir, "wrapper.sh", text);
}

// The group the wrapper wrote, 0 before it did.
inline int wrapper_group(const ScratchDir& dir) {
    const std::string text = read_file(dir.path() / "group");
    return text.empty() ? 0 : std::stoi(text);
}

// A submitter that takes nothing for three seconds and no notice of SIGTERM.
inline const char* stalled_submitter = "(trap '' TERM; sleep 3; SUBMIT)\n";

inline std::vector<PrinterDestination> printer_destinations(const ScratchDir& dir) {
    const std::string recorded = dir.str() + "/recorded";
    return {
        {"a path that cannot be created", dir.str() + "/no/such/folder/PRN.OUT", "", "60"},
        {"a full device", "/dev/full", "", "60"},
        {"a spooler that fails at once", "|false", "", "60"},
        {"a spooler that does not exist", "|no-such-spooler-here", "", "60"},
        // Takes 1,000 bytes and ends: started once, never again within the job.
        {"a spooler that dies after 1,000 bytes",
         "|dd of=" + recorded + " oflag=append conv=notrunc bs=1000 count=1 iflag=fullblock status=none", "", "60",
         "recorded", 1000},
        {"a spooler that never reads", "|sleep 30", "", "60"},
        {"a spooler that reads all and ends with status 1", "|grep -q no-such-text-anywhere", " /FP", "60"},
        // Jobs smaller than a pipe: the bytes left in it were never read.
        {"a spooler that reads all of a small job and ends with status 1", "|grep -q no-such-text-anywhere",
         small_job_switches, "60"},
        {"a spooler that never reads a small job and ends well", "|sleep 1", small_job_switches, "60"},
        {"a spooler that takes 1,000 bytes of a small job and ends well",
         "|dd of=" + recorded + " oflag=append conv=notrunc bs=1000 count=1 iflag=fullblock status=none",
         small_job_switches, "60", "recorded", 1000},
        {"a sound spooler given a small job",
         "|dd of=" + recorded + " oflag=append conv=notrunc status=none", small_job_switches, "00", "recorded"},
        {"a sound file", dir.str() + "/printed.pcl", "", "00", "printed.pcl"},
        {"a sound spooler", "|dd of=" + recorded + " oflag=append conv=notrunc status=none", " /FP", "00", "recorded"},
    };
}

}  // namespace testing_support
