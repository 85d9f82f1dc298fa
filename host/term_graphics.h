#pragma once
// Which kind of pictures a terminal can show, asked of the terminal itself
// where it can answer.
#include <chrono>
#include <string>
#include <string_view>

namespace host {

// Writes all of `bytes` to the terminal, going on after a signal; false when
// the terminal takes no more.
bool write_all(int fd, std::string_view bytes);

enum class TermGraphics { symbols, sixel, kitty };

// What the environment says of the terminal the program runs in.
struct TerminalEnvironment {
    std::string term;          // TERM
    std::string term_program;  // TERM_PROGRAM
    bool kitty_window = false; // KITTY_WINDOW_ID is set
    bool multiplexer = false;  // TMUX or STY is set
    static TerminalEnvironment of_process();
};

// Asks for the primary device attributes, which every terminal answers
// (tmux and screen included, for themselves); sixel is among them.
extern const std::string_view device_attributes_query;
// Asks whether the terminal shows kitty graphics.
extern const std::string_view kitty_graphics_query;

// Whether the terminal is known to speak the kitty graphics protocol. Never
// behind tmux or screen: they pass no image through by default, and show
// the query's text as the pane title.
bool speaks_kitty_graphics(const TerminalEnvironment& environment);

// The queries worth sending: the kitty query where it can be answered, then
// the device attributes.
std::string graphics_query(const TerminalEnvironment& environment);

// What the replies to graphics_query say: kitty when the graphics query was
// acknowledged, sixel when the device attributes list 4, symbols otherwise.
TermGraphics graphics_from_replies(std::string_view replies);

// Whether the replies hold a complete device-attributes answer, after which
// nothing more is to come.
bool replies_complete(std::string_view replies);

// Sends graphics_query(environment) on a terminal in non-canonical mode and
// reads the answer for at most `limit`; a terminal that does not answer in
// time gets symbols.
TermGraphics query_terminal_graphics(int fd, const TerminalEnvironment& environment,
                                     std::chrono::milliseconds limit);

}  // namespace host
