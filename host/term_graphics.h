#pragma once
// Which kind of pictures a terminal can show, asked of the terminal itself.
#include <chrono>
#include <string_view>

namespace host {

// Writes all of `bytes` to the terminal, going on after a signal; false when
// the terminal takes no more.
bool write_all(int fd, std::string_view bytes);

enum class TermGraphics { symbols, sixel, kitty };

// Asks for the kitty graphics protocol and then for the primary device
// attributes, which every terminal answers (tmux included, for itself).
extern const std::string_view graphics_query;

// What the replies to graphics_query say: kitty when the graphics query was
// acknowledged, sixel when the device attributes list 4, symbols otherwise.
TermGraphics graphics_from_replies(std::string_view replies);

// Whether the replies hold a complete device-attributes answer, after which
// nothing more is to come.
bool replies_complete(std::string_view replies);

// Sends graphics_query on a terminal in non-canonical mode and reads the
// answer for at most `limit`; a terminal that does not answer in time gets
// symbols.
TermGraphics query_terminal_graphics(int fd, std::chrono::milliseconds limit);

}  // namespace host
