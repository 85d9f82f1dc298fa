#include "frontend/picture_commands.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/browser_screen.h"
#include "frontend/engine_calls.h"
#include "frontend/file_table.h"
#include "frontend/help_screen.h"
#include "frontend/named_command.h"
#include "frontend/picture_fit.h"
#include "frontend/picture_pan.h"
#include "frontend/print_destination.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"
#include "frontend/toolkit/table.h"
#include "machine/machine.h"

namespace frontend {

namespace tk = toolkit;

namespace {

constexpr uint32_t done_tone_hz = 1000;
constexpr uint32_t done_tone_ticks = 3;
// PRINT11 fits to this screen whatever the mode.
constexpr PictureSize full_screen{639, 479};

// A view string, and what panning needs to know of it: whether it shows
// the picture size to size, and the window it names (its " /WR" and " /WB"
// numbers, 0 for none: the whole screen).
struct ViewString {
    std::string text;
    bool size_to_size = false;
    PictureSize window_edges;
};

// A picture the show has drawn: its file and the view string that drew it.
struct ShownPicture {
    std::string F11;
    ViewString view;
};

// The working variables of one command.
struct CommandState {
    std::string F11;         // the current row's file: FILES and EXT as a DOS name
    std::string QV_P1;       // "/N" + DRIVE
    std::string QV_PARAMS;   // print string
    std::string QV_PARAMS1;  // view string
    std::string QV_PARAMS2;  // view string kept for Alt+O
    std::string SCALE1;      // scaling for printing
    std::string SCALE2;      // scaling for the current picture; a fit changes it for later files too
    std::string WINDR10;     // the window preference, put back for every file
    std::string WINDB10;
    std::string WINDOW2;     // "FUL", "3/4", ... "CUS"
    long WIDE1 = 0;          // the current picture's size, once identified
    long HIGH1 = 0;
    bool identified = false;
    std::string PAPER;       // the system's paper switch, "" for letter
    std::string WR1;         // print size switches
    std::string WB1;
    int REC1 = 0;            // the row handled last
    std::string print_code;  // what a failed print answered
    std::string print_reason;  // and the printer's own words for it
    std::vector<ShownPicture> shown;  // the pictures viewed so far, for going back
};

// After a file: go on; stop the command (the user pressed Esc), the file
// done, or its print stopped, and the file keeps its mark; or the print
// failed, and the file keeps its mark.
enum class Outcome { next, stopped, print_stopped, print_failed };
using FileHandler = std::function<Outcome(Globals&, CommandState&)>;

CommandState begin_command(const Globals& g) {
    CommandState s;
    s.QV_P1 = "/N" + g.DRIVE;
    s.SCALE2 = g.SCALE;
    s.WINDR10 = g.WINDR;
    s.WINDB10 = g.WINDB;
    s.PAPER = paper_switch();
    return s;
}

// Puts the window preference back however the command ends.
class WindowKeeper {
public:
    WindowKeeper(Globals& g, const CommandState& s) : g_(g), s_(s) {}
    ~WindowKeeper() {
        g_.WINDR = s_.WINDR10;
        g_.WINDB = s_.WINDB10;
    }
    WindowKeeper(const WindowKeeper&) = delete;
    WindowKeeper& operator=(const WindowKeeper&) = delete;

private:
    Globals& g_;
    const CommandState& s_;
};

// Sends a command string; the result code. A picture's name that the
// folder's path makes too long for the engine is sent from that folder.
std::string send(Globals& g, const EngineEntry& entry, const std::string& command,
                 std::size_t longest_command = longest_view_command) {
    const NamedCommand call = command_within_limits(command, g.DRIVE, longest_command);
    std::optional<CurrentFolder> in_folder;
    if (call.from_folder) in_folder.emplace(machine::pc().dos.drives(), g.DRIVE);
    g.QV_RETURN = entry(call.text).value_or("");
    return result_code(g.QV_RETURN);
}

// A box on the text screen, with the error tone; it waits for a key.
void report_on_text_screen(Globals& g, const CommandState& s, const std::function<void()>& box) {
    send(g, g.engine.QV_TEXT, s.QV_PARAMS1);
    const tk::SavedScreen covered = tk::save_screen();
    box();
    tk::error_tone();
    tk::wait_key_to_close();
    tk::restore_screen(covered);
}

// A print that failed says which file and what the job answered.
void report_print_failure(Globals& g, const CommandState& s) {
    report_on_text_screen(g, s, [&] { print_error_box(s.F11, s.print_code, s.print_reason); });
}

// A marked row whose file has gone is said in a box and keeps its mark;
// nothing else is done with it. False when the row's file is there.
bool refuse_missing_file(Globals& g, CommandState& s) {
    if (is_current_file_present(g)) return false;
    s.F11 = current_picture_name();
    s.REC1 = tk::table().record_number();
    report_on_text_screen(g, s, [&] { file_not_found_box(s.F11); });
    return true;
}

// Keys typed while the pictures were drawn or shown (a second Esc) are meant
// for the show, not for the browser it ends in.
void forget_typed_keys() {
    tk::clear_keys();
    tk::forget_last_key();
}

// The walk over the marked rows in the order of MARKED. Every file loses its
// mark as its turn comes; a stopped job leaves the rest marked. A file whose
// print failed or was stopped is marked again; lost printer output ends the
// command, since the files after it would be lost the same way.
void walk_marked_files(Globals& g, CommandState& s, bool reopen_plain, const FileHandler& handle) {
    tk::Table& table = tk::table();
    if (!table.order_by("MARKED", own_file(machine::dos::own_files::marked_index)) || !table.find("*")) return;
    bool last_kept = false;
    while (!table.at_end() && table.text("MARKED") == "*") {
        if (refuse_missing_file(g, s)) {
            last_kept = true;
            table.skip(1);
            continue;
        }
        s.F11 = current_picture_name();
        s.REC1 = table.record_number();
        table.replace("MARKED", " ");
        const Outcome outcome = handle(g, s);
        if (outcome == Outcome::print_stopped) table.replace("MARKED", "*");
        if (outcome == Outcome::stopped || outcome == Outcome::print_stopped) {
            send(g, g.engine.QV_TEXT, s.QV_PARAMS1);
            forget_typed_keys();
            return;
        }
        last_kept = outcome == Outcome::print_failed;
        if (last_kept) {
            table.replace("MARKED", "*");
            report_print_failure(g, s);
            if (s.print_code == code_output_failed) {
                forget_typed_keys();
                return;
            }
        }
        table.skip(1);
        tk::clear_keys();
    }
    table.go_to(s.REC1);
    if (!last_kept) table.replace("MARKED", " ");
    send(g, g.engine.QV_TEXT, s.QV_PARAMS1);
    forget_typed_keys();
    if (reopen_plain) table.plain_order();
}

// WIDE1 and HIGH1 from QV_ANYID; false when the file is no picture it knows.
bool identify(Globals& g, CommandState& s) {
    send(g, g.engine.QV_ANYID, s.QV_P1 + s.F11);
    const auto size = read_picture_size(g.QV_RETURN);
    s.identified = size.has_value();
    if (size) {
        s.WIDE1 = size->width;
        s.HIGH1 = size->height;
    }
    return s.identified;
}

PictureSize current_window(const Globals& g) { return {switch_number(g.WINDR), switch_number(g.WINDB)}; }

void set_window(Globals& g, PictureSize window) {
    g.WINDR = windr_switch(window.width);
    g.WINDB = windb_switch(window.height);
}

// M40, M41 and M43 for the fixed windows, the same rules within the custom
// window: the window fitted to the current picture, shown size to size
// (" /SS") in it. Nothing changes when no case applies, the mode has no
// fixed windows or the picture cannot be identified.
void fit_to_picture(Globals& g, CommandState& s) {
    s.WINDOW2 = g.WINDOW.substr(0, 3);
    const std::optional<PictureSize> limit = s.WINDOW2 == "CUS"
                                                 ? PictureSize{switch_number(g.WINDR), switch_number(g.WINDB)}
                                                 : fit_limit(s.WINDOW2, g.MODE);
    if (!limit || !identify(g, s)) return;
    const auto window = fit_window({s.WIDE1, s.HIGH1}, *limit);
    if (!window) return;
    set_window(g, *window);
    s.SCALE2 = " /SS";
}

// Alt+F: the window fitted to the full screen, or the full screen itself.
void PRINT11(Globals& g, CommandState& s) {
    set_window(g, full_screen);
    // Without best fit the picture was not identified on its way to the screen.
    if (!s.identified && !identify(g, s)) return;
    if (const auto window = fit_window({s.WIDE1, s.HIGH1}, full_screen)) set_window(g, *window);
}

void done_tone() { tk::tone(done_tone_hz, done_tone_ticks); }

// What a key does while a picture waits.
enum class PictureKey { leave, next, previous, show_again, fit_full, size_to_size, help, ignored };

PictureKey picture_key(int key) {
    switch (key) {
    case tk::key::esc: return PictureKey::leave;
    case tk::key::left: case tk::key::page_up: case tk::key::backspace: return PictureKey::previous;
    case tk::key::alt_o: return PictureKey::show_again;
    case tk::key::alt_f: return PictureKey::fit_full;
    case tk::key::alt_x: return PictureKey::size_to_size;
    case tk::key::f1: return PictureKey::help;
    // The empty key, and the keys that pan a picture larger than the screen.
    case tk::key::none: case tk::key::up: case tk::key::down: case tk::key::home: case tk::key::end:
        return PictureKey::ignored;
    default:  // "ANY KEY TO RETURN": Space, Enter, Right, PgDn and the rest
        return PictureKey::next;
    }
}

// The size of the picture the monitor shows, in the mode the engine set.
PictureSize shown_screen() {
    const machine::RgbImage shown = machine::pc().render();
    return {shown.width, shown.height};
}

// The picture on the screen: the view string that drew it and, shown size
// to size and larger than its window, where it is panned to.
struct PictureView {
    ViewString string;
    std::optional<PanArea> pan;
    PanPlace at;

