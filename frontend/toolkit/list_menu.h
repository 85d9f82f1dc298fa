#pragma once
// The light-bar menu over a list longer than its place: the items one a
// line in a rectangle, scrolled so that the bar stays in it, with 24 and 25
// in the rectangle's last column where more items stand above or below.
// Up and Down move the bar (wrapping as the light-bar menu does), PgUp and
// PgDn a page, Home and End to the first and last item; Enter chooses, Esc
// leaves; a click on an item chooses it (clicks.h), as in the light-bar menu.
#include <span>
#include <string>

namespace frontend::toolkit {

struct ListPlace {
    int top = 0;
    int left = 0;
    int rows = 1;   // lines the items are shown on
    int width = 2;  // columns, the scroll marks' column included
};

// Shows the items (code page 437, cut to the place) in the current colour,
// the bar on item `initial` (from 1; the first when out of range), and lets
// the user choose. Returns the chosen item's
// number from 1, or 0 for Esc (and for no items). The Enter or Esc that
// closes the menu is no longer last_key().
int list_menu_choose(ListPlace place, std::span<const std::string> items, int initial = 1);

}  // namespace frontend::toolkit
