/*
 * Runs the scaling menu and, below it, the window size menu and the custom size form. SCALE
 * changes g.SCALE as soon as a row is chosen, but calls write_system just on its save row, so the
 * other exits keep the change in Globals without writing it. The window size row checks the card
 * first, which can refresh MODE and RES, and BOXSIZE then uses MODE to find the sizes or the
 * custom limit. custom_window_form sets WINDR and WINDB itself, and BOXSIZE sets WINDOW when the
 * form succeeds.
 */
#include "frontend/scale_menu.h"

#include <string>
#include <vector>

#include "frontend/message_box.h"
#include "frontend/system_table.h"
#include "frontend/toolkit/field_editor.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/menu.h"
#include "frontend/toolkit/screen.h"

namespace frontend {

namespace tk = toolkit;

namespace {

// The window size error sounds the error tone for longer.
constexpr uint32_t window_size_error_ticks = 7;

// The first three values match the results of scale_choice_of, and the order is that of
// scale_prompts.
enum ScaleRow : int { size_to_size = 1, best_fit, stretch, window_size, save_preferences, return_to_menu };

const std::vector<tk::MenuPrompt> scale_prompts{
    {10, 25, "  SIZE TO SIZE               "},
    {11, 25, "  BEST FIT - PROPORTIONAL    "},
    {12, 25, "  STRETCH TO FIT             "},
    {13, 25, "  WINDOW DISPLAY SIZE        "},
    {14, 25, "  SAVE SYSTEM PREFERENCES    "},
    {15, 25, "  RETURN TO PREVIOUS MENU    "},
};

// The "*" beside the scaling chosen, on rows 10 to 12.
void mark_scale(int chosen_row) {
    // Writing all three rows clears the earlier mark.
    for (int row = 10; row <= 12; ++row) tk::write_text(row, 23, row == chosen_row ? "*" : " ");
}

// " ↑ ↓" and the rest of a selection hint.
std::string arrows_line(std::string_view tail) {
    // Starting from a std::string makes each + append; adding a char to a literal would move a
    // pointer instead. Characters 24 and 25 are the arrows of code page 437.
    return std::string(" ") + char(24) + " " + char(25) + std::string(tail);
}

// The card check before the window size menu: true on an SVGA card.
bool check_svga_card(Globals& g) {
    // Unlike EXCARD, this does not call adapter_mode, so a card other than SVGA keeps the current
    // MODE.
    const CardReport card = read_card_report(g.engine.QV_CARD("CARD").value_or(""));
    if (std::string name = adapter_name(card.adapter); !name.empty()) g.VIDEO2 = name;
    apply_svga_memory(card, g);
    return card.adapter == '6';
}

}  // namespace

// The title is empty because SCALE and custom_window_form each write their own on row 8.
void BOX1A() { draw_shadowed_box({8, 18, 17, 58}, "W/RB+", {8, 25, ""}); }

void BOXSIZE1() { draw_shadowed_box({6, 23, 18, 63}, "W/RB+", {6, 30, " IMAGE WINDOW DISPLAY SIZE "}); }

// Draws the message without waiting; SCALE waits for the key. BOXRED1 does its own waiting.
void BOX3RED() {
    draw_shadowed_box({10, 23, 16, 64}, "w/r+", {10, 38, " VIDEO ERROR "});
    tk::write_text(13, 26, "THIS OPTION IS ONLY AVAILABLE IN SVGA");
    tk::write_text(16, 30, press_any_key);
    tk::set_colour("W/R+");
}

void BOXRED1(const Globals& g) {
    draw_shadowed_box({10, 23, 15, 64}, "w/r+", {10, 34, " WINDOW SIZE ERROR "});
    // apply_svga_memory sets RES in the same branch as MODE, from which custom_limit takes the
    // limit.
    tk::write_text(12, 26, "MAXIMUM WINDOW SIZE IS - " + g.RES);
    tk::write_text(15, 30, press_any_key);
    tk::show_cursor(false);
    tk::tone(tk::error_tone_hz, window_size_error_ticks);
    tk::wait_key_to_close();
    tk::set_colour("W/RB+");
}

void SCALE(Globals& g) {
    BOX1A();
    tk::set_colour("W/RB+");
    // Esc leaves the scaling as it was.
    tk::write_text(17, 21, arrows_line(" TO SELECT: ESC TO RETURN"));
    // The menu opens on the scaling in force, marked; then the bar stays on
    // the row last chosen.
    int choice = scale_choice_of(g.SCALE);
    // Choices 1 to 3 lie on screen rows 10 to 12, so best fit, choice 2, marks row 11.
    mark_scale(9 + choice);
    for (;;) {
        tk::write_text(8, 25, " SCALING PREFERENCES MENU ");
        choice = tk::menu_choose(scale_prompts, choice);
        switch (choice) {
        case size_to_size:
            g.SCALE = " /SO";
            mark_scale(10);
            break;
        case best_fit:
            g.SCALE = " /SB";
            mark_scale(11);
            break;
        case stretch:
            g.SCALE = " /SS";
            mark_scale(12);
            break;
        case window_size: {
            const tk::SavedScreen saved = tk::save_screen();
            if (!check_svga_card(g)) {
                BOX3RED();
                tk::wait_key_to_close();
                // The error box is still on the screen here; RETRIEV1 restores its own saved
                // screen after SCALE returns.
                return;
            }
            BOXSIZE(g);
            tk::set_colour("W/RB+");
            tk::restore_screen(saved);
            break;
        }
        case save_preferences:
            write_system(g, {"WINDOW1", "SCALE1", "MODE1", "VIDEO20", "WINDR1", "WINDB1"});
            return;
        default:  // " RETURN TO PREVIOUS MENU" and Esc
            return;
        }
    }
}

void BOXSIZE(Globals& g) {
    BOXSIZE1();
    tk::write_text(18, 25, arrows_line(" TO SELECT : ESC TO RETURN "));
    tk::set_colour("W/RB+");
    std::vector<tk::MenuPrompt> prompts;
    for (int choice = 1; choice <= window_choice_count; ++choice)
        prompts.push_back({7 + choice, 25, window_choice_prompt(choice)});
    // The menu opens on the window in force; Esc keeps it.
    const int choice = tk::menu_choose(prompts, window_choice_of(g.WINDOW));
    if (choice < 1) return;
    if (choice != custom_window_choice) {
        g.WINDOW = window_choice_name(choice);
        // WINDR and WINDB keep their values when MODE is not in the size table.
        if (auto window = fixed_window(choice, g.MODE)) {
            g.WINDR = window->windr;
            g.WINDB = window->windb;
        }
        return;
    }
    const tk::SavedScreen saved = tk::save_screen();
    // The form runs only when MODE has a limit, and WINDOW changes only when it returns true, so
    // Esc leaves both the name and the switches alone.
    if (auto limit = custom_limit(g.MODE); limit && custom_window_form(g, *limit)) g.WINDOW = window_choice_name(choice);
    tk::restore_screen(saved);
}

bool custom_window_form(Globals& g, WindowLimit limit) {
    BOX1A();
    // A limit of 1024 needs a four-digit width field; the heights, 768 at most, fit three digits.
    const bool wide = limit.width > 999;
    const std::string maximum =
        "MAXIMUM SCREENSIZE IS " + std::to_string(limit.width) + "x" + std::to_string(limit.height);
    long width = 0;
    long height = 0;
    for (;;) {
        tk::show_cursor(true);
        tk::write_text(8, 27, " CUSTOM DISPLAY WINDOW ");
        tk::write_text(10, 25, "SCREEN SIZE IS IN PIXELS.");
        tk::write_text(11, 25, maximum);
        tk::write_text(13, 25, wide ? "ENTER IN SCREEN WIDTH  [    ]" : "ENTER IN SCREEN WIDTH  [   ]");
        tk::write_text(15, 25, "ENTER IN SCREEN HEIGTH [   ]");
        // Esc in either field leaves the window as it was.
        if (tk::edit_number(13, 49, width, wide ? "9999" : "999") == tk::EditEnd::escaped ||
            tk::edit_number(15, 49, height, "999") == tk::EditEnd::escaped) {
            tk::show_cursor(false);
            return false;
        }
        // The switches hold one less than the typed size: 640 becomes " /WR639". The lowered
        // numbers carry over to the next pass, so with a limit of 640 a typed 641 becomes 640 and
        // asks again, and confirming that 640 gives 639.
        width -= 1;
        height -= 1;
        // Taken while the form is intact, so the box BOXRED1 draws over it can be removed.
        const tk::SavedScreen saved = tk::save_screen();
        const CustomResult result = check_custom_window(int(width), int(height), limit);
        if (result.verdict == CustomVerdict::too_big) {
            BOXRED1(g);
            tk::restore_screen(saved);
            tk::show_cursor(true);
            continue;
        }
        if (result.verdict == CustomVerdict::accepted) {
            g.WINDR = result.switches.windr;
            g.WINDB = result.switches.windb;
            tk::show_cursor(false);
            return true;
        }
    }
}

}  // namespace frontend
