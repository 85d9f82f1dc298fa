/*
 * Chooses the folders for preferences, state and output, reading variables through the caller's
 * lookup. A non-empty PIXMATE_HOME wins and serves for all three; otherwise the home folder is
 * found first, and each folder comes from its XDG variable or a fallback under home. Paths are
 * only worked out here: no folder is created.
 */
#include "host/program_home.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr const char* program_folder = "pixmate";

// "/p/" -> "/p": the folder as the program's files are named in it.
std::string folder_name(const fs::path& folder) {
    // Normalizing keeps a final slash, so it is cut off below; a lone "/" stays.
    std::string name = folder.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

// An empty or relative HOME falls through to the password entry of the real user id.
std::optional<std::string> home_folder(const std::function<std::optional<std::string>(const char*)>& lookup) {
    if (auto home = lookup("HOME"); home && !home->empty() && home->front() == '/') return *home;
    if (const struct passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        return std::string(user->pw_dir);
    return std::nullopt;
}

// $VARIABLE/pixmate, else HOME/fallback/pixmate.
std::string xdg_folder(const std::function<std::optional<std::string>(const char*)>& lookup, const char* variable,
                       const std::string& home, const char* fallback) {
    if (auto value = lookup(variable); value && !value->empty() && value->front() == '/')
        return folder_name(fs::path(*value) / program_folder);
    return folder_name(fs::path(home) / fallback / program_folder);
}

}  // namespace

std::optional<ProgramHome> program_home(const std::function<std::optional<std::string>(const char*)>& lookup,
                                        std::string* error) {
    if (auto own = lookup("PIXMATE_HOME"); own && !own->empty()) {
        std::error_code ec;
        // A relative value is taken from the working directory: "p/" in "/tmp" becomes "/tmp/p".
        const std::string folder = folder_name(fs::absolute(*own, ec));
        if (ec) {
            if (error) *error = "PIXMATE_HOME: '" + *own + "' is no usable folder";
            return std::nullopt;
        }
        return ProgramHome{folder, folder, folder};
    }
    // Needed even when all three XDG variables are set: without a home folder the call fails.
    const std::optional<std::string> home = home_folder(lookup);
    if (!home) {
        if (error) *error = "no home folder: set HOME or PIXMATE_HOME";
        return std::nullopt;
    }
    return ProgramHome{xdg_folder(lookup, "XDG_CONFIG_HOME", *home, ".config"),
                       xdg_folder(lookup, "XDG_STATE_HOME", *home, ".local/state"),
                       xdg_folder(lookup, "XDG_DATA_HOME", *home, ".local/share")};
}

}  // namespace host
