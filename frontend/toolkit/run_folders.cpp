/*
 * Gives each process a folder whose name carries its process number, and uses that number later to
 * tell a dead run's folder from a live one. Preparing clears stale folders beside the wanted one,
 * empties a leftover under the same name, then creates the path. Before each recursive delete the
 * name must parse as a run folder and the path must be a real folder.
 */
#include "frontend/toolkit/run_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "frontend/toolkit/saved_files.h"

namespace frontend::toolkit {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view run_prefix = "run_";
constexpr mode_t private_folder_mode = 0700;

// Takes the number from names such as "run_412". "run_", "run_41a" and a number too large for a
// long give nothing, so such folders are never taken for a run's.
std::optional<long> run_folder_process(std::string_view name) {
    if (!name.starts_with(run_prefix)) return std::nullopt;
    std::string_view digits = name.substr(run_prefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    long process = 0;
    auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
    if (failed != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return process;
}

// A real folder, never a link someone put in its place.
bool is_plain_folder(const fs::path& path) {
    // symlink_status looks at the link itself where status would follow it, so a link to a folder
    // fails this test.
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Only ever a run folder: a home given as the run's place stays as it is.
bool is_run_folder(const std::string& path) {
    return run_folder_process(fs::path(path).filename().string()) && is_plain_folder(path);
}

}  // namespace

std::string run_folder_name() { return std::string(run_prefix) + std::to_string(::getpid()); }

int remove_stale_run_folders(const std::string& state_folder) {
    std::error_code error;
    int removed = 0;
    for (fs::directory_iterator entry(state_folder, error), end; !error && entry != end; entry.increment(error)) {
        std::optional<long> process = run_folder_process(entry->path().filename().string());
        // This process's own number is left out here; prepare_run_folder() deals with that folder
        // itself.
        if (!process || *process == ::getpid() || process_runs(*process)) continue;
        if (!is_plain_folder(entry->path())) continue;
        std::error_code remove_error;
        // remove_all reports failure by the largest uintmax_t as well as by the error code, and a
        // folder that stays is not counted.
        if (fs::remove_all(entry->path(), remove_error) != static_cast<std::uintmax_t>(-1) && !remove_error)
            ++removed;
    }
    return removed;
}

bool make_private_folders(const std::string& folder) {
    if (folder.empty()) return false;
    // Normalising drops "." and resolves ".." by text alone, so the loop doesn't create folders
    // that the path merely passes through.
    const fs::path path = fs::path(folder).lexically_normal();
    fs::path made;
    for (const fs::path& part : path) {
        made /= part;
        // An existing part is accepted here whatever it is, and keeps its mode; the check at the
        // end decides whether the whole path is a folder.
        if (::mkdir(made.c_str(), private_folder_mode) != 0 && errno != EEXIST) return false;
    }
    std::error_code error;
    return fs::is_directory(path, error);
}

bool prepare_run_folder(const std::string& run_folder) {
    // The name test guards the cleaning as well: for a folder with another name, neither its
    // contents nor its neighbours are touched.
    if (run_folder_process(fs::path(run_folder).filename().string())) {
        remove_stale_run_folders(fs::path(run_folder).parent_path().string());
        // A run folder of this process number is a dead run's: this one starts empty.
        std::error_code error;
        if (is_plain_folder(run_folder)) fs::remove_all(run_folder, error);
    }
    return make_private_folders(run_folder);
}

void remove_run_folder(const std::string& run_folder) {
    if (!is_run_folder(run_folder)) return;
    std::error_code error;
    fs::remove_all(run_folder, error);
}

}  // namespace frontend::toolkit
