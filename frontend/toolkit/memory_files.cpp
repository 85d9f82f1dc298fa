/*
 * Holds file contents in one map for the whole process, keyed by host path, beside one replaceable
 * test of which host paths refuse writes. The two don't consult each other: write() stores the
 * bytes whatever the test says, so choosing between disk and memory is left to the caller.
 */
#include "frontend/toolkit/memory_files.h"

#include <map>

namespace frontend::toolkit {

namespace {

std::map<std::string, std::string>& store() {
    static std::map<std::string, std::string> files;
    return files;
}

std::function<bool(const std::string&)>& refusal() {
    static std::function<bool(const std::string&)> refused;
    return refused;
}

}  // namespace

namespace memory_files {

bool holds(const std::string& host_path) { return store().count(host_path) == 1; }

std::optional<std::string> read(const std::string& host_path) {
    auto found = store().find(host_path);
    if (found == store().end()) return std::nullopt;
    return found->second;
}

void write(const std::string& host_path, std::string bytes) { store()[host_path] = std::move(bytes); }

void remove(const std::string& host_path) { store().erase(host_path); }

void clear() { store().clear(); }

}  // namespace memory_files

void refuse_host_writes(std::function<bool(const std::string& host_path)> refused) {
    refusal() = std::move(refused);
}

// Calling an empty std::function throws, so the test's presence is checked first.
bool host_writes_refused(const std::string& host_path) { return refusal() && refusal()(host_path); }

}  // namespace frontend::toolkit
