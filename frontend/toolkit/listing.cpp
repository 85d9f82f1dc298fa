/*
 * Writes a folder's matching files as a fixed-column text listing and remembers what it showed.
 * write_listing resolves the pattern's folder, filters and sorts its entries, and fills both the
 * text and the one LastListing shared by the whole process. is_listed_file_present and listed_file
 * answer from that record, so they depend on the latest write_listing call; before the first one
 * the record is empty.
 */
#include "frontend/toolkit/listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>

#include "frontend/toolkit/files.h"
#include "machine/ascii.h"
#include "machine/machine.h"

namespace frontend::toolkit {
namespace {

constexpr std::size_t base_width = 8;
constexpr std::size_t extension_width = 3;
constexpr std::size_t line_width = 39;
constexpr uint64_t largest_size = 99999999;  // what columns 14-21 hold
constexpr char end_of_file = 26;

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

NameParts split_name(std::string_view name) {
    // Splits at the first dot; a name without one has an empty extension.
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part of a name or pattern in its fixed width: "*" becomes "?" to the
// end, a short part is blank-padded.
std::string fixed_width(std::string_view part, std::size_t width, bool is_pattern) {
    std::string out;
    for (char c : part) {
        if (out.size() == width) break;
        if (is_pattern && c == '*') {
            out.resize(width, '?');
            break;
        }
        // toupper is undefined for negative values, which a plain char above 127 may have, hence
        // the cast.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    out.resize(width, ' ');
    return out;
}

std::string fixed_name(std::string_view name, bool is_pattern) {
    NameParts parts = split_name(name);
    return fixed_width(parts.base, base_width, is_pattern) + fixed_width(parts.extension, extension_width, is_pattern);
}

// The folder part of a pattern as a DOS name to resolve ("C:\PICS\", "C:.").
struct PatternParts {
    std::string folder;
    std::string name;
};

PatternParts split_pattern(std::string_view pattern) {
    // "C:\PICS\*.GIF" gives "C:\PICS\" and "*.GIF"; "C:*.GIF" gives "C:." and "*.GIF", the dot
    // standing for the drive's current folder.
    std::size_t split = pattern.find_last_of("\\/:");
    if (split == std::string_view::npos) return {".", std::string(pattern)};
    std::string folder(pattern.substr(0, split + 1));
    if (folder.back() == ':') folder += '.';
    return {folder, std::string(pattern.substr(split + 1))};
}

bool is_ordinary_file(const machine::dos::DirEntry& entry) {
    // Leaves out entries without a host name and those whose host name starts with a dot, the
    // host's hidden files.
    return entry.is_file && !entry.host_name.empty() && entry.host_name.front() != '.';
}

// The files the last listing showed: its host folder, and each file by its
// DOS name ("HOL~0VW5.GIF").
struct LastListing {
    std::string host_folder;
    std::map<std::string, ListedFile> files;
};

LastListing& last_listing() {
    // Lives until the program ends and has no lock, so its users must not run at the same time.
    static LastListing listing;
    return listing;
}

std::string without_trailing_slashes(std::string_view host_folder) {
    while (!host_folder.empty() && host_folder.back() == '/') host_folder.remove_suffix(1);
    return std::string(host_folder);
}

struct ListedFolder {
    std::string host_folder;
    std::vector<machine::dos::DirEntry> files;
};

// The entries the pattern names, in DOS name order.
ListedFolder matching_files(std::string_view pattern) {
    PatternParts parts = split_pattern(pattern);
    machine::dos::DosError error{};
    auto folder = machine::dos::resolve(machine::pc().dos.drives(), parts.folder, &error);
    ListedFolder listed;
    std::vector<machine::dos::DirEntry>& files = listed.files;
    // A folder that cannot be resolved gives no files and an empty host_folder, the same as no
    // match for the caller's count.
    if (!folder || !folder->exists || !folder->is_directory) return listed;
    listed.host_folder = folder->host_path;
    for (auto& entry : machine::dos::list_drive_folder(folder->drive_folder, folder->relative_path)) {
        if (is_ordinary_file(entry) && matches_pattern(entry.dos_name, parts.name)) {
            files.push_back(std::move(entry));
        }
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.dos_name < b.dos_name; });
    return listed;
}

// The DOS name of a name's last component as a listing shows it.
std::string listed_name(std::string_view dos_name) {
    std::size_t start = dos_name.find_last_of("\\/:");
    std::string_view last = start == std::string_view::npos ? dos_name : dos_name.substr(start + 1);
    while (!last.empty() && last.back() == '.') last.remove_suffix(1);  // "README." is "README"
    return machine::ascii_upper(last);
}

}  // namespace

bool matches_pattern(std::string_view dos_name, std::string_view pattern) {
    std::string name = fixed_name(dos_name, false);
    std::string mask = fixed_name(pattern, true);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // "?" also matches the padding blanks, so "CAT?.GIF" finds "CAT.GIF". A pattern without a
        // dot has a blank extension, so "*" finds only names that have none.
        if (mask[i] != '?' && mask[i] != name[i]) return false;
    }
    return true;
}

std::string listing_date(std::time_t modified) {
    std::tm local{};
    if (!localtime_r(&modified, &local)) return "00-00-00";
    char text[16];
    // The remainders hold each number to two digits. The year's is made positive for years before
    // 1900: 2005 has tm_year 105 and shows 05, 1899 has -1 and shows 99.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", (local.tm_mon + 1) % 100, local.tm_mday % 100,
                  ((local.tm_year % 100) + 100) % 100);
    return text;
}

