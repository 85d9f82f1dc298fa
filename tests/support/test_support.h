#pragma once
// Shared test fixtures: a scratch folder and a fresh machine whose drive C: is
// that folder, installed as pc() for the test's life.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace testing_support {

// A fresh empty folder, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file (creating folders on the way) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// Settings for a machine built in a test; unset names are absent.
using Settings = std::map<std::string, std::string>;

// A machine with C: on a scratch folder (unless the settings map it), every
// device routed into that folder unless set, virtual time, installed as pc().
class TestMachine {
public:
    TestMachine() : TestMachine(Settings{}) {}
    explicit TestMachine(Settings settings);
    TestMachine(std::initializer_list<Settings::value_type> settings) : TestMachine(Settings(settings)) {}
    ~TestMachine();
    machine::Machine& machine() { return *machine_; }
    machine::Machine* operator->() { return machine_.get(); }
    const ScratchDir& dir() const { return dir_; }

private:
    ScratchDir dir_;
    std::unique_ptr<machine::Machine> machine_;
    std::unique_ptr<machine::UseMachine> use_;
};

// Reads a whole host file; empty when missing.
std::string read_file(const std::filesystem::path& path);

// Runs a program without a shell; returns its exit status and what it wrote.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
RunResult run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                      const std::optional<std::filesystem::path>& cwd = std::nullopt);

// Polls `done` every `every` until it holds or `limit` passes; whether it held.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds every = std::chrono::milliseconds(50),
                std::chrono::milliseconds limit = std::chrono::seconds(10));

// The processes of a process group that still run, as ps lists them ("PID
// COMMAND"); ended ones that wait for their reaper run no more.
std::vector<std::string> processes_running_in_group(int group);
// Polls up to `limit` until no process of the group runs; those still running.
std::vector<std::string> wait_for_group_to_end(int group, std::chrono::milliseconds limit);

// The pixmate program, built beside qv.
std::string pixmate_binary();

}  // namespace testing_support
