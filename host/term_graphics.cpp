#include "host/term_graphics.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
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
        std::size_t end = at + 3;
        while (end < replies.size() && ((replies[end] >= '0' && replies[end] <= '9') || replies[end] == ';')) ++end;
        if (end < replies.size() && replies[end] == 'c') return replies.substr(at + 3, end - at - 3);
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

const std::string_view graphics_query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";

TermGraphics graphics_from_replies(std::string_view replies) {
    if (replies.find(kitty_ok) != std::string_view::npos) return TermGraphics::kitty;
    auto attributes = device_attributes(replies);
    if (!attributes) return TermGraphics::symbols;
    std::string_view rest = *attributes;
    while (!rest.empty()) {
        std::size_t end = rest.find(';');
        if (rest.substr(0, end) == "4") return TermGraphics::sixel;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return TermGraphics::symbols;
}

bool replies_complete(std::string_view replies) { return device_attributes(replies).has_value(); }

TermGraphics query_terminal_graphics(int fd, std::chrono::milliseconds limit) {
    if (!write_all(fd, graphics_query)) return TermGraphics::symbols;
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string replies;
    while (replies.size() < reply_limit && !replies_complete(replies)) {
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
    return graphics_from_replies(replies);
}

}  // namespace host
