#pragma once
// The trash as a file manager reads it (freedesktop.org's layout of files/
// and info/*.trashinfo), written here on its own so that the program's own
// code is not its judge.
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace testing_support {

struct TrashInfo {
    std::string path;           // unescaped; relative to the top directory in a top-directory trash
    std::string deletion_date;  // YYYY-MM-DDThh:mm:ss
};

inline std::optional<std::string> unescape_url_path(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        plain += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return plain;
}

inline bool is_deletion_date(const std::string& date) {
    static const std::string shape = "dddd-dd-ddTdd:dd:dd";
    if (date.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(date[i])) != 0;
        if (shape[i] == 'd' ? !digit : date[i] != shape[i]) return false;
    }
    return true;
}

// Nothing when the text is no info file: the group first, a Path= of only
// unreserved characters and escapes, a DeletionDate= of the right shape.
inline std::optional<TrashInfo> parse_trash_info(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != "[Trash Info]") return std::nullopt;
    std::optional<std::string> path, date;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Path") {
            for (char c : value)
                if (c == ' ' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            path = unescape_url_path(value);
        }
        if (key == "DeletionDate") date = value;
    }
    if (!path || path->empty() || !date || !is_deletion_date(*date)) return std::nullopt;
    return TrashInfo{*path, *date};
}

// Every entry of a trash folder, by its name in files/, that has a readable
// info file; an info file that cannot be read is named with an empty path.
inline std::map<std::string, TrashInfo> trash_entries(const std::filesystem::path& trash) {
    std::map<std::string, TrashInfo> entries;
    std::error_code ec;
    for (const auto& info : std::filesystem::directory_iterator(trash / "info", ec)) {
        const std::string name = info.path().filename().string();
        const std::string suffix = ".trashinfo";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        entries[name.substr(0, name.size() - suffix.size())] =
            parse_trash_info(read_file(info.path())).value_or(TrashInfo{});
    }
    return entries;
}

// What trash-cli's trash-list says of the home trash under `data_home` and of
// the top-directory trashes ("DATE TIME PATH" lines); nothing when it is not
// installed.
inline std::optional<std::string> trash_list(const std::filesystem::path& data_home) {
    const char* program = "/usr/bin/trash-list";
    if (!std::filesystem::exists(program)) return std::nullopt;
    RunResult listed = run_program({program}, {{"XDG_DATA_HOME", data_home.string()}});
    return listed.status == 0 ? listed.out : "trash-list failed: " + listed.err;
}

// What `gio trash --list` says ("trash:///NAME PATH" lines); nothing where
// gio or its trash backend is missing.
inline std::optional<std::string> gio_trash_list(const std::filesystem::path& data_home) {
    const char* program = "/usr/bin/gio";
    if (!std::filesystem::exists(program)) return std::nullopt;
    RunResult listed = run_program({program, "trash", "--list"}, {{"XDG_DATA_HOME", data_home.string()}});
    if (listed.status != 0) return std::nullopt;
    return listed.out;
}

}  // namespace testing_support
