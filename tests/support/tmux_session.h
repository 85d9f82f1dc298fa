#pragma once
// A tmux server of the test's own (its own socket, no user configuration),
// ended with the test: the terminal front end driven as a person would.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testing_support {

class TmuxSession {
public:
    TmuxSession();
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux with these arguments, on this server.
    RunResult run(std::vector<std::string> args) const;
    // The pane "main", plain or with its colours as escape sequences.
    std::string screen(bool with_colours = false) const;
    std::vector<std::string> screen_lines(bool with_colours = false) const;
    // A format of the pane "main" (display-message), without the line's end.
    std::string pane(const std::string& format) const;
    // send-keys to the pane "main".
    void keys(std::vector<std::string> names) const;
    // The pane shows `text` within the deadline of `eventually`.
    bool shows(const std::string& text, bool with_colours = false) const;

private:
    std::string socket_;
};

}  // namespace testing_support
