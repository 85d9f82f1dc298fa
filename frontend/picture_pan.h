#pragma once
// Panning a picture shown size to size that is larger than the part of the
// screen it is shown in: where the view may go, where a key takes it, and
// the engine's source rectangle switches that show the picture from there.
// No screen, no engine.
#include <optional>
#include <string>

#include "frontend/picture_fit.h"

namespace frontend {

// The picture's pixel on the window's top-left corner.
struct PanPlace {
    long x = 0;
    long y = 0;
    bool operator==(const PanPlace&) const = default;
};

// A picture and the part of it the window shows.
struct PanArea {
    PictureSize picture;
    PictureSize view;  // the window's size, no larger than the picture
    // The place that shows the picture's bottom-right corner.
    PanPlace farthest() const { return {picture.width - view.width, picture.height - view.height}; }
};

// The area of a picture in a window; nothing when the picture fits in it
// (or either size is empty).
std::optional<PanArea> pan_area(PictureSize picture, PictureSize window);

// The window a view string shows its picture in, as the engine places it:
// its right and bottom edges (the " /WR" and " /WB" numbers, 0 for none)
// within the screen, the whole screen where an edge is missing or off it.
PictureSize shown_window(PictureSize window_edges, PictureSize screen);

enum class PanKey { up, down, left, right, home, end };
// The key of a panning view, when `key` is one of them.
std::optional<PanKey> pan_key(int key);

// An arrow moves the view a fifth of the window's side (as image viewers
// step), Home shows the top-left corner, End the bottom-right; never beyond
// the picture's edges.
PanPlace pan_to(const PanArea& area, PanPlace from, PanKey key);

// " /IT" top " /IB" bottom " /IL" left " /IR" right: the part of the picture
// the window shows from `at`.
std::string source_rectangle(const PanArea& area, PanPlace at);

}  // namespace frontend
