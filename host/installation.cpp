/*
 * Reads the running program's own path afresh on each call and builds the data and module folders
 * from its parent. Only the data folder depends on that parent's name. The missing-file check
 * builds on the data folder.
 */
#include "host/installation.h"

#include <cstdio>
#include <system_error>

namespace host {

const char* const program_version = PIXMATE_VERSION;

namespace {

std::optional<std::filesystem::path> own_path() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self;
}

}  // namespace

std::optional<std::filesystem::path> installed_data_folder() {
    auto self = own_path();
    if (!self) return std::nullopt;
    const std::filesystem::path bin = self->parent_path();
    // The name alone decides: a folder so called counts as installed, whether or not the data
    // folder exists.
    if (bin.filename() != PIXMATE_INSTALL_BIN_NAME) return std::nullopt;
    return (bin / PIXMATE_DATA_FROM_BIN).lexically_normal();
}

std::optional<std::filesystem::path> module_folder() {
    auto self = own_path();
    if (!self) return std::nullopt;
    return (self->parent_path() / PIXMATE_LIB_FROM_BIN).lexically_normal();
}

bool report_missing_data(const char* program, std::initializer_list<const char*> names) {
    auto folder = installed_data_folder();
    if (!folder) return true;
    bool complete = true;
    for (const char* name : names) {
        std::error_code ec;
        // With the error code a failed lookup does not throw but counts as missing; the loop goes
        // on, so one call reports every absent file.
        if (std::filesystem::is_regular_file(*folder / name, ec)) continue;
        std::fprintf(stderr, "%s: %s is missing (install the program again)\n", program,
                     (*folder / name).string().c_str());
        complete = false;
    }
    return complete;
}

}  // namespace host
