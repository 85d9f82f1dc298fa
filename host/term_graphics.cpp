/*
 * Finds out which kind of picture a terminal can draw by writing escape queries to it and parsing
 * what comes back. The environment decides whether the kitty query is sent at all;
 * query_terminal_graphics then gathers bytes until device_attributes finds a finished answer, time
 * runs out or the buffer limit is reached. graphics_from_replies judges whatever has arrived by
 * then, and no state is kept between calls.
 */
#include "host/term_graphics.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace host {
namespace {

// The id the graphics query carries and its acknowledgement names.
constexpr std::string_view kitty_ok = "\x1b_Gi=31;OK";
// Enough for both answers; a terminal that says more is not listened to.
constexpr std::size_t reply_limit = 1024;

// The parameters of the first "ESC [ ? ... c" in the replies.
std::optional<std::string_view> device_attributes(std::string_view replies) {
    std::size_t at = 0;
    while ((at = replies.find("\x1b[?", at)) != std::string_view::npos) {
        // Three is the length of the prefix just found. For "ESC [ ? 62;4c" the result is "62;4",
        // a view into the caller's buffer.
        std::size_t end = at + 3;
        while (end < replies.size() && ((replies[end] >= '0' && replies[end] <= '9') || replies[end] == ';')) ++end;
        if (end < replies.size() && replies[end] == 'c') return replies.substr(at + 3, end - at - 3);
        // Some other private reply, or one cut off at the end of the buffer; when cut off, the
        // next find fails and the caller can read on.
        at = end;
    }
    return std::nullopt;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

const std::string_view device_attributes_query = "\x1b[c";
const std::string_view kitty_graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

TerminalEnvironment TerminalEnvironment::of_process() {
    auto text = [](const char* name) {
        const char* value = std::getenv(name);
        // A std::string must not be built from a null pointer, so an unset variable becomes empty
        // and counts the same as one set to nothing.
        return std::string(value ? value : "");
    };
    TerminalEnvironment environment;
    environment.term = text("TERM");
    environment.term_program = text("TERM_PROGRAM");
    environment.kitty_window = !text("KITTY_WINDOW_ID").empty();
    environment.multiplexer = !text("TMUX").empty() || !text("STY").empty();
    return environment;
}

bool speaks_kitty_graphics(const TerminalEnvironment& environment) {
    const std::string_view term = environment.term;
    // tmux and screen tell themselves by TERM too, where TMUX or STY is lost (sudo, ssh).
    if (environment.multiplexer || term.starts_with("tmux") || term.starts_with("screen")) return false;
    // This has to come after the multiplexer test: a tmux session started inside kitty inherits
    // KITTY_WINDOW_ID.
    if (environment.kitty_window) return true;
    constexpr std::array<std::string_view, 3> terms{"xterm-kitty", "xterm-ghostty", "wezterm"};
    constexpr std::array<std::string_view, 2> programs{"WezTerm", "ghostty"};
    for (std::string_view known : terms)
        if (term == known) return true;
    for (std::string_view known : programs)
        if (environment.term_program == known) return true;
    return false;
}

std::string graphics_query(const TerminalEnvironment& environment) {
    std::string query;
    if (speaks_kitty_graphics(environment)) query += kitty_graphics_query;
    // The attributes go last because their answer ends the reading; a kitty acknowledgement
    // arriving after it could be missed.
    query += device_attributes_query;
    return query;
}

TermGraphics graphics_from_replies(std::string_view replies) {
    if (replies.find(kitty_ok) != std::string_view::npos) return TermGraphics::kitty;
    auto attributes = device_attributes(replies);
    if (!attributes) return TermGraphics::symbols;
    std::string_view rest = *attributes;
    while (!rest.empty()) {
        std::size_t end = rest.find(';');
        // Whole fields are compared: "62;4" gives sixel on its second field, while "64" does not
        // match.
        if (rest.substr(0, end) == "4") return TermGraphics::sixel;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return TermGraphics::symbols;
}

bool replies_complete(std::string_view replies) { return device_attributes(replies).has_value(); }

TermGraphics query_terminal_graphics(int fd, const TerminalEnvironment& environment,
                                     std::chrono::milliseconds limit) {
    if (!write_all(fd, graphics_query(environment))) return TermGraphics::symbols;
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string replies;
    while (replies.size() < reply_limit && !replies_complete(replies)) {
        // Measured anew each round against one fixed deadline, so signals and answers in pieces do
        // not lengthen the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char buffer[256];
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        replies.append(buffer, static_cast<std::size_t>(got));
    }
    // Partial replies still count after a timeout: a kitty acknowledgement without device
    // attributes gives kitty.
    return graphics_from_replies(replies);
}

}  // namespace host
