/*
 * Runs the settings menu as a loop that opens a submenu for the chosen row and ends on the return
 * row or Esc. RETRIEV1 saves the screen after each choice, calls the submenu, puts the screen back
 * where a box was drawn, and then calls CURR. Results travel through Globals: PRINTER and EXCARD
 * leave the write_system call to RETRIEV1, while BOXBRITE and BOXTIME write their own entry once a
 * value is confirmed. A menu result below 1 means no choice, and the fields then stay as they
 * were.
 */
#include "frontend/preferences_menu.h"

#include <string>
#include <vector>

#include "frontend/message_box.h"
#include "frontend/preference_rules.h"
#include "frontend/print_destination.h"
#include "frontend/scale_menu.h"
#include "frontend/settings_panel.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

// The number in the switch is not the row number: row 2 carries " /OD2" and row 3 " /OD1". A
// choice must therefore be turned into its switch through this table.
const std::array<PrinterChoice, 6> printer_choices{{
    {" HP LASERJET II OR III    ", " /OD0", "HP LASERJET II/III "},
    {" POSTSCRIPT - GRAY SCALE  ", " /OD2", "POSTSCRIPT - GRAY  "},
    {" POSTSCRIPT - COLOUR      ", " /OD1", "POSTSCRIPT - COLOUR "},
    {" HP PAINTJET 180 DPI, RGB ", " /OD3", "HP PAINTJET        "},
    {" HP DESKJET 500C,1200C    ", " /OD4", "DESKJET 500C, 1200C"},
    {" HP DESKJET 550C          ", " /OD5", "DESKJET 550C        "},
}};

namespace {

// Numbered from 1 in the order of settings_prompts, since the menu's result is a position in that
// list. A row added to one must be added to the other at the same place.
enum MenuRow : int { printer_row = 1, scale_row, annotation_row, card_row, brightness_row, time_row, return_row };

const std::vector<tk::MenuPrompt> settings_prompts{
    {14, 43, " PRINTER TYPE                  "},
    {15, 43, " VIEWING SCALE                 "},
    {16, 43, " TEXT ANNOTATION- NOT AVAILABLE"},
    {17, 43, " VIDEO CARD TYPE               "},
    {18, 43, " BRIGHTNESS CONTROL - PRINTING "},
    {19, 43, " VIEWING TIME       - SLIDESHOW"},
    {20, 43, " RETURN                        "},
};

// Must agree with the range 1 to 20 that brightness_choice accepts and with the scale text in
// BOXBRITE, which gives each step two columns.
constexpr int brightness_steps = 20;

// The printer choice that PDRV names, for the menu to open on; the first for none.
int printer_choice_of(const std::string& pdrv) {
    for (std::size_t i = 0; i < printer_choices.size(); ++i)
        if (printer_choices[i].pdrv == pdrv) return int(i) + 1;
    return 1;
}

}  // namespace

void RETRIEV1(Globals& g) {
    g.COL = "W+/RB+";
    tk::set_colour(g.COL);
    draw_panel_frames();
    tk::write_text(2, 43, " VIEW AND PRINT SETTINGS ");
    tk::set_colour("W/RB+");
    tk::set_menu_wrap(true);
    // The bar comes back on the row last chosen.
    int choice = printer_row;
    for (;;) {
        tk::set_colour("W/RB+");
        tk::write_text(2, 43, " VIEW AND PRINT SETTINGS ");
        choice = tk::menu_choose(settings_prompts, choice);
        // Taken before a submenu draws its box, so that restoring it removes the box.
        const tk::SavedScreen saved = tk::save_screen();
        switch (choice) {
        case printer_row:
            PRINTER(g);
            tk::restore_screen(saved);
            // This runs after Esc in PRINTER too, and then writes the values already held.
            write_system(g, {"PRINTER1", "PDRV1", "PRDEST1"});
            CURR(g);
            break;
        case scale_row:
            SCALE(g);
            tk::restore_screen(saved);
            CURR(g);
            break;
        case annotation_row:
            break;
        case card_row:
            // EXCARD draws no box, so there is no screen to restore here.
            EXCARD(g);
            write_system(g, {"VIDEO20", "MODE1", "RES1"});
            CURR(g);
            break;
        case brightness_row:
            BOXBRITE(g);
            tk::restore_screen(saved);
            CURR(g);
            break;
        case time_row:
            BOXTIME(g);
            tk::restore_screen(saved);
            CURR(g);
            break;
        default:  // " RETURN" and Esc
            g.COL = "G+/RB+";
            tk::show_cursor(false);
            return;
        }
        // BOXTIME turns the cursor on and returns with it still on.
        tk::show_cursor(false);
    }
}

