/*
 * Each operation becomes one run of the tmux client, sent by `run` to a server on this object's
 * own socket. The constructor only picks the socket name, so a test must first create a session
 * called "main", which the pane methods address. The destructor ends the server.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <random>
#include <sstream>

namespace testing_support {

TmuxSession::TmuxSession() {
    std::random_device random;
    socket_ = "pixmate-test-" + std::to_string(::getpid()) + "-" + std::to_string(random());
}

TmuxSession::~TmuxSession() { run({"kill-server"}); }

RunResult TmuxSession::run(std::vector<std::string> args) const {
    // These are options of tmux itself and must come before the command name.
    args.insert(args.begin(), {"/usr/bin/tmux", "-L", socket_, "-f", "/dev/null"});
    return run_program(args);
}

std::string TmuxSession::screen(bool with_colours) const {
    std::vector<std::string> args{"capture-pane", "-p", "-t", "main"};
    if (with_colours) args.push_back("-e");
    return run(args).out;
}

std::vector<std::string> TmuxSession::screen_lines(bool with_colours) const {
    std::istringstream text(screen(with_colours));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::string TmuxSession::pane(const std::string& format) const {
    std::string value = run({"display-message", "-p", "-t", "main", format}).out;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

void TmuxSession::keys(std::vector<std::string> names) const {
    names.insert(names.begin(), {"send-keys", "-t", "main"});
    run(names);
}

bool TmuxSession::shows(const std::string& text, bool with_colours) const {
    // With colours on, escape sequences can fall inside the wanted text, so `text` must contain
    // them exactly as captured.
    return eventually([&] { return screen(with_colours).find(text) != std::string::npos; });
}

}  // namespace testing_support