    // From the top-left corner the view string draws it as it stands.
    std::string drawn() const {
        return pan && at != PanPlace{} ? string.text + source_rectangle(*pan, at) : string.text;
    }
};

// Where a picture just drawn by `view` may pan: size to size, against the
// picture's own size and the window of the screen it was drawn on.
std::optional<PanArea> pan_area_of(Globals& g, CommandState& s, const ViewString& view) {
    if (!view.size_to_size || (!s.identified && !identify(g, s))) return std::nullopt;
    return pan_area({s.WIDE1, s.HIGH1}, shown_window(view.window_edges, shown_screen()));
}

// The picture stays until a key goes on; Left, PgUp and Backspace go back
// over the pictures shown before, and the keys that go on come forward
// again to the newest, while Esc goes on to the next file at once; Alt+O,
// Alt+F and Alt+X show it again; F1 lists these keys on the text screen and
// then shows the picture as it was. A picture shown size to size that is
// larger than its window pans with the arrows, Home and End instead; Left
// and Right then pan, and PgUp, Backspace and the other keys still go back
// and on. Alt+O and F1 show it at the place it was panned to.
void wait_on_picture(Globals& g, CommandState& s) {
    std::size_t at = s.shown.size() - 1;
    PictureView view{s.shown[at].view, pan_area_of(g, s, s.shown[at].view), {}};
    auto draw = [&] { return job_ran(send(g, g.engine.QV_ANY, view.drawn())); };
    // A picture the engine could not draw does not pan.
    auto show = [&](const ViewString& string) {
        view = {string, std::nullopt, {}};
        if (draw()) view.pan = pan_area_of(g, s, string);
    };
    // Another picture of the show takes the place of this one.
    auto show_shown = [&](std::size_t index) {
        at = index;
        s.F11 = s.shown[at].F11;
        s.QV_PARAMS2 = s.shown[at].view.text;
        s.identified = false;
        show(s.shown[at].view);
        done_tone();
    };
    // A pan key moves the view and draws it there, or sounds that it cannot;
    // its repeats typed meanwhile are dropped.
    auto pan = [&](int key, PanKey towards) {
        const PanPlace to = pan_to(*view.pan, view.at, towards);
        if (to == view.at) {
            tk::error_tone();
        } else {
            view.at = to;
            draw();
        }
        tk::drop_repeats(key);
    };
    auto show_again = [&] {
        if (view.string.text == s.QV_PARAMS2)
            draw();
        else
            show(s.shown[at].view);
    };
    for (;;) {
        int key = tk::wait_key();
        if (key == tk::key::alt_o) {
            show_again();
            key = tk::wait_key();
        }
        if (const auto towards = pan_key(key); towards && view.pan) {
            pan(key, *towards);
            continue;
        }
        switch (picture_key(key)) {
        case PictureKey::leave:
            return;
        case PictureKey::next:
            if (at + 1 == s.shown.size()) return;
            show_shown(at + 1);
            break;
        case PictureKey::previous:
            if (at == 0)
                tk::error_tone();
            else
                show_shown(at - 1);
            break;
        case PictureKey::fit_full:
            PRINT11(g, s);
            show({s.QV_P1 + s.F11 + " /SS /PF" + g.WINDR + g.WINDB, false, {}});
            done_tone();
            break;
        case PictureKey::size_to_size:
            show({s.QV_P1 + s.F11 + " /SO /PF", true, {}});
            done_tone();
            break;
        case PictureKey::help:
            send(g, g.engine.QV_TEXT, view.drawn());
            picture_help();
            draw();
            break;
        case PictureKey::show_again:  // a second Alt+O waits for the next key
        case PictureKey::ignored:
            break;
        }
    }
}

Outcome view_file(Globals& g, CommandState& s) {
    g.WINDR = s.WINDR10;
    g.WINDB = s.WINDB10;
    s.identified = false;
    if (g.SCALE == " /SB") fit_to_picture(g, s);
    s.QV_PARAMS1 = s.QV_P1 + s.F11 + " /PF" + g.WINDR + g.WINDB + s.SCALE2;
    // Esc while the picture is drawn cuts it short and is taken by the
    // engine: it ends the show, as it does during the wait.
    tk::forget_last_key();
    const std::string code = send(g, g.engine.QV_ANY, s.QV_PARAMS1);
    if (code == code_stopped || tk::last_key() == tk::key::esc) return Outcome::stopped;
    // A corrected job has drawn its picture as well.
    if (!job_ran(code)) return Outcome::next;
    done_tone();
    s.QV_PARAMS2 = s.QV_PARAMS1;
    s.shown.push_back({s.F11, {s.QV_PARAMS1, s.SCALE2 == " /SO", current_window(g)}});
    if (g.TESTIME == 0)
        wait_on_picture(g, s);
    else if (tk::delay_ticks_unless_esc(slide_wait_ticks(g.TESTIME)))
        return Outcome::stopped;
    return Outcome::next;
}

// Shows QV_PARAMS1, then prints QV_PARAMS and ends the print stream: each
// picture is one spooler job, submitted at once, whose verdict is known
// before the picture loses its mark. A job stopped by the user at either
// step ends the command.
Outcome show_then_print(Globals& g, CommandState& s) {
    if (send(g, g.engine.QV_ANY, s.QV_PARAMS1) == code_stopped) return Outcome::print_stopped;
    std::string printed = send(g, g.engine.QV_PRANY, s.QV_PARAMS, longest_print_command);
    const std::string submitted = send(g, g.engine.QV_PRFLUSH, "");
    if (printed == code_stopped) return Outcome::print_stopped;
    if (printed == code_done) printed = submitted;
    // Both print strings carry /V: a print job that found a value to
    // correct ended there, and printed nothing.
    if (printed != code_done) {
        s.print_code = printed;
        s.print_reason = printed == code_output_failed ? machine::pc().dos.sinks().failure_reason() : "";
        return Outcome::print_failed;
    }
    g.PRINTED_TO = printed_to_file();
    done_tone();
    return Outcome::next;
}

Outcome show_and_print_file(Globals& g, CommandState& s) {
    s.QV_PARAMS = s.QV_P1 + s.F11 + s.PAPER + g.BR1 + g.PDRV + s.SCALE1 + " /V /WL0.65 /WT0.65" + s.WR1 + s.WB1;
    s.QV_PARAMS1 = s.QV_P1 + s.F11 + " /PF" + g.WINDR + g.WINDB + s.SCALE1 + g.MODE;
    return show_then_print(g, s);
}

void set_print_size(CommandState& s, const std::optional<PrintSize>& size) {
    s.WR1 = size ? size->WR1 : "";
    s.WB1 = size ? size->WB1 : "";
}

Outcome fit_and_print_file(Globals& g, CommandState& s) {
    g.WINDR = s.WINDR10;
    g.WINDB = s.WINDB10;
    s.identified = false;
    fit_to_picture(g, s);
    // A mode without a print scale leaves the print size to the print job.
    set_print_size(s, s.WINDOW2 == "CUS" ? print_size_for_custom(current_window(g))
                                         : print_size_for_mode(current_window(g), g.MODE));
    s.SCALE1 = s.SCALE2;
    return show_and_print_file(g, s);
}

Outcome view_and_print_screen(Globals& g, CommandState& s) {
    // The command string names no file: the spooler job is titled here.
    machine::pc().dos.sinks().set_job_title(s.F11);
    g.WINDR = s.WINDR10;
    g.WINDB = s.WINDB10;
    s.identified = false;
    if (g.SCALE == " /SB") fit_to_picture(g, s);
    // No file name: the printer copies the screen.
    s.QV_PARAMS = s.QV_P1 + s.PAPER + " /V /O /WT0.65  /WL0.65";
    s.QV_PARAMS1 = s.QV_P1 + s.F11 + " /B270 /PF" + g.WINDR + g.WINDB + s.SCALE2 + g.MODE;
    return show_then_print(g, s);
}

}  // namespace

void PRINT1(Globals& g) {
    CommandState s = begin_command(g);
    WindowKeeper keeper(g, s);
    walk_marked_files(g, s, true, view_file);
}

void PRINT2(Globals& g) {
    if (g.SCALE == " /SS") {
        PRINT4(g);
        return;
    }
    CommandState s = begin_command(g);
    // Size to size prints with best fit; the preference itself stays.
    if (g.SCALE == " /SO") s.SCALE2 = " /SB";
    WindowKeeper keeper(g, s);
    walk_marked_files(g, s, false, fit_and_print_file);
}

void PRINT4(Globals& g) {
    CommandState s = begin_command(g);
    WindowKeeper keeper(g, s);
    set_print_size(s, print_size_for_mode(current_window(g), g.MODE));
    s.SCALE1 = g.SCALE;
    s.SCALE2 = g.SCALE;
    walk_marked_files(g, s, false, show_and_print_file);
}

void PRINT5(Globals& g) {
    CommandState s = begin_command(g);
    WindowKeeper keeper(g, s);
    walk_marked_files(g, s, true, view_and_print_screen);
}

}  // namespace frontend
