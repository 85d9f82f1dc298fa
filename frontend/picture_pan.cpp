/*
 * Arithmetic that slides a window over a larger picture, keeping no state: the caller holds the
 * area and the place. shown_window yields the window that pan_area cuts to the picture; pan_to
 * then moves a place within that area, and source_rectangle writes the place as switches.
 */
#include "frontend/picture_pan.h"

#include <algorithm>

#include "frontend/toolkit/keys.h"

namespace frontend {

namespace tk = toolkit;

namespace {

constexpr long steps_per_window = 5;

// One side of the window: the engine's far edge when it lies on the screen
// and beyond the first pixel, else the screen's side.
long shown_side(long far_edge, long screen_side) {
    // An edge is the last pixel's index, so 639 on a 1024 screen gives 640.
    return far_edge > 0 && far_edge < screen_side ? far_edge + 1 : screen_side;
}

// At least 1, or a side under five pixels would never move.
long step(long side) { return std::max(1L, side / steps_per_window); }

}  // namespace

std::optional<PanArea> pan_area(PictureSize picture, PictureSize window) {
    if (picture.width <= 0 || picture.height <= 0 || window.width <= 0 || window.height <= 0) return std::nullopt;
    if (picture.width <= window.width && picture.height <= window.height) return std::nullopt;
    // Taking the smaller side keeps farthest() from going negative: 800x300 in 640x480 views
    // 640x300, farthest 160, 0.
    return PanArea{picture, {std::min(picture.width, window.width), std::min(picture.height, window.height)}};
}

PictureSize shown_window(PictureSize window_edges, PictureSize screen) {
    return {shown_side(window_edges.width, screen.width), shown_side(window_edges.height, screen.height)};
}

std::optional<PanKey> pan_key(int key) {
    switch (key) {
    case tk::key::up: return PanKey::up;
    case tk::key::down: return PanKey::down;
    case tk::key::left: return PanKey::left;
    case tk::key::right: return PanKey::right;
    case tk::key::home: return PanKey::home;
    case tk::key::end: return PanKey::end;
    default: return std::nullopt;
    }
}

PanPlace pan_to(const PanArea& area, PanPlace from, PanKey key) {
    const PanPlace last = area.farthest();
    PanPlace to = from;
    switch (key) {
    case PanKey::up: to.y -= step(area.view.height); break;
    case PanKey::down: to.y += step(area.view.height); break;
    case PanKey::left: to.x -= step(area.view.width); break;
    case PanKey::right: to.x += step(area.view.width); break;
    case PanKey::home: to = {}; break;
    case PanKey::end: to = last; break;
    }
    // The last step may be short: from x 128, 256 becomes 160. An unchanged place makes
    // wait_on_picture sound the error tone.
    return {std::clamp(to.x, 0L, last.x), std::clamp(to.y, 0L, last.y)};
}

std::string source_rectangle(const PanArea& area, PanPlace at) {
    auto text = [](const char* name, long value) { return std::string(" /I") + name + std::to_string(value); };
    // Both ends are inclusive: 640 pixels from 160 end at 799.
    return text("T", at.y) + text("B", at.y + area.view.height - 1) + text("L", at.x) +
           text("R", at.x + area.view.width - 1);
}

}  // namespace frontend
