#include "host/term.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/cp437.h"
#include "host/scripted_keys.h"
#include "host/sound_setting.h"
#include "host/term_keys.h"
#include "host/term_layout.h"
#include "host/term_mouse.h"
#include "host/term_picture.h"
#include "host/terminal_signals.h"
#include "host/text_colours.h"
#include "machine/video/text_render.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto text_interval = std::chrono::milliseconds(16);
// A picture is heavy to send; while it is drawn it is sent this often.
constexpr auto picture_interval = std::chrono::milliseconds(200);
constexpr auto query_limit = std::chrono::milliseconds(300);
// How long the rest of an escape sequence may take to arrive, unless the
// user's ESCDELAY says otherwise: long enough that an arrow key split by a
// slow link is not taken for Esc (which leaves the program), short enough
// that Esc alone answers at once.
constexpr int escape_delay_ms = 100;
constexpr int longest_wait_ms = 100;
// The picture render() gives of a text mode, which mouse input is measured in.
constexpr int text_picture_width = machine::video::text_image_width;
constexpr int text_picture_height = machine::video::text_image_height;

bool is_utf8_locale() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The characters of the text page need Unicode output; the program's own
// setting comes back when the host ends.
class Utf8Locale {
public:
    Utf8Locale() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        if (current) previous_ = current;
        std::setlocale(LC_CTYPE, "");
        if (!is_utf8_locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    ~Utf8Locale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    std::string previous_ = "C";
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// xterm mouse reports for as long as the host runs.
class MouseReporting {
public:
    explicit MouseReporting(int fd) : fd_(fd) { write_all(fd_, mouse_reporting_on); }
    ~MouseReporting() { write_all(fd_, mouse_reporting_off); }
    MouseReporting(const MouseReporting&) = delete;
    MouseReporting& operator=(const MouseReporting&) = delete;

private:
    int fd_;
};

struct ScreenEnd {
    void operator()(SCREEN* screen) const {
        set_term(screen);
        endwin();
        delscreen(screen);
    }
};

// A terminal description string, empty when the terminal has none.
std::string capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

bool same_cell(const machine::Cell& a, const machine::Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

}  // namespace

// Members end in reverse order: the screen first, the locale last.
struct TermHost::Parts {
    Utf8Locale locale;
    std::unique_ptr<std::FILE, FileCloser> tty;
    int fd = -1;
    std::optional<TerminalSignalGuard> guard;
    std::unique_ptr<SCREEN, ScreenEnd> screen;
    std::optional<MouseReporting> mouse_reporting;
    // What takes the screen over again after a stop: the alternate screen,
    // the cursor home (ncurses does not know where the shell left it; its
    // first move is home, which from anywhere it may think ends there) and
    // the mouse reports.
    std::string take_over_bytes;

    ColourSupport colours = ColourSupport::none;
    TermGraphics graphics = TermGraphics::symbols;
    TermColours picture_colours = TermColours::indexed_8;
    TermKeyDecoder decoder;
    TermMouseButtons mouse_buttons;
    ScriptedKeys script;
    bool sound = sound_wanted();

    enum class Showing { nothing, text, size_message, picture };
    Showing showing = Showing::nothing;
    machine::TextPage shown_text;
    TextLayout shown_layout;
    machine::RgbImage shown_picture;
    bool must_redraw = true;
    Clock::time_point next_text{};
    Clock::time_point next_picture{};

    void start_colours();
    void take_back_after_stop();
    void read_input(machine::Machine& machine, int wait_ms);
    void feed_mouse(machine::Machine& machine, const SgrMouseReport& report);
    void show(machine::Machine& machine, bool due_now);
    TextLayout layout() const;
    void clear_all();
    void draw_text(const machine::TextPage& page);
    void draw_size_message();
    void draw_picture(const machine::RgbImage& picture);
    TermSpace space() const;
};

void TermHost::Parts::start_colours() {
    if (!has_colors() || start_color() == ERR) return;
    colours = colour_support(COLORS, COLOR_PAIRS);
    if (colours == ColourSupport::none) return;
    // Pair 0 cannot be set like the others: it is black on black here.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int pair = 1; pair < pair_count(colours); ++pair) {
        PairColours colour = pair_colours(pair, colours);
        init_pair(static_cast<short>(pair), colour.foreground, colour.background);
    }
}

// After a stop (Ctrl-Z) the terminal is the shell's: the program's modes,
// keypad, screen and mouse reports come back, and everything is drawn anew,
// the picture too, which ncurses does not know of.
void TermHost::Parts::take_back_after_stop() {
    if (!guard->continued()) return;
    guard->take_back([this] {
        reset_prog_mode();
        write_all(fd, take_over_bytes);
        // The give-back showed the cursor: ncurses is told so, and hides it
        // again if the screen wants it hidden.
        curs_set(1);
        winsize size{};
        if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            is_term_resized(size.ws_row, size.ws_col))
            resize_term(size.ws_row, size.ws_col);
        clearok(curscr, TRUE);
        must_redraw = true;
        next_text = {};
        next_picture = {};
    });
}

