/*
 * Runs a light-bar menu as a loop: draw all prompts, wait for a key, then either return a prompt
 * number or move the bar. Inside the loop positions count from 0, while the caller's `initial` and
 * the result count from 1, which leaves 0 free for Esc. The wrap setting is shared by every menu
 * of the process.
 */
#include "frontend/toolkit/menu.h"

#include "frontend/toolkit/clicks.h"
#include "frontend/toolkit/keys.h"
#include "frontend/toolkit/screen.h"

namespace frontend::toolkit {
namespace {

bool wrap_bar = false;

// Writing leaves the cursor behind the text, so it is put back on the prompt's first character.
void draw(const MenuPrompt& prompt, uint8_t attribute) {
    write_text_in(prompt.row, prompt.column, prompt.text, attribute);
    set_cursor(prompt.row, prompt.column);
}

// Where the bar goes from `current` (0-based) on `key`; -1 for no move.
int next_position(int current, int count, int key) {
    // With three prompts, Down on the last gives 3, which becomes 0 with wrapping and 2 without.
    // Home and End jump the same way in both modes.
    int next = -1;
    switch (key) {
        case key::up: case key::left: next = current - 1; break;
        case key::down: case key::right: next = current + 1; break;
        case key::home: case key::page_up: return 0;
        case key::end: case key::page_down: return count - 1;
        default: return -1;
    }
    if (next < 0) return wrap_bar ? count - 1 : 0;
    if (next >= count) return wrap_bar ? 0 : count - 1;
    return next;
}

// The prompt under a click, the current one first where prompts share a
// place; -1 for none.
int clicked_prompt(std::span<const MenuPrompt> prompts, int current, CellClick click) {
    auto holds = [&](const MenuPrompt& prompt) {
        return click.row == prompt.row && click.column >= prompt.column &&
               click.column < prompt.column + static_cast<int>(prompt.text.size());
    };
    // Of several prompts in one place the current one is the one drawn on top, so a click there
    // must mean that one and not the first in the list.
    if (holds(prompts[current])) return current;
    for (std::size_t i = 0; i < prompts.size(); ++i)
        if (holds(prompts[i])) return static_cast<int>(i);
    return -1;
}

}  // namespace

void set_menu_wrap(bool wrap) { wrap_bar = wrap; }

bool menu_wraps() { return wrap_bar; }

int menu_choose(std::span<const MenuPrompt> prompts, int initial) {
    if (prompts.empty()) return 0;
    const ColourPair colour = current_colour();
    const int count = static_cast<int>(prompts.size());
    int current = initial >= 1 && initial <= count ? initial - 1 : 0;
    for (const MenuPrompt& prompt : prompts) draw(prompt, colour.standard);
    // Drawn after all the others, so that it also shows where prompts share its position.
    draw(prompts[current], colour.highlight);
    for (;;) {
        // The variable may share its name with the namespace: lookup of a name before "::" passes
        // over variables.
        int key = wait_key();
        // The key that closes the menu is heard by nobody else.
        if (key == key::enter || key == key::esc) forget_last_key();
        if (key == key::enter) return current + 1;
        if (key == key::esc) return 0;
        if (key == key::click) {
            const int picked = clicked_prompt(prompts, current, last_click());
            if (picked < 0) continue;
            draw(prompts[current], colour.standard);
            draw(prompts[picked], colour.highlight);
            return picked + 1;
        }
        int next = next_position(current, count, key);
        // Covers keys that don't move the bar and a bar stopped at either end; nothing is redrawn.
        if (next < 0 || next == current) continue;
        draw(prompts[current], colour.standard);
        current = next;
        draw(prompts[current], colour.highlight);
    }
}

}  // namespace frontend::toolkit
