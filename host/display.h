#pragma once
// Whether a person sees windows here.

namespace host {

// A display to open windows on: $DISPLAY or $WAYLAND_DISPLAY is set.
bool display_present();

}  // namespace host
