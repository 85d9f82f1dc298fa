#include "machine/dos/names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "machine/ascii.h"
#include "machine/dos/beneath.h"
#include "machine/dos/unique_fd.h"

namespace machine::dos {

namespace {

constexpr std::string_view device_names[] = {"", "PRN", "LPT1", "LPT2", "LPT3", "COM1",
                                              "COM2", "COM3", "COM4", "CON", "NUL"};


// Letters, digits and the punctuation DOS accepts in an 8.3 name.
bool is_short_name_char(char c) {
    if (is_ascii_letter(c) || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Characters no DOS name may hold anywhere (separators and the drive colon aside).
bool is_forbidden_char(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || std::string_view("\"*+,:;<=>?[]|").find(c) != std::string_view::npos;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// DOS ignores dots at the end of a name ("FOO." is "FOO").
std::string_view without_trailing_dots(std::string_view name) {
    while (!name.empty() && name.back() == '.') name.remove_suffix(1);
    return name;
}

std::string join_host(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// A host path beneath a drive's folder, components joined with "/".
std::string join_relative(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

// The host names of an open folder in byte order, without "." and "..".
std::optional<std::vector<std::string>> read_host_names(UniqueFd folder) {
    if (!folder.valid()) return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(folder.get()), ::closedir);
    if (!dir) return std::nullopt;
    folder.release();  // the DIR closes it now
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

UniqueFd open_drive_folder(const std::string& drive_folder, const std::string& relative) {
    return open_beneath(drive_folder, relative, O_RDONLY | O_DIRECTORY);
}

// A part of a host name in the alias alphabet: upper case, blanks and dots
// dropped, one "_" for every other character (a UTF-8 sequence counts once).
std::string alias_chars(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.' || (byte & 0xc0) == 0x80) continue;
        out += is_short_name_char(c) ? ascii_upper(c) : '_';
    }
    return out;
}

struct AliasStem {
    std::string base;  // converted base, not yet shortened
    std::string extension;
};

AliasStem alias_stem(std::string_view host_name) {
    while (!host_name.empty() && (host_name.front() == '.' || host_name.front() == ' ')) host_name.remove_prefix(1);
    std::size_t dot = host_name.rfind('.');
    AliasStem stem;
    stem.base = alias_chars(host_name.substr(0, dot));
    if (dot != std::string_view::npos) stem.extension = alias_chars(host_name.substr(dot + 1)).substr(0, 3);
    if (stem.base.empty()) stem.base.push_back('_');
    return stem;
}

// An alias is "PRE~HASH.EXT": up to three characters of the name, "~", and
// four characters of a hash of the whole host name, so that it depends on
// nothing but that name. When that alias is taken, the name's next candidate
// (the hash drawn again) is tried; which name tries further is decided by the
// names alone, so a file that comes or goes moves no alias but one that
// collides with its own.
constexpr std::size_t alias_prefix_length = 3;
constexpr std::size_t alias_hash_length = 4;
constexpr unsigned alias_candidates = 4096;  // far more than a folder ever needs
constexpr std::string_view alias_digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// FNV-1a over the host name's bytes: the same in every run and on every host.
uint64_t host_name_hash(std::string_view host_name) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (char c : host_name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The hash drawn for candidate `attempt`; the 64-bit finaliser spreads every
// bit of the name over the characters taken.
uint64_t candidate_hash(uint64_t hash, unsigned attempt) {
    uint64_t x = hash + 0x9e3779b97f4a7c15u * (uint64_t{attempt} + 1);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

class AliasMaker {
public:
    explicit AliasMaker(std::set<std::string>& taken) : taken_(taken) {}

    // The first of the name's candidates not taken yet; empty when none is left.
    std::string make(std::string_view host_name) {
        AliasStem stem = alias_stem(host_name);
        std::string head = stem.base.substr(0, alias_prefix_length) + "~";
        std::string tail = stem.extension.empty() ? std::string() : "." + stem.extension;
        uint64_t hash = host_name_hash(host_name);
        for (unsigned attempt = 0; attempt < alias_candidates; ++attempt) {
            uint64_t drawn = candidate_hash(hash, attempt);
            std::string alias = head;
            for (std::size_t i = 0; i < alias_hash_length; ++i) {
                alias += alias_digits[drawn % alias_digits.size()];
                drawn /= alias_digits.size();
            }
            alias += tail;
            if (taken_.insert(alias).second) return alias;
        }
        return {};
    }

private:
    std::set<std::string>& taken_;
};

// The host name in the folder `relative` beneath `drive_folder` that the DOS
// component `component` names.
std::optional<std::string> find_in_folder(const std::string& drive_folder, const std::string& relative,
                                          std::string_view component) {
    UniqueFd folder = open_drive_folder(drive_folder, relative);
    if (!folder.valid()) return std::nullopt;
    std::string exact(component);
    struct stat info {};
    if (::fstatat(folder.get(), exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return exact;

    std::string_view wanted = without_trailing_dots(component);
    if (wanted.empty()) return std::nullopt;
    std::optional<std::vector<std::string>> names = read_host_names(std::move(folder));
    if (!names) return std::nullopt;
    std::vector<std::string> dos = dos_names_for(*names);
    std::string wanted_upper = ascii_upper(wanted);
    for (std::size_t i = 0; i < names->size(); ++i) {
        if (dos[i] == wanted_upper) return (*names)[i];
    }
    for (const std::string& name : *names) {
        if (equal_ignoring_case(name, wanted)) return name;
    }
    return std::nullopt;
}

// Appends the components of a DOS path to `parts`, applying "." and ".."
// lexically; false when the path climbs above the root or has a bad component.
bool append_components(std::string_view path, std::vector<std::string_view>& parts) {
    while (!path.empty()) {
        std::size_t end = 0;
        while (end < path.size() && !is_separator(path[end])) ++end;
        std::string_view part = path.substr(0, end);
        path.remove_prefix(std::min(end + 1, path.size()));
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        if (without_trailing_dots(part).empty()) return false;  // "...", "...."
        parts.push_back(part);
    }
    return true;
}

bool has_forbidden_char(std::string_view text) { return std::any_of(text.begin(), text.end(), is_forbidden_char); }

std::optional<Resolved> refuse(DosError* error, DosError code) {
    if (error) *error = code;
    return std::nullopt;
}

}  // namespace

Device device_for_name(std::string_view dos_name) {
    if (dos_name.size() > 1 && dos_name.back() == ':') dos_name.remove_suffix(1);  // "LPT1:"
    std::size_t start = dos_name.find_last_of("\\/:");
    std::string_view base = start == std::string_view::npos ? dos_name : dos_name.substr(start + 1);
    base = base.substr(0, base.find('.'));
    for (std::size_t i = 1; i < std::size(device_names); ++i) {
        if (equal_ignoring_case(base, device_names[i])) return static_cast<Device>(i);
    }
    return Device::none;
}

const char* device_name(Device device) {
    auto index = static_cast<std::size_t>(device);
    return index < std::size(device_names) ? device_names[index].data() : "";
}

bool is_valid_short_name(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    return std::all_of(base.begin(), base.end(), is_short_name_char) &&
           std::all_of(extension.begin(), extension.end(), is_short_name_char);
}

std::vector<std::string> dos_names_for(const std::vector<std::string>& host_names) {
    // The names are taken in byte order whatever order they came in, so that
    // of two that want the same DOS name the same one gets it in every run.
    std::vector<std::size_t> order(host_names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
    std::vector<std::string> dos(host_names.size());
    std::set<std::string> taken;
    // Valid 8.3 names keep their names first, so that no alias takes one;
    // of two that differ only in case the first in byte order keeps it.
    for (std::size_t i : order) {
        const std::string& name = host_names[i];
        if (!is_valid_short_name(name) || device_for_name(name) != Device::none) continue;
        std::string upper = ascii_upper(name);
        if (taken.insert(upper).second) dos[i] = std::move(upper);
    }
    AliasMaker aliases(taken);
    for (std::size_t i : order) {
        if (dos[i].empty()) dos[i] = aliases.make(host_names[i]);
    }
    return dos;
}

std::vector<DirEntry> list_drive_folder(const std::string& drive_folder, const std::string& relative) {
    std::vector<DirEntry> entries;
    std::optional<std::vector<std::string>> names = read_host_names(open_drive_folder(drive_folder, relative));
    if (!names) return entries;
    std::vector<std::string> dos = dos_names_for(*names);
    for (std::size_t i = 0; i < names->size(); ++i) {
        if (dos[i].empty()) continue;
        std::optional<struct stat> info = stat_beneath(drive_folder, join_relative(relative, (*names)[i]));
        if (!info) continue;  // a link that leads out of the drive, or nowhere
        DirEntry entry;
        entry.dos_name = std::move(dos[i]);
        entry.host_name = std::move((*names)[i]);
        entry.is_directory = S_ISDIR(info->st_mode);
        entry.is_file = S_ISREG(info->st_mode);
        entry.size = entry.is_directory ? 0 : static_cast<uint64_t>(info->st_size);
        entry.modified = info->st_mtime;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<DirEntry> list_host_folder(const std::string& host_folder) { return list_drive_folder(host_folder, {}); }

std::optional<Resolved> resolve(const DriveMap& drives, std::string_view dos_name, DosError* error) {
    if (dos_name.empty()) return refuse(error, DosError::file_not_found);
    if (dos_name.size() > 1 && dos_name.back() == ':' && device_for_name(dos_name) != Device::none) {
        dos_name.remove_suffix(1);  // "LPT1:"
    }
    char drive = drives.current_drive();
    if (dos_name.size() >= 2 && dos_name[1] == ':' && is_ascii_letter(dos_name[0])) {
        drive = ascii_upper(dos_name[0]);
        dos_name.remove_prefix(2);
    }
    if (has_forbidden_char(dos_name)) return refuse(error, DosError::path_not_found);
    const std::string* drive_folder = drives.folder(drive);
    if (!drive_folder) return refuse(error, DosError::invalid_drive);

    Resolved result;
    result.drive = drive;
    result.device = device_for_name(dos_name);
    if (result.device != Device::none) return result;

    std::vector<std::string_view> parts;
    bool is_absolute = !dos_name.empty() && is_separator(dos_name.front());
    const std::string& current = drives.current_directory(drive);
    if (!is_absolute && (has_forbidden_char(current) || !append_components(current, parts))) {
        return refuse(error, DosError::path_not_found);
    }
    if (!append_components(dos_name, parts)) return refuse(error, DosError::path_not_found);

    const std::string& root = *drive_folder;
    result.drive_folder = root;
    auto name_at = [&](std::string relative) {
        result.host_path = relative.empty() ? root : join_host(root, relative);
        result.relative_path = std::move(relative);
    };
    std::string relative;
    std::optional<struct stat> info = stat_beneath(root, relative);
    if (!info) return refuse(error, DosError::path_not_found);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool is_last = i + 1 == parts.size();
        std::optional<std::string> host_name = find_in_folder(root, relative, parts[i]);
        if (!host_name) {
            if (!is_last) return refuse(error, DosError::path_not_found);
            name_at(join_relative(relative, without_trailing_dots(parts[i])));
            return result;
        }
        relative = join_relative(relative, *host_name);
        info = stat_beneath(root, relative);
        if (!info) {
            // A link that leads nowhere inside the drive names a file still to be created.
            if (is_last && errno == ENOENT) {
                name_at(std::move(relative));
                return result;
            }
            return refuse(error, DosError::path_not_found);  // out of the drive, or unreachable
        }
        if (!is_last && !S_ISDIR(info->st_mode)) return refuse(error, DosError::path_not_found);
    }
    name_at(std::move(relative));
    result.exists = true;
    result.is_directory = S_ISDIR(info->st_mode);
    return result;
}

}  // namespace machine::dos