std::string listing_line(std::string_view dos_name, uint64_t size, std::time_t modified) {
    NameParts parts = split_name(dos_name);
    char size_text[16];
    // Capped because a ninth digit would push the date out of its columns.
    std::snprintf(size_text, sizeof size_text, "%8llu",
                  static_cast<unsigned long long>(std::min(size, largest_size)));
    std::string line = fixed_width(parts.base, base_width, false) + " " +
                       fixed_width(parts.extension, extension_width, false) + " " + size_text + "  " +
                       listing_date(modified);
    // The parts make 8 + 1 + 3 + 1 + 8 + 2 + 8 = 31 characters; blanks fill the remaining 8.
    line.resize(line_width, ' ');
    return line;
}

int write_listing(std::string_view pattern, std::string_view listing_name) {
    ListedFolder listed = matching_files(pattern);
    const std::vector<machine::dos::DirEntry>& files = listed.files;
    LastListing& shown = last_listing();
    // The record is replaced before the file is written, so it describes the new listing even when
    // -1 is returned.
    shown.host_folder = without_trailing_slashes(listed.host_folder);
    shown.files.clear();
    std::string text;
    for (const auto& file : files) {
        // The line break comes before each line, so the text opens with an empty line; with no
        // files it is two line breaks and the end mark.
        text += "\r\n" + listing_line(file.dos_name, file.size, file.modified);
        shown.files[file.dos_name] = {file.host_name, file.size, file.modified};
    }
    text += "\r\n";
    text += end_of_file;
    if (!write_scratch_file(listing_name, text)) return -1;
    return static_cast<int>(files.size());
}

bool is_listed_file_present(std::string_view dos_name) {
    machine::dos::DosError error{};
    auto file = machine::dos::resolve(machine::pc().dos.drives(), dos_name, &error);
    if (!file || file->device != machine::dos::Device::none || !file->exists || file->is_directory) return false;
    const std::size_t slash = file->host_path.rfind('/');
    if (slash == std::string::npos) return false;
    const LastListing& shown = last_listing();
    // The record covers one folder only; a file elsewhere has nothing to be compared with, and
    // being there is enough.
    if (without_trailing_slashes(std::string_view(file->host_path).substr(0, slash)) != shown.host_folder)
        return true;
    auto listed = shown.files.find(listed_name(dos_name));
    // An existing file the listing did not show, such as one made since, counts as present.
    if (listed == shown.files.end()) return true;
    // The DOS name may by now reach a different host file from the one listed; that file is not
    // the one the user saw, so the answer is false.
    return file->host_path.substr(slash + 1) == listed->second.host_name;
}

std::optional<ListedFile> listed_file(std::string_view dos_name) {
    const LastListing& shown = last_listing();
    // Looks up the last component alone, so drive and folder play no part. Size and date are those
    // recorded with the listing, not read again from the disk.
    auto listed = shown.files.find(listed_name(dos_name));
    if (listed == shown.files.end()) return std::nullopt;
    return listed->second;
}

}  // namespace frontend::toolkit