void TermHost::Parts::read_input(machine::Machine& machine, int wait_ms) {
    wtimeout(stdscr, wait_ms);
    bool waited_for_rest = false;
    for (;;) {
        wint_t ch = 0;
        int got = wget_wch(stdscr, &ch);
        if (got == ERR) {
            if (!decoder.pending() || waited_for_rest) break;
            waited_for_rest = true;
            wtimeout(stdscr, get_escdelay());
            continue;
        }
        // The rest of a burst is read without waiting.
        wtimeout(stdscr, 0);
        if (got == KEY_CODE_YES) {
            // ncurses has taken the new size; what was shown is drawn anew.
            if (ch == KEY_RESIZE) {
                must_redraw = true;
                continue;
            }
            const char* name = keyname(static_cast<int>(ch));
            decoder.key_code(static_cast<int>(ch), name ? name : "");
        } else {
            decoder.character(static_cast<char32_t>(ch));
        }
    }
    decoder.flush();
    for (machine::Key key : decoder.take_keys()) machine.keyboard.put(key);
    for (const SgrMouseReport& report : decoder.take_mouse_reports()) feed_mouse(machine, report);
}

// A cell of the text page, or of the space the picture is drawn into, as the
// picture pixels under it.
void TermHost::Parts::feed_mouse(machine::Machine& machine, const SgrMouseReport& report) {
    const uint8_t buttons = mouse_buttons.apply(report);
    // Nothing of the page is under the pointer while the terminal is too small.
    if (showing == Showing::size_message) return;
    PicturePoint at;
    if (showing == Showing::picture) {
        const TermSpace area = space();
        at = cell_to_picture(report.column, report.row, area.columns, area.rows, shown_picture.width,
                             shown_picture.height);
    } else {
        // Rows count from 1 here; a cell below the page stands for its last row.
        const int page_row = layout().page_row(report.row - 1).value_or(machine::TextPage::rows - 1);
        at = cell_to_picture(report.column, page_row + 1, machine::TextPage::columns, machine::TextPage::rows,
                             text_picture_width, text_picture_height);
    }
    machine.mouse_event(at.x, at.y, buttons);
}

TermSpace TermHost::Parts::space() const {
    TermSpace space;
    space.columns = std::max(1, getmaxx(stdscr));
    // The bottom row stays free: an image reaching it would scroll the screen.
    space.rows = std::max(1, getmaxy(stdscr) - 1);
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        space.cell_width = size.ws_xpixel / size.ws_col;
        space.cell_height = size.ws_ypixel / size.ws_row;
    }
    return space;
}

TextLayout TermHost::Parts::layout() const { return TextLayout::for_terminal(getmaxy(stdscr), getmaxx(stdscr)); }

// The whole terminal blank, past what ncurses thinks it shows: a picture
// written past it, or a terminal that changed size, may have left anything.
void TermHost::Parts::clear_all() {
    if (showing == Showing::picture) write_all(fd, picture_erase(graphics));
    werase(stdscr);
    clearok(curscr, TRUE);
    must_redraw = true;
}

void TermHost::Parts::draw_size_message() {
    const int rows = getmaxy(stdscr);
    const int columns = getmaxx(stdscr);
    if (showing != Showing::size_message || must_redraw) clear_all();
    const std::vector<std::string> lines = too_small_message(rows, columns);
    const TextStyle style = text_style(0x0F, colours);
    wattr_set(stdscr, style.bold ? A_BOLD : A_NORMAL, style.pair, nullptr);
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i)
        mvwaddnstr(stdscr, top + static_cast<int>(i), (columns - static_cast<int>(lines[i].size())) / 2,
                   lines[i].c_str(), static_cast<int>(lines[i].size()));
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    curs_set(0);
    wrefresh(stdscr);
    showing = Showing::size_message;
    must_redraw = false;
}

void TermHost::Parts::draw_text(const machine::TextPage& page) {
    const TextLayout now = layout();
    if (!now.fits()) {
        draw_size_message();
        return;
    }
    if (showing != Showing::text || must_redraw || !(now == shown_layout)) clear_all();
    const int columns = machine::TextPage::columns;
    for (int row = 0; row < machine::TextPage::rows; ++row) {
        const std::optional<int> at_row = now.terminal_row(row);
        if (!at_row) continue;
        for (int col = 0; col < columns; ++col) {
            const machine::Cell& cell = page.at(row, col);
            if (!must_redraw && same_cell(cell, shown_text.at(row, col))) continue;
            TextStyle style = text_style(cell.attr, colours);
            attr_t attributes = (style.bold ? A_BOLD : A_NORMAL) | (style.reverse ? A_REVERSE : A_NORMAL);
            wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
            cchar_t shaped;
            setcchar(&shaped, text, attributes, style.pair, nullptr);
            // The bottom-right cell cannot be written without scrolling in
            // some terminals; ncurses reports that, and the cell is drawn.
            mvwadd_wch(stdscr, *at_row, col, &shaped);
        }
    }
    const std::optional<int> cursor_row = now.terminal_row(page.cursor_row);
    bool cursor_shown = page.cursor_visible && cursor_row && page.cursor_col >= 0 && page.cursor_col < columns;
    if (cursor_shown) wmove(stdscr, *cursor_row, page.cursor_col);
    curs_set(cursor_shown ? 1 : 0);
    wrefresh(stdscr);
    shown_text = page;
    shown_layout = now;
    showing = Showing::text;
    must_redraw = false;
}

