#include "frontend/settings_panel.h"

#include <string>

#include "frontend/message_box.h"
#include "frontend/preference_rules.h"
#include "frontend/print_destination.h"
#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

namespace {

constexpr int panel_column = 43;
// The print lines stand below the separator, no wider than the preferences
// menu's prompts, which cover them while it is open.
constexpr int print_rows = 15;
constexpr std::size_t print_line_width = 31;

std::string scale_name(const std::string& scale) {
    if (scale == " /SO") return "SIZE TO SIZE         ";
    if (scale == " /SB") return "BEST FIT-PROPORTIONAL";
    if (scale == " /SS") return "STRETCH TO FIT       ";
    return "";
}

std::string brightness_value(const std::string& br1) {
    const std::string prefix = " /BR";
    return br1.compare(0, prefix.size(), prefix) == 0 ? br1.substr(prefix.size()) : br1;
}

}  // namespace

void draw_panel_frames() {
    tk::draw_box(1, 42, 3, 79, tk::BoxLines::single);
    tk::draw_box(4, 42, 21, 79, tk::BoxLines::single);
    tk::write_char(13, 42, 195);
    tk::write_text(13, 43, std::string(36, char(196)));
    tk::write_char(13, 79, 180);
}

void CURR(const Globals& g) {
    tk::set_colour(g.COL);
    tk::write_text(5, panel_column, "PRINTER TYPE - " + g.PRINTER);
    tk::write_text(6, panel_column,
                   "WINDOW SIZE - " + g.WINDOW + " - " + switch_digits(g.WINDR, 4) + " x " +
                       switch_digits(g.WINDB, 3) + " ");
    tk::write_text(7, panel_column, "PIXEL SCALE - " + scale_name(g.SCALE));
    tk::write_text(8, panel_column, "VIDEO CARD - " + g.VIDEO + " - " + g.RES);
    tk::write_text(9, panel_column, "VIDEO MODE - " + g.VIDEO2);
    tk::blank_rect(10, panel_column, 10, 78);
    tk::write_text(10, panel_column, "BRIGHTNESS - " + brightness_value(g.BR1));
    tk::write_text(11, panel_column, viewing_time_line(g.TESTIME));
    tk::set_colour("W+/RB+");
    // A long path keeps its end, the folder's own name, inside the frame.
    const std::string drive_label = "DRIVE\\DIRECTORY - ";
    tk::write_text(12, panel_column, drive_label + fit_tail(g.DRIVE, 79 - panel_column - int(drive_label.size())));
    print_lines(g);
}

void print_lines(const Globals& g) {
    tk::set_colour(g.COL);
    const auto line = [](int row, const std::string& text) {
        tk::blank_rect(row, panel_column, row, panel_column + print_line_width - 1);
        tk::write_text(row, panel_column, text.substr(0, print_line_width));
    };
    // A long destination keeps its end, a file's own name, as below.
    const std::string destination_label = "PRINTS TO - ";
    line(print_rows, destination_label +
                         fit_tail(print_destination_text(), int(print_line_width - destination_label.size())));
    line(print_rows + 1, "PAPER - " + paper_text());
    if (g.PRINTED_TO.empty()) return;
    // A long path keeps its end, the file's own name.
    const std::string prefix = "PRINTED TO ";
    line(print_rows + 2, prefix + fit_tail(g.PRINTED_TO, int(print_line_width - prefix.size())));
}

}  // namespace frontend
