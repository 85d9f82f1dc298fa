// DOS names against a small fixed folder tree: resolution never leaves the
// drive's folder, the drive setting parser gives one-line errors, and aliases
// are unique valid 8.3 names whatever the host names.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/drive_map.h"
#include "machine/dos/names.h"

namespace {

namespace fs = std::filesystem;
using machine::dos::DriveMap;

// A scratch folder with a drive map over it, built on first use and shared by all later inputs.
// The destructor removes the folder at normal exit; a trap ends the process without it, and the
// folder stays behind.
class Tree {
public:
    Tree() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char pattern[] = "/tmp/dos-names-fuzz-XXXXXX";
        if (!::mkdtemp(pattern)) __builtin_trap();
        root_ = pattern;
        // The names are picked to be awkward: two differ only in case, others are too long for
        // 8.3, hold spaces, a plus sign, a leading dot or non-ASCII bytes, and prn.txt has the
        // name of a DOS device.
        for (const char* file : {"PHOTO.GIF", "photo.gif", "holiday photo 2024.gif", "longname1.gif", ".hidden",
                                 "a+b.gif", "caf\xc3\xa9.gif", "pics/SCAN.TIF", "pics/sub/deep name.bmp",
                                 "pics/prn.txt"}) {
            fs::path path = fs::path(root_) / file;
            fs::create_directories(path.parent_path());
            std::ofstream(path) << file;
        }
        std::string error;
        drives_ = *DriveMap::parse("D=" + root_ + "/pics", root_, &error);
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    const DriveMap& drives() const { return drives_; }

private:
    std::string root_;
    DriveMap drives_;
};

const Tree& tree() {
    static const Tree instance;
    return instance;
}

void resolve_name(std::string_view input) {
    std::size_t newline = input.find('\n');
    // Works on a copy, so a current directory set by one input does not carry over to the next.
    DriveMap drives = tree().drives();
    if (newline != std::string_view::npos) {
        // The first line becomes the current directory, and the low bit of its first character
        // picks the drive: 'a' (97) gives D, 'b' (98) gives C.
        drives.set_current_directory(input.front() & 1 ? 'D' : 'C', std::string(input.substr(0, newline)));
        input.remove_prefix(newline + 1);
    }
    // These two results are dropped; the calls are made only to run the raw input through them.
    machine::dos::device_for_name(input);
    machine::dos::is_valid_short_name(input);
    machine::dos::DosError error = machine::dos::DosError::none;
    auto resolved = machine::dos::resolve(drives, input, &error);
    if (!resolved || resolved->device != machine::dos::Device::none) return;
    const std::string& root = tree().root();
    // The added slash matters: without it, a sibling folder whose name merely begins with the
    // root's name would pass as inside.
    bool inside = resolved->host_path == root || resolved->host_path.rfind(root + "/", 0) == 0;
    if (!inside) __builtin_trap();
    if (resolved->is_directory) machine::dos::list_drive_folder(resolved->drive_folder, resolved->relative_path);
}

void parse_drives(std::string_view input) {
    std::string error;
    if (!DriveMap::parse(input, tree().root(), &error) && error.find('\n') != std::string::npos) __builtin_trap();
}

void alias_names(std::string_view input) {
    std::vector<std::string> names;
    while (!input.empty()) {
        std::size_t end = std::min(input.find('\n'), input.size());
        names.emplace_back(input.substr(0, end));
        // Clamped for a last line without a break: in "a\nb" the first pass removes 2 characters,
        // and the second removes the 1 that is left.
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    std::sort(names.begin(), names.end());
    // A folder cannot hold the same name twice, so repeats are dropped before aliases are asked
    // for.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::set<std::string> seen;
    const std::vector<std::string> dos = machine::dos::dos_names_for(names);
    for (const std::string& name : dos) {
        if (!machine::dos::is_valid_short_name(name) || !seen.insert(name).second) __builtin_trap();
    }
    // A file's DOS name depends on the folder's names, never on their order.
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::vector<std::string> dos_reversed = machine::dos::dos_names_for(reversed);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Entry i of the sorted list stands at size - 1 - i in the reversed one: of three names,
        // the first is compared with the last.
        if (dos_reversed[names.size() - 1 - i] != dos[i]) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the test and the rest is its input, which may be empty; a first byte of
    // 7 leaves remainder 1 and goes to parse_drives.
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            resolve_name(input);
            break;
        case 1:
            parse_drives(input);
            break;
        default:
            alias_names(input);
            break;
    }
    return 0;
}
