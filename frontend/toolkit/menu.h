#pragma once
// The light-bar menu: prompts at their own positions, the bar in the highlight
// colour. Up/Left and Down/Right move the bar, Home and End jump to the first
// and last prompt; Enter chooses, Esc leaves; a click on a prompt (clicks.h)
// chooses it. Prompts may share a position, so that the arrows cycle through
// them in one place.
#include <span>
#include <string>

namespace frontend::toolkit {

struct MenuPrompt {
    int row = 0;
    int column = 0;
    std::string text;  // code page 437
};

// Whether the bar wraps from the last prompt to the first and back; off until set.
void set_menu_wrap(bool wrap);
bool menu_wraps();

// Shows the prompts in the current colour and lets the user choose. Returns
// the chosen prompt's number from 1, or 0 for Esc (and for no prompts). The bar
// starts on prompt `initial` (1 when out of range). The Enter or Esc that
// closes the menu is no longer last_key().
int menu_choose(std::span<const MenuPrompt> prompts, int initial = 1);

}  // namespace frontend::toolkit