void PRINTER(Globals& g) {
    draw_shadowed_box({10, 23, 14, 64}, "w/rB+", {10, 35, " PRINTER SELECTION "});
    tk::write_text_in(12, 57, std::string(1, char(25)), tk::colour_attribute("W+/N+"));
    tk::set_colour("W+/RB+");
    std::vector<tk::MenuPrompt> prompts;
    // The prompts share row 12 and column 31, so one line of the box serves all six choices.
    for (const PrinterChoice& choice : printer_choices) prompts.push_back({12, 31, std::string(choice.prompt)});
    const int choice = tk::menu_choose(prompts, printer_choice_of(g.PDRV));
    // Esc here skips the destination menu as well.
    if (choice < 1) return;
    g.PDRV = printer_choices[choice - 1].pdrv;
    g.PRINTER = printer_choices[choice - 1].printer;
    PRINTER_DESTINATION(g);
}

void PRINTER_DESTINATION(Globals& g) {
    // The environment's destination stands; the panel says where it is.
    if (destination_set_by_environment()) return;
    const std::vector<DestinationChoice> choices = destination_choices();
    draw_shadowed_box({10, 23, 14, 64}, "w/rB+", {10, 33, " PRINTER DESTINATION "});
    tk::write_text_in(12, 57, std::string(1, char(25)), tk::colour_attribute("W+/N+"));
    tk::set_colour("W+/RB+");
    std::vector<tk::MenuPrompt> prompts;
    // Built in the order of choices, so that one index serves both lists.
    for (const DestinationChoice& destination : choices) prompts.push_back({12, 31, destination.prompt});
    const int choice = tk::menu_choose(prompts);
    if (choice < 1) return;
    g.PRDEST = choices[choice - 1].value;
    use_destination(g.PRDEST);
}

void EXCARD(Globals& g) {
    // No answer from QV_CARD becomes an empty report, and the steps below then leave the globals
    // alone. For SVGA adapter_mode returns nothing, and the mode comes from apply_svga_memory.
    const CardReport card = read_card_report(g.engine.QV_CARD("CARD").value_or(""));
    if (std::string name = adapter_name(card.adapter); !name.empty()) g.VIDEO2 = name;
    if (std::string mode = adapter_mode(card.adapter); !mode.empty()) g.MODE = mode;
    apply_svga_memory(card, g);
}

void BOXBRITE(Globals& g) {
    draw_shadowed_box({10, 23, 15, 64}, "w/BG+", {10, 33, " BRIGHTNESS SELECTION "});
    tk::set_colour("W/BG+");
    tk::write_text(11, 24, "Dark                               Light");
    tk::write_text(12, 24, "1 2 3 4 5 6 7 8 9 1011121314151617181920");
    tk::write_text(15, 33, " DEFAULT SETTING = 11 ");
    std::vector<tk::MenuPrompt> prompts;
    // Step n sits at column 24 + 2 * (n - 1), under its number in the scale text; step 10 is at
    // column 42.
    for (int step = 0; step < brightness_steps; ++step) prompts.push_back({13, 24 + 2 * step, std::string(1, char(30))});
    // The arrow opens under the brightness in force; Esc keeps it.
    const int choice = tk::menu_choose(prompts, brightness_choice(g.BR1));
    if (choice < 1) {
        tk::set_colour("W/RB+");
        return;
    }
    g.BR1 = brightness_switch(choice);
    tk::set_colour("W/RB+");
    write_system(g, {"BR2"});
}

void BOXTIME(Globals& g) {
    tk::show_cursor(true);
    draw_shadowed_box({9, 23, 14, 65}, "w/BG+", {9, 31, " TIME INTERVAL SELECTION "});
    // The field shows the interval in force; Esc keeps it.
    long seconds = interval_seconds(g.TESTIME);
    tk::set_colour("W/BG+");
    tk::write_text(14, 29, " DEFAULT SETTING = 3.O SECONDS");
    tk::write_text(11, 26, "ENTER IN THE TIME BETWEEN SLIDES [  ]");
    tk::write_text(12, 25, "0 = VIEW INDEFINATELY ANY KEY TO RETURN");
    if (tk::edit_number(11, 60, seconds, "99") == tk::EditEnd::escaped) {
        tk::set_colour("W/RB+");
        return;
    }
    // 3 seconds are stored as 33000, and 0 as 0, which viewing_time_line shows as indefinite. The
    // field holds whole seconds, so 38500 counts open as 3 and are stored as 33000 when confirmed.
    g.TESTIME = interval_counts(int(seconds));
    tk::set_colour("W/RB+");
    write_system(g, {"TESTIME1"});
}

}  // namespace frontend