void TermHost::Parts::draw_picture(const machine::RgbImage& picture) {
    if (showing != Showing::picture || must_redraw) {
        curs_set(0);
        clear_all();
        wrefresh(stdscr);
    }
    // ncurses believes the cursor home, where the erase left it: it is put
    // there, or the next page it draws starts where the picture ended.
    write_all(fd, term_picture(picture, graphics, picture_colours, space()) + "\x1b[H");
    shown_picture = picture;
    showing = Showing::picture;
    must_redraw = false;
}

void TermHost::Parts::show(machine::Machine& machine, bool due_now) {
    auto now = Clock::now();
    if (machine.shows_text()) {
        if (!due_now && now < next_text) return;
        next_text = now + text_interval;
        // The page is not shown while the terminal is too small.
        if (showing == Showing::size_message && !must_redraw) return;
        bool changed = must_redraw || showing != Showing::text || machine.text.cursor_row != shown_text.cursor_row ||
                       machine.text.cursor_col != shown_text.cursor_col ||
                       machine.text.cursor_visible != shown_text.cursor_visible;
        for (int row = 0; row < machine::TextPage::rows && !changed; ++row)
            for (int col = 0; col < machine::TextPage::columns && !changed; ++col)
                changed = !same_cell(machine.text.at(row, col), shown_text.at(row, col));
        if (changed) draw_text(machine.text);
        return;
    }
    if (!due_now && now < next_picture) return;
    next_picture = now + picture_interval;
    machine::RgbImage picture = machine.render();
    bool same = showing == Showing::picture && !must_redraw && picture.width == shown_picture.width &&
                picture.height == shown_picture.height && picture.rgb == shown_picture.rgb;
    if (!same) draw_picture(picture);
}

std::unique_ptr<TermHost> TermHost::open(std::vector<machine::Key> script, std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<TermHost> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    const char* term = std::getenv("TERM");
    if (!term || !*term) return fail("the term backend needs $TERM to name the terminal");
    auto parts = std::make_unique<Parts>();
    parts->tty.reset(std::fopen("/dev/tty", "r+"));
    if (!parts->tty) return fail("the term backend needs a terminal: " + std::string(std::strerror(errno)));
    parts->fd = fileno(parts->tty.get());
    termios saved{};
    if (::tcgetattr(parts->fd, &saved) != 0) return fail("the term backend needs a terminal");
    parts->guard.emplace(parts->fd, saved);
    parts->screen.reset(newterm(term, parts->tty.get(), parts->tty.get()));
    if (!parts->screen) return fail("cannot use the terminal '" + std::string(term) + "'");
    set_term(parts->screen.get());
    parts->guard->set_restore_bytes(std::string(mouse_reporting_off) + capability("rmkx") + capability("sgr0") +
                                    capability("cnorm") + capability("rmcup"));
    parts->take_over_bytes = capability("smcup") + capability("home") + std::string(mouse_reporting_on);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    // ncurses has read ESCDELAY from the environment; without it, ours.
    if (!std::getenv("ESCDELAY")) set_escdelay(escape_delay_ms);
    parts->start_colours();
    wrefresh(stdscr);
    parts->graphics = query_terminal_graphics(parts->fd, TerminalEnvironment::of_process(), query_limit);
    const char* colour_term = std::getenv("COLORTERM");
    parts->picture_colours =
        picture_colours(parts->graphics, colour_term ? colour_term : "", has_colors() ? COLORS : 0);
    parts->mouse_reporting.emplace(parts->fd);
    parts->script = ScriptedKeys(std::move(script));
    return std::unique_ptr<TermHost>(new TermHost(std::move(parts)));
}

TermHost::TermHost(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

TermHost::~TermHost() = default;

void TermHost::type_ahead(machine::Machine& machine) { parts_->script.type_ahead(machine); }

void TermHost::refresh(machine::Machine& machine) {
    parts_->take_back_after_stop();
    parts_->read_input(machine, 0);
    parts_->show(machine, false);
}

void TermHost::wait_for_input(machine::Machine& machine, std::chrono::milliseconds timeout) {
    parts_->take_back_after_stop();
    if (machine.keyboard.empty()) parts_->script.type_one(machine);
    // The last picture drawn before a wait is always shown.
    parts_->show(machine, true);
    if (!machine.keyboard.empty()) {
        parts_->read_input(machine, 0);
        return;
    }
    auto wait = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, longest_wait_ms);
    parts_->read_input(machine, static_cast<int>(wait));
}

void TermHost::key_starved(machine::Machine& machine) { parts_->script.type_one(machine); }

// A terminal has one sound: its bell, rung once for each tone.
void TermHost::play_tone(const machine::Tone&) {
    if (parts_->sound) ::beep();
}

TermGraphics TermHost::graphics() const { return parts_->graphics; }

}  // namespace host
