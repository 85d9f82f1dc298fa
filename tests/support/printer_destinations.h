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
// Seconds a never-reading spooler gets before the job gives up.
inline const char* short_give_up_time = "1";

// A spooler script in the folder: a shell script of the lines given.
inline std::string write_spooler(const ScratchDir& dir, const std::string& name, const std::string& lines) {
    const std::filesystem::path script = dir.write(name, "#!/bin/sh\n" + lines);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
}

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
        {"a sound file", dir.str() + "/printed.pcl", "", "00", "printed.pcl"},
        {"a sound spooler", "|dd of=" + recorded + " oflag=append conv=notrunc status=none", " /FP", "00", "recorded"},
    };
}

}  // namespace testing_support
