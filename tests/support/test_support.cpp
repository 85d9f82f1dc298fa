/*
 * Gives tests folders that remove themselves, a machine mapped onto such a folder, child processes
 * with captured output, and polling. Namespace-level constants change this process's environment
 * during static initialisation, and run_program copies that environment into its children, so they
 * inherit the printing settings and the temporary home. TestMachine resets the engine's state at
 * both ends of its life, so that tests in one process do not pass state on.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/base/engine_state.h"

extern char** environ;

namespace {

// No test reaches the machine's own printers, and the paper is the print
// job's own (letter) unless a test names another; the programs the tests
// run inherit both.
const bool test_printing_settings = [] {
    ::setenv("CUPS_SERVER", "/nonexistent/pixmate-tests-have-no-cups", 1);
    ::setenv("PIXMATE_PAPER", "letter", 1);
    // The value itself carries nothing; initialising the constant is what makes the setenv calls
    // run.
    return true;
}();

}  // namespace

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The programs a test runs keep their own files in their home: never the
// user's. Every test binary has a home of its own, removed when it ends.
class TestHome {
public:
    TestHome() {
        ::setenv("HOME", home_.str().c_str(), 1);
        // These would take precedence over locations derived from HOME, so they are cleared for
        // the new home to take effect.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "PIXMATE_HOME"})
            ::unsetenv(name);
    }

private:
    ScratchDir home_;
};

}  // namespace

ScratchDir::ScratchDir() {
    std::random_device random;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        path_ = base / ("pixmate-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another draw instead of a shared folder. Other errors throw.
        if (fs::create_directory(path_)) break;
    }
}

ScratchDir::~ScratchDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Replaces an existing file. The stream closes on return, so the bytes are flushed before the
// caller uses the path.
fs::path ScratchDir::write(const std::string& relative, const std::string& bytes) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return file;
}

std::string ScratchDir::read(const std::string& relative) const { return read_file(path_ / relative); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fills in only the names the test left out, so explicit settings win. The folder is declared
// before the machine and therefore exists when its path is used here.
TestMachine::TestMachine(Settings settings) {
    if (!settings.count("PIXMATE_DRIVES")) settings["PIXMATE_DRIVES"] = "C=" + dir_.str();
    for (const char* device : {"PRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"}) {
        std::string name = std::string("PIXMATE_") + device;
        if (!settings.count(name)) settings[name] = (dir_.path() / (std::string(device) + ".OUT")).string();
    }
    std::string error;
    auto config = machine::MachineConfig::from_settings(
        [&](const char* name) -> std::optional<std::string> {
            // Only the map is consulted, so variables in the process's environment do not reach
            // the configuration through this lookup.
            auto found = settings.find(name);
            if (found == settings.end()) return std::nullopt;
            return found->second;
        },
        &error);
    if (!config) throw std::runtime_error(error);
    config->virtual_time = true;
    machine_ = std::make_unique<machine::Machine>(std::move(*config));
    use_ = std::make_unique<machine::UseMachine>(*machine_);
    engine::reset_engine_state();
}

TestMachine::~TestMachine() {
    // Runs while the machine is still installed. Then use_ goes before the machine it was built
    // on, and the folder, a member declared earlier, is removed last.
    engine::reset_engine_state();
    use_.reset();
    machine_.reset();
}

// The program must be given as a path, since posix_spawn does not search PATH. Status stays -1
// when the program cannot start or is ended by a signal. The output files are named by process id,
// so calls within one process must not overlap.
RunResult run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      const std::optional<fs::path>& cwd) {
    RunResult result;
    fs::path out_file = fs::temp_directory_path() / ("pixmate-run-out-" + std::to_string(::getpid()));
    fs::path err_file = fs::temp_directory_path() / ("pixmate-run-err-" + std::to_string(::getpid()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files, so a child that writes a lot cannot stall on a full pipe while the
    // parent waits.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());

    // Merging through a map leaves one entry per name, with the caller's values replacing
    // inherited ones.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
    // Pointers are taken only once env_strings is complete, because growing the vector could move
    // the strings. Both pointer arrays must end in a null.
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    fs::remove(out_file);
    fs::remove(err_file);
    return result;
}

std::vector<std::string> processes_running_in_group(int group) {
    std::vector<std::string> running;
    // The "=" after each column name suppresses its heading. A line such as "4242 S 4250 sleep 5"
    // gives group 4242 and state S, and the rest is kept as "4250 sleep 5".
    std::istringstream listing(run_program({"/usr/bin/ps", "-e", "-o", "pgid=,stat=,pid=,args="}).out);
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        int pgid = 0;
        std::string state;
        if (!(fields >> pgid >> state) || pgid != group || state.front() == 'Z') continue;
        std::string rest;
        std::getline(fields, rest);
        running.push_back(rest.substr(rest.find_first_not_of(' ')));
    }
    return running;
}

// The condition is tested before the deadline, so it runs at least once even with a limit of 0. A
// slow condition can overrun the limit, because time is checked only between tries.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds every, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

std::vector<std::string> wait_for_group_to_end(int group, std::chrono::milliseconds limit) {
    std::vector<std::string> running;
    // Each poll overwrites `running`, so after a timeout it holds the last listing, and after
    // success it is empty.
    eventually([&] { return (running = processes_running_in_group(group)).empty(); }, std::chrono::milliseconds(20),
               limit);
    return running;
}

std::string pixmate_binary() { return (fs::path(PIXMATE_QV_BINARY).parent_path() / "pixmate").string(); }

namespace {
// Lives from static initialisation until the program exits, when its folder is removed.
const TestHome test_home;
}  // namespace

}  // namespace testing_support
