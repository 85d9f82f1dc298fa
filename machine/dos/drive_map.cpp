/*
 * Keeps 26 drive slots, each with an optional host folder and a current DOS directory, and a
 * letter for the current drive. A map starts in parse, which fills C: first and then applies the
 * setting's entries, giving up at the first bad one. Later changes go through the setters, and
 * drive_index turns a letter into a slot for parsing, lookups and changes alike.
 */
#include "machine/dos/drive_map.h"

#include <sys/stat.h>

namespace machine::dos {

namespace {

const std::string root_directory = "\\";

// Gives 2 for both 'C' and 'c'. A value returned here is within 0 to 25, so callers index the
// 26-slot arrays without another range check.
std::optional<std::size_t> drive_index(char letter) {
    if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
    if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
    return std::nullopt;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The setting as it may appear in a one-line message.
std::string printable(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would compare below 0x20 and turn
    // UTF-8 folder names into question marks.
    std::string out;
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return out;
}

bool is_existing_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/srv/pics//" becomes "/srv/pics", but the root "/" stays as it is because the last character is
// never removed.
std::string without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

std::optional<DriveMap> DriveMap::parse(std::string_view setting, const std::string& current_dir, std::string* error) {
    DriveMap map;
    // Slot 2 is C:. It is filled before the loop so that a C= entry can replace it.
    map.folders_[2] = without_trailing_slashes(current_dir);
    map.current_dirs_.fill(root_directory);

    auto fail = [&](std::string_view entry, const char* why) -> std::optional<DriveMap> {
        if (error) *error = "PIXMATE_DRIVES: '" + printable(entry) + "' " + why;
        return std::nullopt;
    };

    while (!setting.empty()) {
        std::size_t end = setting.find(';');
        std::string_view entry = trim_blanks(setting.substr(0, end));
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);
        if (entry.empty()) continue;

        std::optional<std::size_t> index = entry.size() >= 2 ? drive_index(entry[0]) : std::nullopt;
        // The order protects the indexing: an entry shorter than two characters has no index, so
        // entry[1] is not reached, and "C=" is refused before folder.front() would read an empty
        // view.
        if (!index || entry[1] != '=' || entry.size() == 2) return fail(entry, "is not DRIVE=FOLDER");
        std::string_view folder = entry.substr(2);
        if (folder.front() != '/') return fail(entry, "needs an absolute folder");
        std::string host_folder = without_trailing_slashes(folder);
        if (!is_existing_folder(host_folder)) return fail(entry, "is not an existing folder");
        // A drive named twice keeps its last folder.
        map.folders_[*index] = std::move(host_folder);
    }
    return map;
}

const std::string* DriveMap::folder(char letter) const {
    std::optional<std::size_t> index = drive_index(letter);
    if (!index || !folders_[*index]) return nullptr;
    // Points into this map, so a later set_folder for the same drive changes what the caller sees.
    return &*folders_[*index];
}

bool DriveMap::set_folder(char letter, std::string host_folder) {
    std::optional<std::size_t> index = drive_index(letter);
    if (!index) return false;
    folders_[*index] = without_trailing_slashes(host_folder);
    // The old directory belonged to the previous folder, so the drive starts again at its root.
    current_dirs_[*index] = root_directory;
    return true;
}

const std::string& DriveMap::current_directory(char letter) const {
    std::optional<std::size_t> index = drive_index(letter);
    if (!index || current_dirs_[*index].empty()) return root_directory;
    return current_dirs_[*index];
}

bool DriveMap::set_current_drive(char letter) {
    if (!folder(letter)) return false;
    // The lookup above succeeded, so drive_index has a value here; 'd' is stored as 'D'.
    current_drive_ = static_cast<char>(*drive_index(letter) + 'A');
    return true;
}

void DriveMap::set_current_directory(char letter, std::string dos_path) {
    std::optional<std::size_t> index = drive_index(letter);
    if (!index) return;
    for (char& c : dos_path) {
        if (c == '/') c = '\\';
    }
    // "PICS/OLD" is stored as "\PICS\OLD" and an empty path as "\". Whether the directory exists
    // is not checked.
    if (dos_path.empty() || dos_path.front() != '\\') dos_path.insert(dos_path.begin(), '\\');
    current_dirs_[*index] = std::move(dos_path);
}

}  // namespace machine::dos
